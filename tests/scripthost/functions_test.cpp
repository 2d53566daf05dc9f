// The script function library, run through the real interpreter: each case is a script
// expression and the value it gives, or the error it raises.
#include <gtest/gtest.h>

#include "scripthost/extcalc.h"
#include "scripthost/format.h"
#include "scripthost/functions.h"
#include "test_util.h"

using namespace corvina;
using namespace corvina::scripthost;
using corvina::scripthost::testing::RunScript;
using script::TValueKind;
using text::U8;

namespace {

constexpr int kAnyKind = -1;

// Text alone cannot tell the integer 2 from the float 2, so kind is given where a function must
// return a certain kind.
struct Case {
  const char* expr;
  const char* expected;  // the text of Output
  int kind = kAnyKind;   // TValueKind of Output, when it matters
};

struct FailCase {
  const char* expr;
  const char* message;  // ErrMsg exactly
};

// One calculator runs the whole table. A script that fails ends the table at once through ASSERT,
// since it has no value to compare; a wrong value is only recorded and the next case still runs.
void RunCases(const std::vector<Case>& cases) {
  TExtPasCalc calc;
  RegisterPasCalcFunctions(calc);
  // The cases check results, never how fast they come: the clock's bound is lifted.
  calc.Limits.MaxMilliseconds = 0;
  for (const Case& c : cases) {
    std::string script = std::string("Output := ") + c.expr + ";";
    auto r = RunScript(calc, script);
    ASSERT_TRUE(r.ok) << script << "\n  error " << r.errCode << ": " << r.errMsg;
    EXPECT_EQ(U8(r.output.ToText()), c.expected) << script;
    if (c.kind != kAnyKind) {
      EXPECT_EQ(static_cast<int>(r.output.Kind()), c.kind) << script;
    }
  }
}

// Expects code 7 for every case. The message is bare when the number of arguments is wrong; when
// an argument has an unusable value, a colon and the reason follow the function's name.
void RunFailures(const std::vector<FailCase>& cases) {
  TExtPasCalc calc;
  RegisterPasCalcFunctions(calc);
  calc.Limits.MaxMilliseconds = 0;  // as in RunCases: the error under test is the function's
  for (const FailCase& c : cases) {
    std::string script = std::string("Output := ") + c.expr + ";";
    auto r = RunScript(calc, script);
    EXPECT_FALSE(r.ok) << script;
    EXPECT_EQ(r.errCode, 7) << script;
    EXPECT_EQ(r.errMsg, c.message) << script;
  }
}

}  // namespace

// Positions count from 1, and a start below 1 is taken as 1 without shortening the count:
// StrMid('abcdef', -5, 3) gives abc. Integer arguments may be text, also hexadecimal with $, x or
// 0x, so '$10' is 16 characters. Numbers are turned into text first, which makes StrLen(2.5) 3.
// StrTrim cuts the left end for mode 1, the right end for mode 2 and both ends otherwise.
TEST(ScriptFunctions, Substrings) {
  RunCases({
      {"StrMid('abcdef', 3)", "cdef"},
      {"StrMid('abcdef', 3, 2)", "cd"},
      {"StrMid('abcdef', 0, 2)", "ab"},
      {"StrMid('abcdef', -5, 3)", "abc"},
      {"StrMid('abcdef', 9)", ""},
      {"StrMid('abcdef', 6)", "f"},
      {"StrMid('abcdef', 2, -1)", ""},
      {"StrMid('abcdef', 5, 10)", "ef"},
      {"StrMid('abcdef', 2, 2, 1)", "bcdef"},  // Count only when exactly three arguments
      {"StrMid('abcdef', '$2', 'x2')", "bc"},
      {"StrRight('abc', 5)", "abc"},
      {"StrRight('abc', 2)", "bc"},
      {"StrRight('abc', 0)", ""},
      {"StrRight('abc', -2)", ""},
      {"StrLeft('abc', -1)", ""},
      {"StrLeft('abc', 0)", ""},
      {"StrLeft('abcdefghijklmnopqrstuvwxyz', '$10')", "abcdefghijklmnop"},
      {"StrLeft('abcdef', '0x3')", "abc"},
      {"StrLeft('abcdef', ' +2')", "ab"},
      {"StrLeft(12345, 2)", "12"},
      {"StrLen('abc')", "3", script::vkInteger},
      {"StrLen('')", "0"},
      {"StrLen(2.5)", "3"},
      {"StrTrim('  a b  ', 1) + '|'", "a b  |"},
      {"StrTrim('  a b  ', 2) + '|'", "  a b|"},
      {"StrTrim('  a b  ', 7) + '|'", "a b|"},
      {"StrTrim('  a b  ', 'x') + '|'", "a b|"},
      {"StrTrim('  a b  ', 1, 1) + '|'", "a b|"},  // Mode only when exactly two arguments
      {"StrTrim('  a b  ') + '|'", "a b|"},
      {"StrUpper('abc äöü жзи')", "ABC ÄÖÜ ЖЗИ"},
      {"StrLower('ABC ÄÖÜ ЖЗИ ΣΑΣ')", "abc äöü жзи σασ"},
      {"StrLower('ΜIŞ µ ß')", "μiş µ ß"},
      // Capitals that are no letter's upper case: Kelvin, Angstrom and Ohm signs, I with dot,
      // titlecase Dz.
      {"StrLower('\u212A\u212B\u2126\u0130\u01C5')", "kåωiǆ"},
  });
}

// The integer arguments are not rounded: 2.5 is an error. A leading blank is accepted in the table
// above, but a trailing one fails here, and 99999999999 is too large for 32 bits.
TEST(ScriptFunctions, SubstringFailures) {
  RunFailures({
      {"StrLeft('abc', 2.5)", "Invalid parameters, function STRLEFT : '2.5' is not a valid integer value"},
      {"StrLeft('abc', '2 ')", "Invalid parameters, function STRLEFT : '2 ' is not a valid integer value"},
      {"StrRight('abc', 'x')", "Invalid parameters, function STRRIGHT : 'x' is not a valid integer value"},
      {"StrMid('abc', 99999999999)",
       "Invalid parameters, function STRMID : '99999999999' is not a valid integer value"},
      {"StrMid('abc')", "Invalid parameters, function STRMID"},
      {"StrLeft('abc')", "Invalid parameters, function STRLEFT"},
      {"StrLeft('abc', 1, 2)", "Invalid parameters, function STRLEFT"},
      {"StrUpper('a', 'b')", "Invalid parameters, function STRUPPER"},
      {"StrLower()", "Invalid parameters, function STRLOWER"},
      {"StrLen()", "Invalid parameters, function STRLEN"},
      {"StrTrim()", "Invalid parameters, function STRTRIM"},
  });
}

// The third argument of StrPos is the case flag, 1 meaning that case counts, and the fourth is the
// start, counted from 1. The letter o stands at 5 and 8 in Hello World, so start 5 finds 5 and
// start 6 finds 8; a start below 1 or past the end gives 0. In StrReplace the fourth argument
// limits the work to the first match and the fifth is the case flag. An empty search text finds
// and replaces nothing.
TEST(ScriptFunctions, SearchAndReplace) {
  RunCases({
      {"StrPos('Hello World', 'lo')", "4", script::vkInteger},
      {"StrPos('Hello World', 'LO', 1)", "0"},
      {"StrPos('Hello World', 'LO')", "4"},
      {"StrPos('Hello World', 'LO', 0)", "4"},
      {"StrPos('Hello World', 'LO', '1')", "0"},  // compared as the interpreter compares
      {"StrPos('Hello World', 'o', 0, 5)", "5"},
      {"StrPos('Hello World', 'o', 0, 6)", "8"},
      {"StrPos('Hello World', 'o', 0, 5.5)", "8"},  // rounds to 6
      {"StrPos('Hello World', 'o', 0, 4.5)", "5"},  // rounds to 4
      {"StrPos('Hello World', 'o', 0, 0)", "0"},
      {"StrPos('Hello World', 'd', 0, 11)", "11"},
      {"StrPos('Hello World', 'd', 0, 12)", "0"},
      {"StrPos('Hello World', 'o', 0, -1)", "0"},
      {"StrPos('Hello World', 'o', 0)", "5"},   // three arguments: offset 1
      {"StrPos('Hello', '')", "0"},
      {"StrPos('', 'a')", "0"},
      {"StrPos('xÄÖü', 'äöÜ')", "2"},
      {"StrPos('xÄÖü', 'äöÜ', 1)", "0"},
      {"StrReplace('aXbxc', 'x', '-')", "a-b-c"},
      {"StrReplace('aXbxc', 'x', '-', 1)", "a-bxc"},
      {"StrReplace('aXbxc', 'x', '-', 0, 1)", "aXb-c"},
      {"StrReplace('aXbxc', 'x', '-', 1, 1)", "aXb-c"},
      {"StrReplace('aaa', 'a', 'aa')", "aaaaaa"},  // replaced text is not rescanned
      {"StrReplace('ABC abc', 'b', '')", "AC ac"},
      {"StrReplace('ÄäA', 'ä', 'x')", "xxA"},
      {"StrReplace('', 'x', '-')", ""},
      {"StrReplace('abc', '', '-')", "abc"},
      {"StrReplace('aXbxc', 'x', '-', 0, 1, 9)", "a-b-c"},  // CaseFlag only with exactly five
  });
  // These arguments are converted as floating point numbers, not read as integer text, hence a
  // different reason than StrLeft gives.
  RunFailures({
      {"StrPos('abc', 'b', 'x')",
       "Invalid parameters, function STRPOS : Could not convert variant of type (String) into type (Double)"},
      {"StrPos('abc', 'b', 0, 'x')",
       "Invalid parameters, function STRPOS : Could not convert variant of type (String) into type (Double)"},
      {"StrPos('abc')", "Invalid parameters, function STRPOS"},
      {"StrReplace('abc', 'b')", "Invalid parameters, function STRREPLACE"},
  });
}

// A placeholder runs from its percent sign to the next letter A to Z. In '50%% off' that is '%%
// o', whose letter is unknown, so 50ff is left; a percent sign with no letter behind it, as in
// '100%', stays. Letters are case-sensitive. An unknown one prints nothing but still uses up its
// argument, which is why '%D|%S|%X|%d' prints 4 at the end. A placeholder with no argument left
// also prints nothing.
TEST(ScriptFunctions, Format) {
  // Fractions round half away from zero on the decimal digits, not on the binary value: 2.675 is
  // stored slightly below that number, yet %.2f gives 2.68, and 2.5 with %.0f gives 3. A result of
  // zero drops the minus sign. %d cuts the fraction off, so 3.9 prints as 3, and %x shows -1 with
  // all 64 bits. For %e and %g the precision counts significant digits, not decimals: %.3e gives
  // 1.23, and %.3g turns 1234.5 into 1.23E3 because its whole part has four digits.
  RunCases({
      {"Format('%d items', 3.9)", "3 items"},
      {"Format('%d items', -3.9)", "-3 items"},
      {"StrFormat('%5.1f|%x', 2.25, 255)", "  2.3|FF"},
      {"Format('%s', 2.5)", "2.5"},
      {"Format('%s|%s', 'abc', True)", "abc|True"},
      {"Format('%q', 1)", ""},
      {"Format('%q%d', 1, 2)", "2"},
      {"Format('%D|%S|%X|%d', 1, 2, 3, 4)", "|||4"},
      {"Format('100%', 1)", "100%"},
      {"Format('50%% off', 1)", "50ff"},
      {"Format('%%d', 5)", "%d"},
      {"Format('%%%d', 5)", "%5"},
      {"Format('%d and %d', 1)", "1 and "},
      {"Format('no placeholders', 1)", "no placeholders"},
      {"Format('[%5d][%-5d][%.4d][%3d]', 42, 42, -42, 12345)", "[   42][42   ][-0042][12345]"},
      {"Format('%x|%.4x|%x', 255, 255, -1)", "FF|00FF|FFFFFFFFFFFFFFFF"},
      {"Format('%d', 4294967297)", "4294967297"},
      {"Format('%d|%d', True, '12')", "-1|12"},
      {"Format('%f|%.0f|%.1f|%.1f|%.2f', 1, 2.5, 0.15, -0.04, 2.675)", "1.00|3|0.2|0.0|2.68"},
      {"Format('%.3f', 1/3)", "0.333"},
      {"Format('%.1f', 0.96)", "1.0"},
      {"Format('%8.3f|%-8.1f|', -1.5, 9.99)", "  -1.500|10.0    |"},
      {"Format('%e', 1234.5)", "1.23450000000000E+003"},
      {"Format('%.3e|%.1e', -0.000123456, 5)", "-1.23E-004|5E+000"},
      {"Format('%e', 0)", "0.00000000000000E+000"},
      {"Format('%g|%g|%g', 1/3, 100, 2.5)", "0.333333333333333|100|2.5"},
      {"Format('%g|%g', 10^20, 0.000001)", "1E20|1E-6"},
      {"Format('%g|%g', 0.00001, 123456789012345678)", "0.00001|1.23456789012346E17"},
      {"Format('%.3g|%.3g|%.3g', 1234.5, 123.45, 0.5)", "1.23E3|123|0.5"},
      {"Format('%n|%.0n|%.1n', 1234567.891, 999.5, -1234.56)", "1,234,567.89|1,000|-1,234.6"},
      {"Format('%n|%n|%.0n', 12.5, 123456, 100)", "12.50|123,456.00|100"},
      {"Format('[%.2s][%5s][%-5s][%.0s]', 'abc', 'ab', 'cd', 'x')", "[ab][   ab][cd   ][]"},
      // A number placeholder that cannot be formatted gives nothing, and the call goes on.
      {"Format('a%db', 'abc')", "ab"},
      {"Format('a%*db', 5)", "ab"},
      {"Format('a%1:db', 5)", "ab"},
      {"Format('a%--5db', 5)", "ab"},
      {"Format('a%éd|', 1)", "a|"},
      {"Format('a%.*fb', 5)", "ab"},
      {"Format('%5', 1)", "%5"},
  });
  // An unusable %s placeholder fails the whole call, unlike the number placeholders above, and the
  // message quotes that placeholder alone.
  RunFailures({
      {"Format('%s')", "Invalid parameters, function FORMAT"},
      {"StrFormat('x')", "Invalid parameters, function STRFORMAT"},
      {"Format('%*s', 'a')",
       "Invalid parameters, function FORMAT : Format '%*s' invalid or incompatible with argument"},
      {"Format('%d %1:s', 1, 'a')",
       "Invalid parameters, function FORMAT : Format '%1:s' invalid or incompatible with argument"},
  });
}

// Widths, digits and replacements that would build text beyond the run's limit fail with the
// interpreter's length error before the text is built; what fits still works.
TEST(ScriptFunctions, LongTextsStopAtTheLimit) {
  TExtPasCalc calc;
  RegisterPasCalcFunctions(calc);
  // The length limit is under test, and the texts that fit are long: never the clock.
  calc.Limits.MaxMilliseconds = 0;
  // Sixteen letters doubled eight times make 4096. Replacing each of them by the whole of S would
  // give 4096 times 4096, or 16777216 characters, which is past the default limit.
  const std::string s4096 = "S := 'aaaaaaaaaaaaaaaa'; FOR I := 1 TO 8 DO S := S + S; ";
  for (const std::string& script : std::vector<std::string>{
           "Output := Format('%2000000000d', 1)",
           "Output := Format('%.2000000000d', 1)",
           "Output := Format('%.2000000000f', 1)",
           "Output := Format('%-2000000000s', 'a')",
           "Output := StrFormat('%4194305x', 255)",
           s4096 + "Output := StrReplace(S, 'a', S)",
       }) {
    auto r = RunScript(calc, script);
    EXPECT_FALSE(r.ok) << script;
    // The limit has its own error code and a message without a function name, so RunFailures
    // cannot check these scripts.
    EXPECT_EQ(r.errCode, script::StringLimitErrorCode) << script << ": " << r.errMsg;
    EXPECT_EQ(r.errMsg, "String too long") << script;
  }
  // RunCases makes its own calculator and so runs under the default limit. A width of 4194304 just
  // fits, one more failed above. For %s the precision only cuts, so a huge one builds nothing.
  RunCases({
      {"StrLen(Format('%4194304d', 1))", "4194304"},
      {"Format('%.2000000000s', 'abc')", "abc"},
      {"Format('%.30d', 7)", "000000000000000000000000000007"},
  });
  // The pieces of a format each fit, the whole does not.
  calc.Limits.MaxStringLength = 5000;
  auto r = RunScript(calc, s4096 + "Output := Format('%s%s', S, S)");
  EXPECT_EQ(r.errCode, script::StringLimitErrorCode) << r.errMsg;
  // Zero switches the limit off, and the replacement that failed above now runs to its end.
  calc.Limits.MaxStringLength = 0;
  r = RunScript(calc, s4096 + "Output := StrLen(StrReplace(S, 'a', S))");
  ASSERT_TRUE(r.ok) << r.errMsg;
  EXPECT_EQ(U8(r.output.ToText()), "16777216");
}

// The argument is in milliseconds: 3723004 is 1 hour, 2 minutes, 3 seconds and 4 ms. A shortened
// fraction is rounded before the time is split up, so the carry can reach the larger units: 59960
// ms is 599.6 tenths, rounds to 600 and prints 01:00.0, and 3599960 carries on into the hour. Text
// that is no number gives an empty result instead of an error. The case of -1 becomes 4294967295
// ms, which is 1193 hours, 2 minutes and 47.295 seconds.
TEST(ScriptFunctions, TimingFormat) {
  RunCases({
      {"TimingFormat('%h:%mm:%ss.%fff', 3723004)", "1:02:03.004"},
      {"TimingFormat('%mm:%ss.%f', 59960)", "01:00.0"},
      {"TimingFormat('%h:%mm:%ss.%f', 3599960)", "1:00:00.0"},
      {"TimingFormat('%ss', 59960)", "59"},  // no fraction token, no carry
      {"TimingFormat('%hh:%mm', 90000000)", "25:00"},
      {"TimingFormat('%hhh|%h|%m|%s', 3723004)", "001|%h|2|3"},
      {"TimingFormat('%z', 1234)", "234"},
      {"TimingFormat('%z|%z', 5)", "5|5"},
      {"TimingFormat('%zzz', 5)", "5zz"},
      {"TimingFormat('%h', 'abc')", ""},
      {"TimingFormat('%z', ' 1234 ')", "234"},
      {"TimingFormat('%z', '12.9')", "12"},
      {"TimingFormat('%h:%mm:%ss.%fff', -1)", "1193:02:47.295"},  // wraps as unsigned 32 bits
      // Tenths: a fraction above 0.4 rounds up; 40 ms lies just above, 140 ms just below.
      {"TimingFormat('%s.%f', 39)", "0.0"},
      {"TimingFormat('%s.%f', 40)", "0.1"},
      {"TimingFormat('%s.%f', 41)", "0.1"},
      {"TimingFormat('%s.%f', 140)", "0.1"},
      {"TimingFormat('%s.%f', 141)", "0.2"},
      {"TimingFormat('%s.%f', 1950)", "2.0"},
      // Hundredths, the same rule per 10 ms.
      {"TimingFormat('%s.%ff', 4)", "0.01"},
      {"TimingFormat('%s.%ff', 14)", "0.01"},
      {"TimingFormat('%s.%ff', 15)", "0.02"},
      {"TimingFormat('%s.%ff', 995)", "1.00"},
      {"TimingFormat('%s.%ff %z', 2999)", "3.00 999"},  // %z shows the unrounded milliseconds
      // Token lengths are taken from the first occurrence; other lengths replace nothing.
      {"TimingFormat('%h %hh', 3600000)", "1 1h"},
      {"TimingFormat('%hh %h', 3600000)", "01 %h"},
      {"TimingFormat('%ffff|%mmm|%sss|%hhhh', 5)", "%ffff|%mmm|%sss|%hhhh"},
      {"TimingFormat('%H:%MM %x 100%', 3600000)", "%H:%MM %x 100%"},
  });
  // 10^30 does not fit a 64-bit integer, so it fails, while the unreadable text above only gave an
  // empty result.
  RunFailures({
      {"TimingFormat('%h')", "Invalid parameters, function TIMINGFORMAT"},
      {"TimingFormat('%h', 10^30)",
       "Invalid parameters, function TIMINGFORMAT : Invalid floating point operation"},
  });
}

// A boolean is not converted: String gives empty text, Number an empty value and Integer 0.
// Integer cuts the fraction off and returns 64 bits, so the large product stays whole. Round takes
// ties to the even neighbour, unlike Format. Trunc, like Round, keeps the low 32 bits:
// 4294967296.5 is cut to 2 to the power 32, whose low half is 0.
TEST(ScriptFunctions, Conversions) {
  RunCases({
      {"String(12)", "12", script::vkString},
      {"String(-4294967297)", "-4294967297"},
      {"String(2.5)", "2.5"},
      {"String(10^20)", "1E20"},
      {"String('x')", "x"},
      {"String(True)", "", script::vkString},
      {"Number(' 2.5 ')", "2.5", script::vkFloat},
      {"Number('-.5e1')", "-5"},
      {"Number('.')", "0"},
      {"Number(3)", "3", script::vkFloat},
      {"Number(2.5)", "2.5", script::vkFloat},
      {"Number(True)", "", script::vkEmpty},
      {"Integer('-3.7')", "-3", script::vkInt64},
      {"Integer(2.9)", "2", script::vkInt64},
      {"Integer(True)", "0", script::vkInt64},
      {"Integer(Integer(' 123456789012 ') * 10)", "1234567890120"},
      {"Abs(-2)", "2", script::vkFloat},
      {"Abs('-2.5')", "2.5"},
      {"Frac(-2.75)", "-0.75", script::vkFloat},
      {"Frac(2)", "0"},
      {"Round(2.5)", "2", script::vkInteger},
      {"Round(3.5)", "4"},
      {"Round(-2.5)", "-2"},
      {"Round(-3.5)", "-4"},
      {"Round('2.6')", "3"},
      {"Round(4294967297)", "1"},  // the low 32 bits of the 64-bit result
      {"Trunc(-3.7)", "-3", script::vkInteger},
      {"Trunc(4294967296.5)", "0"},
      {"StrIsNumber(' 2.5 ')", "True", script::vkBoolean},
  });
  // Number and Integer read text themselves and quote it in the message; Abs and Frac report a
  // failed variant conversion. 10^300 and -10^19 lie outside the 64-bit range, so Round and Trunc
  // fail before they could keep the low half.
  RunFailures({
      {"Number('2,5')", "Invalid parameters, function NUMBER : '2,5' is not a valid floating point value"},
      {"Number('')", "Invalid parameters, function NUMBER : '' is not a valid floating point value"},
      {"Integer('x')", "Invalid parameters, function INTEGER : 'x' is not a valid floating point value"},
      {"Abs('x')",
       "Invalid parameters, function ABS : Could not convert variant of type (String) into type (Double)"},
      {"Frac('x')",
       "Invalid parameters, function FRAC : Could not convert variant of type (String) into type (Double)"},
      {"Round(10^300)", "Invalid parameters, function ROUND : Invalid floating point operation"},
      {"Trunc(-10^19)", "Invalid parameters, function TRUNC : Invalid floating point operation"},
      {"String()", "Invalid parameters, function STRING"},
      {"Number(1, 2)", "Invalid parameters, function NUMBER"},
      {"Round()", "Invalid parameters, function ROUND"},
  });
}

// Digits may be missing from the mantissa but not from the exponent: a lone point and e5 both read
// as 0, while 1e and 1e+ fail, as does a sign alone. A number too small for a double becomes 0,
// one too large is an error. Blanks, tabs and line breaks are accepted at the ends but not inside.
TEST(DecimalText, Table) {
  struct Row {
    const char16_t* text;
    bool ok;
    double value;
  } rows[] = {
      {u"2.5", true, 2.5},     {u" \t2.5\r\n", true, 2.5}, {u"+7", true, 7},      {u"-0.25", true, -0.25},
      {u".", true, 0},         {u"e5", true, 0},           {u"5.", true, 5},      {u".5", true, 0.5},
      {u"1e3", true, 1000},    {u"1E-2", true, 0.01},      {u"-.5E+1", true, -5}, {u"1e-400", true, 0},
      {u"", false, 0},         {u"+", false, 0},           {u"-", false, 0},      {u"2,5", false, 0},
      {u"1e", false, 0},       {u"1e+", false, 0},         {u"1 2", false, 0},    {u"0x10", false, 0},
      {u"$10", false, 0},      {u"1e400", false, 0},       {u"++1", false, 0},    {u"1.2.3", false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.text));
    // No row wants -99, so a success that leaves v unset is noticed; after a failure v is not
    // looked at.
    double v = -99;
    EXPECT_EQ(ParseDecimalText(r.text, v), r.ok);
    if (r.ok) {
      EXPECT_EQ(v, r.value);
    }
  }
}
