// Conversions between value kinds and the text forms of numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::U8;

// The range is checked after rounding. 2147483647.5 ties to the even 2147483648, which does not
// fit 32 bits, so it fails; -2147483648.5 ties to -2147483648 and fits, while -2147483648.6 rounds
// past it and fails. An empty value converts to 0, but empty text is an error, and true is -1.
TEST(ScriptValue, IntegerConversionRoundsTiesToEven) {
  struct { TValue V; bool Ok; int32_t Want; } Cases[] = {
      {TValue::Float(2.5), true, 2},          {TValue::Float(-2.5), true, -2},
      {TValue::Float(3.5), true, 4},          {TValue::Float(-3.5), true, -4},
      {TValue::Float(2.4999), true, 2},       {TValue::Float(-0.5), true, 0},
      {TValue::Float(2147483647.4), true, 2147483647},
      {TValue::Float(2147483647.5), false, 0}, {TValue::Float(-2147483648.5), true, -2147483648},
      {TValue::Float(-2147483648.6), false, 0},
      {TValue::Float(std::numeric_limits<double>::quiet_NaN()), false, 0},
      {TValue::Boolean(true), true, -1},      {TValue::Boolean(false), true, 0},
      {TValue(), true, 0},                    {TValue::Int64(5000000000LL), false, 0},
      {TValue::Int64(-7), true, -7},          {TValue(u" 12.5 "), true, 12},
      {TValue(u"13.5"), true, 14},            {TValue(u"1e3"), true, 1000},
      {TValue(u"12abc"), false, 0},           {TValue(u""), false, 0},
      {TValue(u"1,5"), false, 0},             {TValue(u"$FF"), false, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(U8(C.V.ToText()));
    // None of the cases wants 12345, so a conversion that reports success without setting R is
    // caught.
    int32_t R = 12345;
    EXPECT_EQ(C.V.ToInteger(R), C.Ok);
    if (C.Ok) {
      EXPECT_EQ(R, C.Want);
    }
  }
}

TEST(ScriptValue, BooleanAndFloatConversions) {
  bool B;
  // B has no initial value; the && reads it only after the conversion has succeeded.
  EXPECT_TRUE(TValue(u"TrUe").ToBoolean(B) && B);
  EXPECT_TRUE(TValue(u"false").ToBoolean(B) && !B);
  EXPECT_TRUE(TValue(u" 0 ").ToBoolean(B) && !B);
  EXPECT_TRUE(TValue(u"0.5").ToBoolean(B) && B);
  EXPECT_FALSE(TValue(u"yes").ToBoolean(B));
  EXPECT_FALSE(TValue(u" true").ToBoolean(B));  // the words are not trimmed
  EXPECT_TRUE(TValue::Float(0.0).ToBoolean(B) && !B);
  // The low 32 bits of this number are all zero, so narrowing it before the comparison with zero
  // would give false.
  EXPECT_TRUE(TValue::Int64(1LL << 40).ToBoolean(B) && B);
  EXPECT_TRUE(TValue().ToBoolean(B) && !B);

  double F;
  EXPECT_TRUE(TValue::Boolean(true).ToFloat(F) && F == -1);
  EXPECT_TRUE(TValue(u"-1.25E2").ToFloat(F) && F == -125);
  EXPECT_TRUE(TValue(u".5").ToFloat(F) && F == 0.5);
  EXPECT_FALSE(TValue(u"1e999").ToFloat(F));
  EXPECT_FALSE(TValue(u"inf").ToFloat(F));
  EXPECT_FALSE(TValue(u"-").ToFloat(F));
  EXPECT_FALSE(TValue(u"1 2").ToFloat(F));
}

// Numbers are rounded to 15 significant digits first, and the form is chosen from the rounded
// value: 999999999999999.9 becomes 10 to the power 15 and so prints as 1E15, while 123456789012345
// still prints in full. At the small end 0.00001 stays plain and 0.0000099 takes an exponent.
// Negative zero loses its sign.
TEST(ScriptValue, TextForms) {
  struct { TValue V; const char16_t* Want; } Cases[] = {
      {TValue(), u""},
      {TValue::Boolean(true), u"True"},
      {TValue::Boolean(false), u"False"},
      {TValue::Integer(-42), u"-42"},
      {TValue::Int64(-9223372036854775807LL - 1), u"-9223372036854775808"},
      {TValue::Float(1.0 / 3), u"0.333333333333333"},
      {TValue::Float(2.0 / 3), u"0.666666666666667"},
      {TValue::Float(8), u"8"},
      {TValue::Float(0.1 + 0.2), u"0.3"},
      {TValue::Float(1e20), u"1E20"},
      {TValue::Float(1.5e-6), u"1.5E-6"},
      {TValue::Float(-1.5e-6), u"-1.5E-6"},
      {TValue::Float(0.00001), u"0.00001"},
      {TValue::Float(0.0000099), u"9.9E-6"},
      {TValue::Float(123456789012345.0), u"123456789012345"},
      {TValue::Float(1e15), u"1E15"},
      {TValue::Float(999999999999999.9), u"1E15"},
      {TValue::Float(1234567890123456789.0), u"1.23456789012346E18"},
      {TValue::Float(-2.5), u"-2.5"},
      {TValue::Float(100), u"100"},
      {TValue::Float(10000000000.0), u"10000000000"},
      {TValue::Float(-0.0), u"0"},
      {TValue::Float(std::numeric_limits<double>::infinity()), u"INF"},
      {TValue::Float(1.7976931348623157e308), u"1.79769313486232E308"},
      {TValue::Float(5e-324), u"4.94065645841247E-324"},
  };
  for (const auto& C : Cases) EXPECT_EQ(U8(C.V.ToText()), U8(C.Want));
}

// One character maps to one character, so positions in the text stay valid: the sharp s stays as
// it is instead of becoming SS.
TEST(ScriptValue, UpperCasingKeepsLength) {
  EXPECT_EQ(U8(UpperCaseText(u"abc_z\u00e9\u00ff\u0101\u013a\u03b1\u03c2\u0430\u0451\u00df")),
            U8(u"ABC_Z\u00c9\u0178\u0100\u0139\u0391\u03a3\u0410\u0401\u00df"));
  EXPECT_EQ(U8(TrimBlanks(u"\t a b \r\n")), "a b");
}

}  // namespace
}  // namespace corvina::script
