// Every run is bounded: a script that never ends, or builds text without end,
// stops with an error of its own and leaves the interpreter usable.
#include <gtest/gtest.h>

#include <string>

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::U8;

void AddId(TPasCalc& C) {
  C.SetFunction(u"ID", [](TPasCalc&, TVarList& P, TVar& R) {
    R.Value = P[0].Value;
    return true;
  });
}

// Library Ln includes L(n-1) twice: 2^n texts to collect, though none nests deeply.
std::u16string FanOut(TPasCalc&, const std::u16string& Name) {
  const int N = std::stoi(std::string(Name.begin() + 1, Name.end()));
  if (N == 0) return u"X := 1;";
  std::u16string L(1, u'L');
  for (char C : std::to_string(N - 1)) L += static_cast<char16_t>(C);
  std::u16string Text;
  for (int I = 0; I < 2; ++I) Text.append(u"INCLUDE '").append(L).append(u"';").append(I == 0 ? u" " : u"");
  return Text;
}

void ExpectSound(TPasCalc& Calc) {
  TVar Out;
  ASSERT_TRUE(test::RunScript(Calc, u"Output := 'after'", Out)) << U8(Calc.ErrMsg);
  EXPECT_EQ(U8(Out.Value.ToText()), "after");
}

TEST(ScriptBudget, RunawayScriptsStopAtTheStepLimit) {
  struct { const char* What; std::u16string Script; } Cases[] = {
      {"while", u"X := 0; WHILE 1 = 1 DO X := X + 1"},
      {"while without body", u"WHILE TRUE DO BEGIN END"},
      {"repeat", u"REPEAT X := 1 UNTIL FALSE"},
      {"repeat without body", u"REPEAT UNTIL FALSE"},
      {"for over the whole range", u"FOR I := -2147483648 TO 2147483647 DO BEGIN END"},
      {"nested for", u"FOR I := 1 TO 100000 DO FOR J := 1 TO 100000 DO X := J"},
      {"goto", u"X := 0; L1: X := X + 1; GOTO L1"},
      {"goto itself", u"L1: GOTO L1"},
      {"native calls", u"WHILE TRUE DO X := ID(1)"},
      {"procedure calls", u"PROCEDURE P(); X := 1; WHILE TRUE DO P()"},
      {"exponential recursion",
       u"FUNCTION F(N); IF N = 0 THEN RESULT := 1 ELSE RESULT := F(N - 1) + F(N - 1); X := F(60)"},
      {"includes of includes", u"INCLUDE 'L60'; X := 2"},
      {"uses of uses", u"USES 'L60'; X := 2"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TPasCalc Calc;
    AddId(Calc);
    Calc.OnGetInclude = FanOut;
    Calc.Limits.MaxSteps = 20000;
    Calc.Limits.MaxMilliseconds = 0;
    // The recursion is 60 deep: the thread's whole stack lets it meet the step limit first.
    Calc.Limits.ThreadStack = &test::ThreadStack;
    EXPECT_FALSE(Calc.Execute(Case.Script));
    EXPECT_EQ(Calc.ErrCode, StepLimitErrorCode);
    EXPECT_EQ(U8(Calc.ErrMsg), U8(StepLimitErrorMsg));
    EXPECT_FALSE(Calc.ErrLine.empty());
    // It stopped there: what runs after the error is only the unwinding.
    EXPECT_LT(Calc.Steps(), 20500u);
    ExpectSound(Calc);
  }
}

// Each Execute from the host starts with the whole budget: a script that
// takes most of it runs again and again on one interpreter.
TEST(ScriptBudget, BudgetIsPerRun) {
  TPasCalc Calc;
  Calc.Limits.MaxSteps = 1000;
  for (int Run = 0; Run < 5; ++Run) {
    SCOPED_TRACE(Run);
    TVar Out;
    ASSERT_TRUE(test::RunScript(Calc, u"FOR I := 1 TO 300 DO X := I; Output := X", Out)) << U8(Calc.ErrMsg);
    EXPECT_EQ(Out.Value, TValue::Integer(300));
    EXPECT_GT(Calc.Steps(), 600u);
    EXPECT_LE(Calc.Steps(), 1000u);
  }
  EXPECT_FALSE(Calc.Execute(u"FOR I := 1 TO 600 DO X := I"));
  EXPECT_EQ(Calc.ErrCode, StepLimitErrorCode);
  TVar R;
  EXPECT_TRUE(Calc.Calculate(u"1 + 2", R));
  EXPECT_EQ(R.Value, TValue::Integer(3));
}

TEST(ScriptBudget, TimeLimitStopsARun) {
  TPasCalc Calc;
  Calc.Limits.MaxSteps = 0;
  Calc.Limits.MaxMilliseconds = 20;
  EXPECT_FALSE(Calc.Execute(u"X := 0; WHILE TRUE DO X := X + 1"));
  EXPECT_EQ(Calc.ErrCode, TimeLimitErrorCode);
  EXPECT_EQ(U8(Calc.ErrMsg), U8(TimeLimitErrorMsg));
  ExpectSound(Calc);
}

TEST(ScriptBudget, TextGrowthIsBounded) {
  // Doubling a text reaches the length limit after a few passes.
  {
    TPasCalc Calc;
    Calc.Limits.MaxSteps = 0;
    Calc.Limits.MaxMilliseconds = 0;  // the length is the only bound left
    EXPECT_FALSE(Calc.Execute(u"S := 'x'; WHILE TRUE DO S := S + S"));
    EXPECT_EQ(Calc.ErrCode, StringLimitErrorCode);
    EXPECT_EQ(U8(Calc.ErrMsg), U8(StringLimitErrorMsg));
    TVar S;
    ASSERT_TRUE(Calc.VarByName(u"S", S));
    EXPECT_EQ(S.Value.AsString().size(), Calc.Limits.MaxStringLength);
    ExpectSound(Calc);
  }
  // The host's own limit; the text stays within it.
  {
    TPasCalc Calc;
    Calc.Limits.MaxStringLength = 1000;
    EXPECT_FALSE(Calc.Execute(u"S := ''; WHILE TRUE DO S := S + 'abc'"));
    EXPECT_EQ(Calc.ErrCode, StringLimitErrorCode);
    TVar S;
    ASSERT_TRUE(Calc.VarByName(u"S", S));
    EXPECT_EQ(S.Value.AsString().size(), 999u);
  }
}

// A native function's result is held to the limit; one that checks the
// limit itself fails the call with the same error, not error 7.
TEST(ScriptBudget, NativeFunctionsKeepToTheLengthLimit) {
  TPasCalc Calc;
  Calc.Limits.MaxStringLength = 100;
  Calc.SetFunction(u"REP", [](TPasCalc&, TVarList& P, TVar& R) {
    int32_t N = 0;
    P[1].Value.ToInteger(N);
    R.Value = TValue::String(std::u16string(static_cast<size_t>(N), P[0].Value.ToText()[0]));
    return true;
  });
  Calc.SetFunction(u"GROW", [](TPasCalc&, TVarList& P, TVar& R) {
    P[0].Value = TValue::String(P[0].Value.ToText() + P[0].Value.ToText());
    R.Value = TValue::Integer(0);
    return true;
  });
  Calc.SetFunction(u"CAREFUL", [](TPasCalc& Sender, TVarList& P, TVar& R) {
    int32_t N = 0;
    P[0].Value.ToInteger(N);
    Sender.CheckStringLength(static_cast<size_t>(N));
    R.Value = TValue::String(std::u16string(static_cast<size_t>(N), u'c'));
    return true;
  });
  TVar Out;
  EXPECT_TRUE(test::RunScript(Calc, u"Output := REP('a', 100) + CAREFUL(0)", Out)) << U8(Calc.ErrMsg);
  EXPECT_EQ(Out.Value.AsString().size(), 100u);
  for (const char16_t* Script : {u"Output := REP('a', 101)", u"S := 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz'; GROW(S)",
                                 u"Output := CAREFUL(2000000000)"}) {
    SCOPED_TRACE(U8(Script));
    EXPECT_FALSE(Calc.Execute(Script));
    EXPECT_EQ(Calc.ErrCode, StringLimitErrorCode);
    EXPECT_EQ(U8(Calc.ErrMsg), U8(StringLimitErrorMsg));
  }
  // The variable passed to GROW keeps its value.
  TVar S;
  ASSERT_TRUE(Calc.VarByName(u"S", S));
  EXPECT_EQ(S.Value.AsString().size(), 52u);
}

// Text stored over and over, or held by the variables of deep calls, is paid
// for in steps: memory stays bounded along with the work.
TEST(ScriptBudget, StoredTextCountsAgainstTheSteps) {
  const std::u16string Long = u"S := 'xxxxxxxxxxxxxxxx'; FOR K := 1 TO 18 DO S := S + S; ";  // 4M units
  struct { const char* What; std::u16string Script; } Cases[] = {
      {"array of copies", Long + u"FOR I := 1 TO 1000000 DO A[I] := S"},
      {"arguments", Long + u"FOR I := 1 TO 1000000 DO X := ID(S)"},
      {"deep calls", Long + u"FUNCTION F(N); RESULT := F(N + 1); X := F(1)"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TPasCalc Calc;
    AddId(Calc);
    Calc.Limits.MaxMilliseconds = 0;
    EXPECT_FALSE(Calc.Execute(Case.Script));
    EXPECT_EQ(Calc.ErrCode, StepLimitErrorCode);
    // At 64 units a step, a million steps pay for 64M units in all.
    EXPECT_LT(Calc.VarCount(), 40);
  }
}

}  // namespace
}  // namespace corvina::script
