// Scripts that nest without bound end with a recorded error, not a crash.
#include <gtest/gtest.h>

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::U8;

std::u16string Repeat(std::u16string_view S, int N) {
  std::u16string R;
  for (int I = 0; I < N; ++I) R += S;
  return R;
}

TEST(ScriptNesting, UnboundedNestingIsAnError) {
  // Deeper than the bound allows in any build; each level rescans the rest of
  // the text, so much deeper only costs time.
  const int Deep = 8000;
  struct { const char* What; std::u16string Script; } Cases[] = {
      {"recursion", u"FUNCTION F(N); RESULT := F(N + 1); X := F(1)"},
      {"procedure recursion", u"PROCEDURE P(); BEGIN P() END; P()"},
      {"parentheses", u"X := " + Repeat(u"(", Deep) + u"1" + Repeat(u")", Deep)},
      {"blocks", Repeat(u"BEGIN ", Deep) + u"X := 1" + Repeat(u" END", Deep)},
      {"conditions", Repeat(u"IF TRUE THEN ", Deep) + u"X := 1"},
      {"arguments", u"X := " + Repeat(u"ID(", Deep) + u"1" + Repeat(u")", Deep)},
      {"indexes", u"A[1] := 1; X := " + Repeat(u"A[", Deep) + u"1" + Repeat(u"]", Deep)},
      {"unary operators", u"X := " + Repeat(u"-(", Deep) + u"1" + Repeat(u")", Deep)},
      {"include cycle", u"INCLUDE 'Self'"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TPasCalc Calc;
    // The nesting bound is under test: a slow or busy machine must not meet the clock first.
    Calc.Limits.MaxMilliseconds = 0;
    Calc.Limits.ThreadStack = &test::ThreadStack;
    Calc.SetFunction(u"ID", [](TPasCalc&, TVarList& P, TVar& R) {
      R.Value = P[0].Value;
      return true;
    });
    Calc.OnGetInclude = [](TPasCalc&, const std::u16string&) { return std::u16string(u"INCLUDE 'Self'"); };
    EXPECT_FALSE(Calc.Execute(Case.Script));
    EXPECT_EQ(Calc.ErrCode, NestingErrorCode);
    EXPECT_EQ(U8(Calc.ErrMsg), U8(NestingErrorMsg));
    // The interpreter is sound afterwards.
    TVar Out;
    ASSERT_TRUE(test::RunScript(Calc, u"Output := 'after'", Out));
    EXPECT_EQ(U8(Out.Value.ToText()), "after");
  }
}

TEST(ScriptNesting, RealisticDepthsRun) {
  TPasCalc Calc;
  Calc.Limits.ThreadStack = &test::ThreadStack;
  TVar Out;
  ASSERT_TRUE(test::RunScript(
      Calc,
      u"FUNCTION SUM(N); IF N = 0 THEN RESULT := 0 ELSE RESULT := N + SUM(N - 1); Output := SUM(100)",
      Out))
      << U8(Calc.ErrMsg);
  EXPECT_EQ(Out.Value, TValue::Integer(5050));
  ASSERT_TRUE(test::RunScript(Calc, u"Output := " + Repeat(u"(", 200) + u"1" + Repeat(u")", 200), Out))
      << U8(Calc.ErrMsg);
  ASSERT_TRUE(test::RunScript(Calc, Repeat(u"BEGIN ", 200) + u"Output := 2" + Repeat(u" END", 200), Out))
      << U8(Calc.ErrMsg);
  EXPECT_EQ(Out.Value, TValue::Integer(2));
}

}  // namespace
}  // namespace corvina::script
