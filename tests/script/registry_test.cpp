// Variables, native functions and the interpreter's host operations: names,
// argument passing, failures of native functions, the parse cache and Stop.
#include <gtest/gtest.h>

#include <vector>

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::U8;

TEST(ScriptRegistry, ValidNames) {
  // An index is a bracketed list of signed whole numbers after the name. Its closing bracket is
  // not checked for, so A[ passes.
  for (const char16_t* N : {u"X", u"_TOTAL2", u"ARR[3]", u"M[-1,10]", u"a", u"A["})
    EXPECT_TRUE(IsValidName(N)) << U8(N);
  // Rejected are the empty name, a leading digit, text after the closing bracket, an index that is
  // not a number, and a letter outside ASCII.
  for (const char16_t* N : {u"", u"2X", u"A.B", u"A[1]B", u"A[X]", u"A B", u"$FF", u"\u00c9"})
    EXPECT_FALSE(IsValidName(N)) << U8(N);
}

TEST(ScriptRegistry, VariableListOperations) {
  TVarList L;
  EXPECT_TRUE(L.AddValue(u"A", TValue::Integer(1)));
  EXPECT_TRUE(L.AddVar(TVar{u"A", TValue::Integer(2)}));  // exists: unchanged
  EXPECT_EQ(L[0].Value, TValue::Integer(1));
  EXPECT_FALSE(L.AddValue(u"1st", TValue::Integer(1)));
  EXPECT_TRUE(L.SetVar(TVar{u"A", TValue::Integer(3)}));
  // Setting a name that is not in the list appends it, which is why the count below is 2 and B
  // sits at index 1.
  EXPECT_TRUE(L.SetValue(u"B", TValue(u"b")));
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(L.VarIndex(u"B"), 1);
  EXPECT_EQ(L.VarIndex(u"b"), -1);  // names are compared exactly

  TVarList Other;
  Other.AddValue(u"B", TValue(u"kept"));
  // CopyTo adds the names the target lacks and leaves the existing ones alone: B keeps its own
  // value at index 0, and A arrives behind it with 3.
  L.CopyTo(Other);
  ASSERT_EQ(Other.Count(), 2);
  EXPECT_EQ(U8(Other[0].Value.ToText()), "kept");
  EXPECT_EQ(U8(Other[1].Name), "A");
  EXPECT_EQ(Other[1].Value, TValue::Integer(3));
}

TEST(ScriptRegistry, HostNamesAreTrimmedAndUpperCased) {
  TPasCalc Calc;
  EXPECT_TRUE(Calc.SetValue(u" output ", TValue(u"x")));
  TVar V;
  ASSERT_TRUE(Calc.VarByName(u"Output", V));
  EXPECT_EQ(U8(V.Name), "OUTPUT");
  // VarByName normalizes the name it is given, while VarIndex compares it as it stands, so only
  // the stored upper-case spelling is found.
  EXPECT_EQ(Calc.VarIndex(u"Output"), -1);
  EXPECT_EQ(Calc.VarIndex(u"OUTPUT"), 0);
  EXPECT_FALSE(Calc.SetValue(u"1st", TValue::Integer(1)));
  EXPECT_FALSE(Calc.SetValue(u"a-b", TValue::Integer(1)));
  // The two refused names left nothing behind.
  EXPECT_EQ(Calc.VarCount(), 1);
}

// Returning false for a wrong argument count makes the call fail as a script error.
bool Upper(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  R.Value = TValue(UpperCaseText(P[0].Value.ToText()));
  return true;
}

// Ignores its arguments and returns a fixed text, so a result of "replaced" proves that the second
// registration is the one that ran.
bool Lower(TPasCalc&, TVarList&, TVar& R) {
  R.Value = TValue(u"replaced");
  return true;
}

TEST(ScriptRegistry, RegisterReplaceAndRemoveFunctions) {
  TPasCalc Calc;
  TVar Out;
  EXPECT_TRUE(Calc.SetFunction(u" strupper ", Upper));
  ASSERT_TRUE(test::RunScript(Calc, u"Output := StrUpper('abc')", Out));
  EXPECT_EQ(U8(Out.Value.ToText()), "ABC");

  EXPECT_TRUE(Calc.SetFunction(u"StrUpper", Lower));
  // Registering under a name already in use replaces the entry instead of adding a second one.
  EXPECT_EQ(Calc.FuncList.Count(), 1);
  ASSERT_TRUE(test::RunScript(Calc, u"Output := StrUpper('abc')", Out));
  EXPECT_EQ(U8(Out.Value.ToText()), "replaced");

  // A null function removes the entry. The result is true only if there was one to remove, as the
  // NeverThere case below shows.
  EXPECT_TRUE(Calc.SetFunction(u"STRUPPER", nullptr));
  EXPECT_FALSE(test::RunScript(Calc, u"Output := StrUpper('abc')", Out));
  EXPECT_EQ(Calc.ErrCode, 8);
  EXPECT_EQ(U8(Calc.ErrMsg), "Unknown function: STRUPPER");

  EXPECT_FALSE(Calc.SetFunction(u"NeverThere", nullptr));
  EXPECT_FALSE(Calc.SetFunction(u"2bad", Upper));
  EXPECT_EQ(Calc.FuncList.Count(), 0);
}

TEST(ScriptRegistry, ArgumentsNamedVarAreCopiedBack) {
  TPasCalc Calc;
  std::vector<std::u16string> Seen;
  int Calls = 0;
  // The write to P[0] needs at least one argument, so every call that reaches this function must
  // pass one.
  Calc.SetFunction(u"Fn", [&](TPasCalc&, TVarList& P, TVar& R) {
    ++Calls;
    Seen.clear();
    for (const TVar& V : P) Seen.push_back(V.Name);
    P[0].Value = TValue::Integer(5);
    R.Value = TValue::Integer(P.Count());
    return true;
  });
  TVar Out;
  // A bare variable or array element arrives as VAR; an expression, a literal and even a
  // parenthesized variable arrive as VALUE. Output is 5 because five arguments were counted, X is
  // 5 because P[0] was written and copied back.
  ASSERT_TRUE(test::RunScript(Calc, u"X := 1; A[2] := 0; Output := Fn(X, X + 1, 'a', A[2], (X))", Out));
  EXPECT_EQ(Seen, (std::vector<std::u16string>{u"VAR", u"VALUE", u"VALUE", u"VAR", u"VALUE"}));
  EXPECT_EQ(Out.Value, TValue::Integer(5));
  TVar X;
  ASSERT_TRUE(Calc.VarByName(u"X", X));
  EXPECT_EQ(X.Value, TValue::Integer(5));

  // A[2] still holds 0 from the run before, since only the first argument was changed there.
  // Passed first, it now receives the 5.
  ASSERT_TRUE(test::RunScript(Calc, u"Fn(A[2])", Out));
  ASSERT_TRUE(Calc.VarByName(u"A[2]", X));
  EXPECT_EQ(X.Value, TValue::Integer(5));

  // An undefined argument fails before the function is called.
  Calls = 0;
  EXPECT_FALSE(test::RunScript(Calc, u"Fn(Y)", Out));
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Calc.ErrCode, 3);
  EXPECT_EQ(U8(Calc.ErrMsg), "Variable not found: Y");

  // A failing argument that records no message of its own.
  EXPECT_FALSE(test::RunScript(Calc, u"Fn(1 2 3)", Out));
  EXPECT_EQ(Calc.ErrCode, 7);
  // The message quotes the argument in its compiled form, so the expected text has to go through
  // Parse as well.
  EXPECT_EQ(U8(Calc.ErrMsg), U8(u"Invalid expression in function params: " + Calc.Parse(u"1 2 3")));
}

TEST(ScriptRegistry, FailingNativeFunctions) {
  TPasCalc Calc;
  // The first argument picks the way to fail: a script error with UTF-16 text, a standard
  // exception with UTF-8 bytes, a thrown int, or a plain false for any other value.
  Calc.SetFunction(u"Fn", [](TPasCalc&, TVarList& P, TVar&) -> bool {
    int32_t Mode = P.Count() ? P[0].Value.AsInteger() : 0;
    if (Mode == 2) throw EScriptError(u"bad \u00e9");
    if (Mode == 3) throw std::runtime_error("bad \xc3\xa9");
    if (Mode == 4) throw 42;
    return false;
  });
  // Modes 2 and 3 must end in the same text although their encodings differ. A thrown int carries
  // no text, so its message stops after the separator.
  struct { const char16_t* Script; const char* Msg; } Cases[] = {
      {u"Fn(1)", "Invalid parameters, function FN"},
      {u"Fn(2)", "Invalid parameters, function FN : bad \xc3\xa9"},
      {u"Fn(3)", "Invalid parameters, function FN : bad \xc3\xa9"},
      {u"Fn(4)", "Invalid parameters, function FN : "},
  };
  for (const auto& Case : Cases) {
    TVar Out;
    EXPECT_FALSE(test::RunScript(Calc, Case.Script, Out));
    EXPECT_EQ(Calc.ErrCode, 7);
    EXPECT_EQ(U8(Calc.ErrMsg), Case.Msg);
    EXPECT_EQ(U8(Calc.ErrLine), U8(TokensToText(Calc.Parse(Case.Script), true)));
  }
}

TEST(ScriptRegistry, OnlyTheFirstErrorIsRecorded) {
  TPasCalc Calc;
  Calc.SetError(u"first", Calc.Parse(u"a"), 3);
  Calc.SetError(u"second", Calc.Parse(u"b"), 4);
  EXPECT_EQ(Calc.ErrCode, 3);
  EXPECT_EQ(U8(Calc.ErrMsg), "first");
  // The text comes from the compiled tokens, hence the upper case and the two trailing blanks.
  EXPECT_EQ(U8(Calc.ErrLine), "A  ");
}

TEST(ScriptRegistry, ParseCacheAndCompiledForm) {
  TPasCalc Calc;
  TVar Out;
  const std::u16string Src = u"Output := 6 * 7";
  ASSERT_TRUE(test::RunScript(Calc, Src, Out));
  EXPECT_EQ(Calc.LastString, Src);
  EXPECT_EQ(Calc.LastParsed, Calc.Parse(Src));
  // The cached compiled form is what runs while the source is unchanged.
  Calc.LastParsed = Calc.Parse(u"Output := 1");
  ASSERT_TRUE(test::RunScript(Calc, Src, Out));
  // The source would give 42; getting 1 shows that the planted compiled form ran without a new
  // parse.
  EXPECT_EQ(Out.Value, TValue::Integer(1));

  // Compiled form runs alike and leaves the cache alone.
  ASSERT_TRUE(test::RunScript(Calc, Calc.Parse(u"Output := 'c'"), Out));
  EXPECT_EQ(U8(Out.Value.ToText()), "c");
  EXPECT_EQ(Calc.LastString, Src);

  // Any text containing the marker is compiled form: this one holds no token.
  ASSERT_TRUE(test::RunScript(Calc, u"Output := 2 \x7f", Out));
  // With no token to run, Output keeps the empty String that RunScript set beforehand.
  EXPECT_EQ(U8(Out.Value.ToText()), "");
}

TEST(ScriptRegistry, VariablesPersistAcrossRunsUntilCleared) {
  TPasCalc Calc;
  TVar Out;
  EXPECT_FALSE(test::RunScript(Calc, u"N := N + 1", Out));  // N does not exist yet
  ASSERT_TRUE(test::RunScript(Calc, u"N := 0", Out));
  // RunScript resets Output only, so N carries over: 0, then 1 here, then 2 in the next run.
  ASSERT_TRUE(test::RunScript(Calc, u"N := N + 1; Output := N", Out));
  ASSERT_TRUE(test::RunScript(Calc, u"N := N + 1; Output := N", Out));
  EXPECT_EQ(Out.Value, TValue::Integer(2));
  Calc.ClearVars();
  EXPECT_FALSE(test::RunScript(Calc, u"N := N + 1", Out));
  EXPECT_EQ(U8(Calc.ErrMsg), "Variable not found: N");
}

TEST(ScriptRegistry, StopFromProcessProcEndsTheRunWithoutError) {
  TPasCalc Calc;
  int Calls = 0;
  Calc.ProcessProc = [&](TPasCalc& C) {
    ++Calls;
    TVar X;
    // The hook can be called before X is assigned, so the lookup has to succeed before the value
    // is compared.
    if (C.VarByName(u"X", X) && X.Value == TValue::Integer(3)) C.Stop = true;
  };
  TVar Out;
  // The loop has no end of its own. Stopping it still counts as success, and the statement after
  // it does not run.
  ASSERT_TRUE(test::RunScript(Calc, u"X := 0; WHILE TRUE DO X := X + 1; Output := 'never'", Out));
  TVar X;
  ASSERT_TRUE(Calc.VarByName(u"X", X));
  EXPECT_EQ(X.Value, TValue::Integer(3));
  EXPECT_EQ(U8(Out.Value.ToText()), "");
  EXPECT_GT(Calls, 3);

  // Stop is reset by the next run.
  Calc.ProcessProc = nullptr;
  ASSERT_TRUE(test::RunScript(Calc, u"Output := 'ran'", Out));
  EXPECT_EQ(U8(Out.Value.ToText()), "ran");
}

TEST(ScriptRegistry, ExecRunsInTheCurrentState) {
  TPasCalc Calc;
  // Exec is given compiled form, so the source goes through Parse first.
  Calc.Exec(Calc.Parse(u"X := 5"));
  TVar V;
  ASSERT_TRUE(Calc.VarByName(u"X", V));
  EXPECT_EQ(V.Value, TValue::Integer(5));

  // No declarations are collected, but registered procedures are called.
  TProcedure F;
  F.Name = u"F";
  F.Body = Calc.Parse(u"RESULT := A * 2");
  // The argument is bound to this name: F(X) with X at 5 runs the body with A as 5 and yields 10.
  F.Params = u"A";
  F.Result = true;
  ASSERT_TRUE(Calc.ProcList.AddProc(F));
  // A second procedure of the same name is refused.
  EXPECT_FALSE(Calc.ProcList.AddProc(F));
  Calc.Exec(Calc.Parse(u"Y := F(X)"));
  ASSERT_TRUE(Calc.VarByName(u"Y", V));
  EXPECT_EQ(V.Value, TValue::Integer(10));

  // Since Exec collects no declarations, the keyword is met as a statement and fails.
  Calc.Exec(Calc.Parse(u"PROCEDURE P(); Z := 1"));
  EXPECT_EQ(Calc.ErrCode, 9);
  EXPECT_EQ(U8(Calc.ErrMsg), "Invalid operator: PROCEDURE");
  // The error record is not reset: nothing runs until the next Execute.
  Calc.Exec(Calc.Parse(u"Z := 2"));
  EXPECT_FALSE(Calc.VarByName(u"Z", V));
}

TEST(ScriptRegistry, CalculateEvaluatesOneExpression) {
  TPasCalc Calc;
  TVar R;
  ASSERT_TRUE(Calc.Calculate(u"2 * (3 + 4)", R));
  EXPECT_EQ(R.Value, TValue::Integer(14));
  // Tokens left over after a complete expression are an error, not ignored.
  EXPECT_FALSE(Calc.Calculate(u"1 2 3", R));
  EXPECT_EQ(U8(Calc.ErrMsg), "Error in expression");
}

TEST(ScriptRegistry, ApplyOperatorForNativeFunctions) {
  TValue R;
  // The String is converted to a number for the comparison. Text that is no number, like "one"
  // below, makes the operator itself fail instead of comparing as unequal.
  ASSERT_TRUE(ApplyOperator(tEQU, TValue(u"1"), TValue::Integer(1), R));
  EXPECT_EQ(R, TValue::Boolean(true));
  EXPECT_FALSE(ApplyOperator(tEQU, TValue(u"one"), TValue::Integer(1), R));
  // The negated value, 2147483648, does not fit in 32 bits, so the result wraps back to the
  // operand and the call still succeeds.
  ASSERT_TRUE(ApplyUnary(tSUB, TValue::Integer(INT32_MIN), R));
  EXPECT_EQ(R, TValue::Integer(INT32_MIN));
}

}  // namespace
}  // namespace corvina::script
