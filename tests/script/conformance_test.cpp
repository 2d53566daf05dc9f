// What scripts compute: tables of script -> Output (text and kind) or error
// (code, message, and where it matters the error line), by stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::KindName;
using test::U8;

// One row of a table: a script and what a single run of it must leave behind. Code decides how the
// rest is read: with 0, Text and Kind describe Output; with any other value, Text is the message
// and Kind is ignored.
struct TCase {
  const char16_t* Script;
  int32_t Code;          // 0: the run succeeds
  const char16_t* Text;  // Output's text, or the error message
  TValueKind Kind;       // Output's kind on success
  const char16_t* Line;  // the error line, when checked
};

// Line stays null because Check looks at the error line only for failing rows.
constexpr TCase Ok(const char16_t* S, const char16_t* Text, TValueKind Kind) {
  return {S, 0, Text, Kind, nullptr};
}
// The vkEmpty here only fills the field, since Check never compares the kind of a failed run.
// Leave Line out where the reported line does not matter.
constexpr TCase Err(const char16_t* S, int32_t Code, const char16_t* Msg, const char16_t* Line = nullptr) {
  return {S, Code, Msg, vkEmpty, Line};
}

// Short names keep the table rows readable. The parameter S of Ok and Err hides the constant S
// inside those two functions, so the constant can't be used there.
constexpr TValueKind E = vkEmpty, I = vkInteger, L = vkInt64, F = vkFloat, S = vkString, B = vkBoolean;

// The keys are matched exactly, case included: 'Common' does not find "common". Chain needs the X
// that Lib sets, and Self includes itself so that the nesting bound is reached.
const std::map<std::u16string, std::u16string> Libraries = {
    {u"Lib", u"PROCEDURE HELLO(S); S := 'hi'; X := 100;"},
    {u"Chain", u"INCLUDE 'Lib'; Y := X + 1;"},
    {u"Self", u"INCLUDE 'Self';"},
    {u"common", u"Z := 'lower';"},
};

// The interpreter as a host sets it up: a few native functions and libraries. The cases check
// what the language does, never how fast: the clock's bound is lifted (the step bound stays).
void SetUp(TPasCalc& C) {
  C.Limits.MaxMilliseconds = 0;
  C.Limits.ThreadStack = &test::ThreadStack;
  C.SetFunction(u"ID", [](TPasCalc&, TVarList& P, TVar& R) {
    if (P.Count() < 1) return false;
    R.Value = P[0].Value;
    return true;
  });
  C.SetFunction(u"Nothing", [](TPasCalc&, TVarList&, TVar&) { return true; });
  C.SetFunction(u"Big", [](TPasCalc&, TVarList&, TVar& R) {
    R.Value = TValue::Int64(5000000000LL);
    return true;
  });
  C.OnGetInclude = [](TPasCalc&, const std::u16string& Name) {
    auto It = Libraries.find(Name);
    return It == Libraries.end() ? std::u16string() : It->second;
  };
}

// Runs the script once on the given interpreter and compares the outcome with the row. Form names
// the pass in the failure trace. A fatal assertion leaves only this function, so RunCases still
// tries the remaining forms.
void Check(const TCase& Case, TPasCalc& C, const std::u16string& Script, const char* Form) {
  SCOPED_TRACE(Form);
  TVar Out;
  bool Ok = test::RunScript(C, Script, Out);
  if (Case.Code == 0) {
    ASSERT_TRUE(Ok) << U8(C.ErrMsg) << " | " << U8(C.ErrLine);
    EXPECT_EQ(U8(Out.Value.ToText()), U8(Case.Text));
    // Comparing the names instead of the enum values makes a failure print a readable kind.
    EXPECT_STREQ(KindName(Out.Value.Kind()), KindName(Case.Kind));
  } else {
    ASSERT_FALSE(Ok) << U8(Out.Value.ToText());
    EXPECT_EQ(C.ErrCode, Case.Code);
    EXPECT_EQ(U8(C.ErrMsg), U8(Case.Text));
    // A null Line must be skipped before the conversion, as no text can be built from a null
    // pointer.
    if (Case.Line) {
      EXPECT_EQ(U8(C.ErrLine), U8(Case.Line));
    }
  }
}

// Every case runs as source text, again from the caches, and as compiled form.
void RunCases(const std::vector<TCase>& Cases) {
  // Each row gets interpreters of its own, so that variables and procedures declared by one script
  // can't change the result of the next.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(U8(Case.Script));
    TPasCalc Calc;
    SetUp(Calc);
    Check(Case, Calc, Case.Script, "source");
    // Variables outlive a run. Without this the second pass would start with those of the first,
    // and a name that should be unknown could be found.
    Calc.ClearVars();
    Check(Case, Calc, Case.Script, "source again");
    // A second interpreter makes sure the compiled form works without anything the source runs
    // left behind. Rows with errors go this way too, so the compiled text must lead to the same
    // code, message and checked error line as the source.
    TPasCalc Compiled;
    SetUp(Compiled);
    Check(Case, Compiled, Compiled.Parse(Case.Script), "compiled");
  }
}

// Division and power give Float even for whole results, as 6 / 3 shows. An Integer product that
// leaves 32 bits becomes Float, but Int64 wraps: Big() * Big() is 25 * 10^18, less 2^64 gives
// 6553255926290448384. The kind of a sum does not follow from its value alone: 2147483646 + 1 is
// an Integer, while 2147483647 + 0 is a Float of the same value.
TEST(ScriptConformance, Arithmetic) {
  // Power groups from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64, and the sign binds first, so -2 ^ 2 is
  // 4. An Integer shift count wraps at 32, which makes 1 SHL 32 the same as 1 SHL 0. SHR fills
  // with zero bits: -8 is FFFFFFF8 in hex, and half of that is 2147483644. An empty operand counts
  // as 0 beside a number, yet two empty ones add up to empty. Error lines show the tokens joined
  // by blanks, with two more at the end.
  RunCases({
      Ok(u"Output := 1 + 2 * 3", u"7", I),
      Ok(u"Output := (1 + 2) * 3", u"9", I),
      Ok(u"Output := 10 - 4 - 3", u"3", I),
      Ok(u"Output := 7 / 2", u"3.5", F),
      Ok(u"Output := 6 / 3", u"2", F),
      Ok(u"Output := 7 / 2 * 2", u"7", F),
      Ok(u"Output := 2 ^ 10", u"1024", F),
      Ok(u"Output := 2 ^ 3 ^ 2", u"64", F),
      Ok(u"Output := -2 ^ 2", u"4", F),
      Ok(u"Output := 2 ^ -2", u"0.25", F),
      Ok(u"Output := 2 ^ 0.5", u"1.4142135623731", F),
      Ok(u"Output := 0 ^ 0.5", u"0", F),
      Ok(u"Output := 0 ^ 0", u"1", F),
      Err(u"Output := (0 - 8) ^ 0.5", 5, u"Invalid operand types for \"^\""),
      Err(u"Output := 0 ^ -1", 5, u"Invalid operand types for \"^\""),
      Err(u"Output := 10 ^ 400", 5, u"Invalid operand types for \"^\""),
      Err(u"Output := 2 ^ -2000", 5, u"Invalid operand types for \"^\""),
      Ok(u"Output := 0.5 ^ 2000", u"0", F),
      Ok(u"Output := 2147483646 + 1", u"2147483647", I),
      Ok(u"Output := 2147483647 + 0", u"2147483647", F),
      Ok(u"Output := 0 - 2147483646 - 2", u"-2147483648", I),
      Ok(u"Output := 100000 * 100000", u"10000000000", F),
      Ok(u"Output := 1.5 + 1", u"2.5", F),
      Ok(u"Output := 1 / 3", u"0.333333333333333", F),
      Ok(u"Output := 0.1 + 0.2", u"0.3", F),
      Ok(u"Output := 10 ^ 20", u"1E20", F),
      Ok(u"Output := 1.5 / 1000000", u"1.5E-6", F),
      Ok(u"Output := 5.", u"5", F),
      Err(u"Output := 1 / 0", 5, u"Invalid operand types for \"/\"", u"1 / 0  "),
      Err(u"Output := 1E5", 1, u"Invalid number: 1E5"),
      Err(u"Output := 1.2.3", 1, u"Invalid number: 1.2.3"),
      Ok(u"Output := 1 SHL 31", u"-2147483648", I),
      Ok(u"Output := 1 SHL 32", u"1", I),
      Ok(u"Output := -8 SHR 1", u"2147483644", I),
      Ok(u"Output := Big() + 1", u"5000000001", L),
      Ok(u"Output := Big() * Big()", u"6553255926290448384", L),
      Ok(u"Output := Big() / 2", u"2500000000", F),
      Ok(u"Output := Big() + 0.5", u"5000000000.5", F),
      Ok(u"Output := Big() SHL 1", u"10000000000", L),
      Ok(u"Output := -Big()", u"-5000000000", L),
      Ok(u"Output := NOT Big()", u"-5000000001", L),
      Ok(u"Output := Nothing() + Nothing()", u"", E),
      Ok(u"Output := Nothing() / 2", u"0", F),
      Err(u"Output := Nothing() / Nothing()", 5, u"Invalid operand types for \"/\""),
      Ok(u"Output := -Nothing()", u"0", I),
      Ok(u"Output := NOT Nothing()", u"-1", I),
  });
}

// TRUE counts as -1 in arithmetic, so TRUE + TRUE is -2 and 5 AND TRUE keeps all the bits of 5.
// Two Booleans still order as FALSE < TRUE, so that comparison can't go through these numbers. Two
// texts are joined by + but multiplied as numbers by *, and a text beside a number must itself
// read as one. Text order is by character code: 'B' (66) comes before 'a' (97).
TEST(ScriptConformance, TextsTruthValuesAndComparisons) {
  // The chain 3 > 2 > 1 first gives TRUE, and then -1 > 1 is False. AND, OR and XOR work on bits
  // unless both sides are Boolean: 5 AND 3 is 101 and 011, which leaves 1. Fractions are dropped
  // first, so NOT 2.5 is NOT 2 = -3. Some rows pin down leniency that a stricter parser would
  // break: a stray closing parenthesis after an expression is ignored, and a doubled quote is no
  // escape.
  RunCases({
      Ok(u"Output := 'ab' + 'cd'", u"abcd", S),
      Ok(u"Output := '2' + 3", u"5", F),
      Ok(u"Output := '2' * '3'", u"6", F),
      Ok(u"Output := Nothing() + 'a'", u"a", S),
      Err(u"Output := 'x' + 1", 5, u"Invalid operand types for \"+\"", u"'x' + 1  "),
      Err(u"Output := '' + 1", 5, u"Invalid operand types for \"+\""),
      Ok(u"Output := '10' = 10", u"True", B),
      Ok(u"Output := 'abc' = 'ABC'", u"False", B),
      Ok(u"Output := 'b' > 'a'", u"True", B),
      Ok(u"Output := 'B' < 'a'", u"True", B),
      Err(u"Output := 'abc' = 1", 5, u"Invalid operand types for \"=\""),
      Ok(u"Output := TRUE AND FALSE", u"False", B),
      Ok(u"Output := TRUE XOR TRUE", u"False", B),
      Ok(u"Output := 5 AND 3", u"1", I),
      Ok(u"Output := 5 OR 3", u"7", I),
      Ok(u"Output := 5 XOR 3", u"6", I),
      Ok(u"Output := 5 AND TRUE", u"5", I),
      Ok(u"Output := 2.5 AND 3", u"2", I),
      Ok(u"Output := '5' AND '3'", u"1", I),
      Ok(u"Output := 'true' AND TRUE", u"True", B),
      Err(u"Output := 'abc' AND TRUE", 5, u"Invalid operand types for \"AND\""),
      Ok(u"Output := TRUE + TRUE", u"-2", F),
      Ok(u"Output := TRUE = -1", u"True", B),
      Ok(u"Output := FALSE < TRUE", u"True", B),
      Ok(u"Output := Big() > TRUE", u"True", B),
      Ok(u"Output := Nothing() = Nothing()", u"True", B),
      Ok(u"Output := Nothing() < Nothing()", u"False", B),
      Ok(u"Output := NOT TRUE", u"False", B),
      Ok(u"Output := NOT 0", u"-1", I),
      Ok(u"Output := NOT 2.5", u"-3", I),
      Ok(u"Output := NOT '5'", u"-6", I),
      Ok(u"Output := NOT 'true'", u"False", B),
      Err(u"Output := NOT 'abc'", 5, u"Invalid operand types for \"NOT\""),
      Ok(u"Output := -TRUE", u"1", I),
      Ok(u"Output := -'2.5'", u"-2.5", F),
      Ok(u"Output := +'x'", u"x", S),
      // The unary operator binds tighter than everything, comparisons tighter
      // than AND, and comparisons chain on their Boolean result.
      Ok(u"Output := NOT 0 = -1", u"True", B),
      Ok(u"Output := 1 = 1 AND 2 < 3", u"True", B),
      Ok(u"Output := 3 > 2 > 1", u"False", B),
      Ok(u"Output := 'it''s'", u"it", S),
      Ok(u"Output := 1 )", u"1", I),
      Err(u"Output := 1 2 3", 1, u"Error in expression", u"1 2 3  "),
      Err(u"Output := - -1", 1, u"Unknown or invalid operator in expression: -"),
      Err(u"Output := (1", 2, u"')' expected"),
      Err(u"Output := 'abc", 6, u"Unterminated string: 'abc"),
      Err(u"Output := ", 1, u"Empty string - not expression", u" "),
  });
}

// Characters of a text count from 1, and index 2.5 reads the second. Array elements are found by
// the values of their indexes, not by how these are written: with I = 1, M[I, I - 3] is M[1, -2].
// A plain variable and an array can't share a name, which is error 24 whichever came first. A[1]
// on a variable that holds text means a character, not an element.
TEST(ScriptConformance, NamesIndexesAndCalls) {
  // An empty last argument is dropped, so ID(5, ) has one argument, but an empty one before a
  // comma is an error. An index that is no number gives error 5, one outside the text gives 19,
  // and an element never stored counts as an unknown variable with the index in its name.
  RunCases({
      Err(u"Output := X", 3, u"Variable not found: X", u"X  "),
      Err(u"Output := F(1)", 8, u"Unknown function: F"),
      Err(u"Output := ID(1", 1, u"Invalid function params: 1  "),
      Ok(u"Output := ID(1, 2)", u"1", I),
      Ok(u"Output := ID(ID(2), 3)", u"2", I),
      Ok(u"Output := ID(5, )", u"5", I),
      Err(u"Output := ID(, 5)", 1, u"Empty string - not expression"),
      Ok(u"S := 'Hello'; Output := S[1]", u"H", S),
      Ok(u"S := 'Hello'; Output := S[2.5]", u"e", S),
      Err(u"S := 'Hello'; Output := S[6]", 19, u"String index out of range: 6"),
      Err(u"S := 'Hello'; Output := S[0]", 19, u"String index out of range: 0"),
      Err(u"S := 'Hello'; Output := S[1,2]", 19, u"Invalid string index"),
      Err(u"X := 1; Output := X[1]", 5, u"Invalid variable type: X"),
      Ok(u"A[1] := 10; Output := A[1]", u"10", I),
      Ok(u"A[1] := 10; Output := A[0+1]", u"10", I),
      Err(u"A[1] := 10; Output := A", 24, u"Array with same name exist : A"),
      Ok(u"M[1, -2] := 5; I := 1; Output := M[I, I - 3]", u"5", I),
      Ok(u"A := 'xyz'; Output := A[1]", u"x", S),
      Err(u"N := 'abc'; Output := N[1][2]", 24, u"Variable with same name exist : N"),
      // Brackets are not counted between arguments: A[1 and 2] are two.
      Err(u"A[1] := 1; Output := ID(A[1,2])", 21, u"] expected"),
      Err(u"Output := A[1]", 3, u"Variable not found: A[1]"),
      Err(u"Output := A[]", 1, u"Empty string - not expression"),
      Err(u"Output := A[1", 21, u"] expected", u"A [ 1  "),
      Err(u"Output := A['x']", 5, u"Invalid index: 'x'  "),
      // A literal may span lines, also as an argument.
      Ok(u"Output := ID('a\r\nb')", u"a\r\nb", S),
  });
}

// A line comment also ends at a closing brace, which is why Output := 'b' after it still runs. A
// bare variable name is a valid statement without effect. A label needs a statement after it, so
// L1: alone fails with an empty operator name. For an unexpected token the error line starts at
// that token, not at the start of the statement.
TEST(ScriptConformance, Statements) {
  // The ELSE rule differs from standard Pascal, where ELSE goes with the nearest IF. With A false,
  // the ELSE of the outer IF sets Y to 2; with A true and B false nothing runs and Y stays 0,
  // until BEGIN and END enclose the inner IF. Assigning to S[2] replaces exactly one character,
  // given as a text of length one or as a code (65 is 'A'), and never lengthens the text.
  RunCases({
      Ok(u"X := 1; ; Y := 2; Output := X + Y;", u"3", I),
      Ok(u"x := 1; output := X + 1 // comment", u"2", I),
      Ok(u"a := 1; // note } Output := 'b'", u"b", S),
      Err(u"X := 1; X + 1", 1, u"Found +, expected :=, (, [ or ;", u"+ 1  "),
      Err(u"X := 1; X = 1", 1, u"Found =, expected :=, (, [ or ;"),
      Ok(u"X := 1; X; Output := 'done'", u"done", S),
      Ok(u"Output := 'a'; ID(1, 2)", u"a", S),
      Err(u"$X := 1", 4, u"Invalid variable name: $X"),
      Err(u"END", 11, u"Too many END"),
      Err(u"ELSE X := 1", 9, u"ELSE without IF"),
      Err(u"THEN", 9, u"Invalid operator: THEN", u"THEN  "),
      Err(u"10", 9, u"Invalid operator: 10"),
      Err(u"L1:", 9, u"Invalid operator: "),
      Err(u"BEGIN PROCEDURE P(); END", 9, u"Invalid operator: PROCEDURE"),
      Err(u"BEGIN X := 1 END Y", 10, u"END expected"),
      Ok(u"X := FALSE; IF X THEN ELSE Y := 1; Output := Y", u"1", I),
      // The THEN part ends at the first ELSE: it belongs to the outer IF.
      Ok(u"A := FALSE; B := FALSE; Y := 0; IF A THEN IF B THEN Y := 1 ELSE Y := 2; Output := Y", u"2", I),
      Ok(u"A := TRUE; B := FALSE; Y := 0; IF A THEN IF B THEN Y := 1 ELSE Y := 2; Output := Y", u"0", I),
      Ok(u"A := TRUE; B := FALSE; Y := 0; IF A THEN BEGIN IF B THEN Y := 1 ELSE Y := 2 END; Output := Y",
         u"2", I),
      Err(u"IF 'abc' THEN X := 1", 5, u"Invalid condition type", u"'abc'  "),
      Err(u"IF X := 1", 3, u"Variable not found: X"),
      Ok(u"IF 1 ) THEN Output := 'stray token tolerated'", u"stray token tolerated", S),
      Ok(u"S := 'abc'; S[2] := 'X'; Output := S", u"aXc", S),
      Ok(u"S := 'abc'; S[2] := 65; Output := S", u"aAc", S),
      Err(u"S := 'abc'; S[2] := 'XY'", 20, u"Character expected: 'XY'"),
      Err(u"S := 'abc'; S[2] := 300", 20, u"Character value out of range: 300"),
      Err(u"S := 'abc'; S[4] := 'd'", 19, u"String index out of range: 4"),
      Err(u"S := 5; S[1] := 'a'", 5, u"Invalid variable type: S"),
      Err(u"A[1] := 5; A := 2", 24, u"Array with same name exist : A"),
      Ok(u"A := 'xyz'; A[1] := 'z'; Output := A", u"zyz", S),
      Err(u"A := 1; A[1][2] := 3", 24, u"Variable with same name exist : A"),
  });
}

TEST(ScriptConformance, Loops) {
  RunCases({
      Ok(u"S := ''; FOR I := 1 TO 3 DO S := S + 'a'; Output := S", u"aaa", S),
      Ok(u"FOR I := 1 TO 3 DO S := 1; Output := I", u"3", I),
      Ok(u"X := 0; FOR I := 3 TO 1 DO X := 1; Output := X", u"0", I),
      Err(u"FOR I := 3 TO 1 DO X := 1; Output := I", 3, u"Variable not found: I"),
      Ok(u"S := 0; FOR I := 3 DOWNTO 1 DO S := S * 10 + I; Output := S", u"321", I),
      Ok(u"N := 0; FOR I := 1 TO 3 DO BEGIN I := 10; N := N + 1 END; Output := N", u"3", I),
      Ok(u"N := 0; FOR I := 2147483646 TO 2147483647 DO N := N + 1; Output := N", u"2", I),
      Ok(u"N := 0; FOR I := 1 - 2147483647 DOWNTO 0 - 2147483647 - 1 DO N := N + 1; Output := N", u"3", I),
      Ok(u"FOR I := 1 TO 10 DO BEGIN IF I = 3 THEN BREAK; END; Output := I", u"3", I),
      Ok(u"N := 0; FOR I := 1 TO 10 DO BEGIN IF I > 3 THEN CONTINUE; N := N + 1 END; Output := N * 100 + I",
         u"310", I),
      Ok(u"N := 5; WHILE N > 0 DO N := N - 1; Output := N", u"0", I),
      Err(u"WHILE 'abc' DO X := 1", 5, u"Invalid condition type", u"'abc'  "),
      Ok(u"N := 0; REPEAT N := N + 1 UNTIL N >= 5; Output := N", u"5", I),
      Ok(u"N := 10; REPEAT N := N + 1 UNTIL TRUE; Output := N", u"11", I),
      Ok(u"C := 0; FOR I := 1 TO 3 DO BEGIN REPEAT BREAK UNTIL TRUE; C := C + 1 END; Output := C", u"3", I),
      Ok(u"C := 0; REPEAT C := C + 1; IF C = 2 THEN BREAK UNTIL C >= 5; Output := C", u"2", I),
      Err(u"REPEAT REPEAT X := 1 UNTIL TRUE UNTIL TRUE", 16, u"UNTIL expected"),
      Err(u"BREAK", 15, u"BREAK outside loop", u"BREAK  "),
      Err(u"BEGIN BREAK END", 15, u"BREAK outside loop", u"BEGIN BREAK END  "),
      Err(u"CONTINUE", 15, u"CONTINUE outside loop"),
      Err(u"BREAK 1", 1, u"Invalid BREAK operator"),
      Err(u"CONTINUE X", 1, u"Invalid CONTINUE operator"),
      Err(u"EXIT 1", 1, u"Invalid EXIT operator"),
      Err(u"FOR 1 := 1 TO 2 DO X := 1", 13, u"FOR control variable expected"),
      Err(u"FOR I = 1 TO 2 DO X := 1", 9, u"Invalid \u043e\u0440erator: = (':=' expected ",
          u"FOR I = 1 TO 2 DO X := 1  "),
      Err(u"FOR I := 1 DO X := 1", 12, u"TO or DOWNTO expected"),
      Err(u"FOR I := 1 TO 2 X := 1", 14, u"DO expected"),
      Err(u"FOR I := 'a' TO 2 DO X := 1", 5, u"Invalid loop variable value ", u"'a'  "),
      Err(u"WHILE TRUE X := 1", 14, u"DO expected"),
      Err(u"REPEAT X := 1", 16, u"UNTIL expected"),
      Err(u"UNTIL X", 17, u"Too many UNTIL"),
  });
}

TEST(ScriptConformance, JumpsAndCase) {
  // ELSE applies only when no label matches, wherever it stands: with 2 as the selector, the
  // branch after ELSE wins. The bounds of a range may come in either order, so 3..1 holds 2.
  // Labels are expressions: with X = 3, X + 1 matches X + 1. A single label of another kind just
  // doesn't match, but a range with mixed bounds is an error. The last branch needs its semicolon,
  // or END is taken as one too many.
  RunCases({
      Ok(u"Output := 1; EXIT; Output := 2", u"1", I),
      Ok(u"I := 0; L1: I := I + 1; IF I < 5 THEN GOTO L1; Output := I", u"5", I),
      Ok(u"X := 1; GOTO 10; X := 2; 10: Output := X", u"1", I),
      Ok(u"goto l1; Output := 'skipped'; l1: Output := Output + 'ok'", u"ok", S),
      Ok(u"N := 0; BEGIN N := N + 1; GOTO OUT; N := 100 END; OUT: Output := N", u"1", I),
      Err(u"GOTO L2; BEGIN L2: X := 1 END", 18, u"Label L2 not exist or unreacheble"),
      // The first statement with the label wins.
      Ok(u"GOTO L; Output := 'a'; L: Output := Output + 'b'; EXIT; L: Output := 'c'", u"b", S),
      Err(u"GOTO 'x'", 1, u"Invalid label in GOTO"),
      Err(u"GOTO", 1, u"Invalid label in GOTO"),
      Err(u"GOTO A B", 1, u"Error in GOTO statement"),
      Ok(u"CASE 'b' OF 'a'..'c': Output := 1; END", u"1", I),
      Ok(u"X := 0; CASE 5 OF 'a': X := 1; END; Output := X", u"0", I),
      Err(u"CASE 5 OF 1..'z': X := 1; END", 1, u"Invalid typecast in CASE range"),
      Ok(u"CASE 2 OF 3..1: Output := 1; END", u"1", I),
      Err(u"CASE 2 OF 1: X := 1 END", 11, u"Too many END"),
      Ok(u"CASE 9 OF 1: X := 1; 2..5, 7: X := 2; ELSE X := 0; END; Output := X", u"0", I),
      Ok(u"CASE 7 OF 1: X := 1; 2..5, 7: X := 2; ELSE X := 0; END; Output := X", u"2", I),
      Ok(u"CASE 2 OF ELSE X := 0; 2: X := 2; END; Output := X", u"2", I),
      Ok(u"CASE 2.5 OF 1..2: X := 1; 2.5: X := 2; END; Output := X", u"2", I),
      Ok(u"CASE TRUE OF FALSE: X := 0; TRUE: X := 1; END; Output := X", u"1", I),
      Ok(u"X := 3; CASE X + 1 OF X: Y := 'x'; X + 1: Y := 'x+1'; END; Output := Y", u"x+1", S),
      Err(u"CASE 1 OF ELSE X := 0; ELSE X := 1; END", 28, u"Too many ELSEin CASE statement"),
      Err(u"CASE 1 OF 1 X := 1; END", 29, u": expected"),
      Err(u"CASE 1 OF : X := 1; END", 29, u"Range defininition expected"),
      Err(u"X := 1; CASE X END", 14, u"OF expected"),
      Err(u"CASE 1 OF 2: X := 1;", 10, u"END expected"),
  });
}

// A variable or array element passed as an argument is changed in the caller, while an expression
// is only a temporary: INC(X) makes X 2, INC(X + 0) leaves it 1. Functions do the same: F(X)
// raises X to 2 and returns 2, so X * 10 + Y is 22. A body can read the variables of the main
// script as they are at the time of the call, but a name first assigned inside it is gone
// afterwards.
TEST(ScriptConformance, ProceduresAndFunctions) {
  // In F(1, X) the formal X is already 1 when the second argument is evaluated, so Y gets 1 and
  // not the outer 7. A procedure used in an expression gives an empty value, but a function that
  // never sets RESULT is error 26. A script function takes precedence over a native one of the
  // same name. A body can't jump to a label outside it, and 150 nested calls must still fit within
  // the depth bound.
  RunCases({
      Ok(u"PROCEDURE INC(V); V := V + 1; X := 1; INC(X); Output := X", u"2", I),
      Ok(u"PROCEDURE INC(V); V := V + 1; X := 1; INC(X + 0); Output := X", u"1", I),
      Ok(u"PROCEDURE INC(V); V := V + 1; INC(5); Output := 'ok'", u"ok", S),
      Ok(u"PROCEDURE SETV(V); V := 9; A[2] := 0; SETV(A[2]); Output := A[2]", u"9", I),
      Ok(u"FUNCTION SQ(A); RESULT := A * A; Y := SQ(3) + 1; Output := Y", u"10", I),
      Ok(u"FUNCTION F(A); BEGIN A := A + 1; RESULT := A END; X := 1; Y := F(X); Output := X * 10 + Y", u"22", I),
      Err(u"FUNCTION F(); BEGIN END; Y := F()", 26, u"Function must return result : F", u"F ( )  "),
      Ok(u"PROCEDURE P(); X := 5; X := 1; P; Output := X", u"1", I),
      Ok(u"PROCEDURE P(); BEGIN END; Output := P() + 'x'", u"x", S),
      Err(u"PROCEDURE P(A, B); X := 1; P(1)", 7, u"Wrong parameters amount, procedure P", u"P ( 1 )  "),
      Err(u"PROCEDURE P; X := 1", 2, u"( expected"),
      Ok(u"FUNCTION F(N): INTEGER; RESULT := N; Output := F(4)", u"4", I),
      Err(u"PROCEDURE P(); X := 1; PROCEDURE P(); X := 2;", 24, u"Duplicate procedure name"),
      Ok(u"FUNCTION FACT(N); IF N <= 1 THEN RESULT := 1 ELSE RESULT := N * FACT(N - 1); Output := FACT(5)",
         u"120", I),
      Ok(u"FUNCTION COUNT(N); IF N = 0 THEN RESULT := 0 ELSE RESULT := 1 + COUNT(N - 1); "
         u"Output := COUNT(150)", u"150", I),
      // Formals bound so far are visible to later arguments.
      Ok(u"FUNCTION F(X, Y); RESULT := Y; X := 7; Output := F(1, X)", u"1", I),
      Ok(u"PROCEDURE P(V); BEGIN V := 1; EXIT; V := 2 END; X := 0; P(X); Output := X", u"1", I),
      Err(u"PROCEDURE P(); BREAK; P()", 15, u"BREAK outside loop"),
      Err(u"PROCEDURE P(); GOTO L; L: P()", 18, u"Label L not exist or unreacheble"),
      Err(u"PROCEDURE 1(); X := 1", 4, u"Invalid procedure name"),
      Err(u"PROCEDURE P(1); X := 1", 7, u"Invalid function call"),
      Err(u"PROCEDURE P(A B); X := 1", 7, u"Invalid function call"),
      Err(u"PROCEDURE P($A); X := 1; P(1)", 24, u"Duplicate variable name: $A"),
      Err(u"PROCEDURE P(A); X := 1; P(Q)", 3, u"Variable not found: Q"),
      Err(u"PROCEDURE P(); X := Y; P()", 3, u"Variable not found: Y"),
      Ok(u"X := 5; FUNCTION X(); RESULT := 7; Output := X", u"7", I),
      Ok(u"FUNCTION ID(A); RESULT := 'script'; Output := ID(1)", u"script", S),
      Ok(u"FUNCTION F(); RESULT := X * 2; X := 21; Output := F()", u"42", I),
      Ok(u"FUNCTION F(); RESULT := 1; FUNCTION G(); RESULT := F() + 1; Output := G()", u"2", I),
      Err(u"L: PROCEDURE P(); X := 1", 9, u"Invalid operator: PROCEDURE"),
      Err(u"FUNCTION F(); BEGIN T := 5; RESULT := T END; Y := F(); Output := T", 3, u"Variable not found: T"),
  });
}

// The library name is an expression, so 'L' + 'ib' works, and an unquoted Lib is looked up as a
// variable, in upper case. Chain shows nesting: Lib sets X to 100, then Y becomes 101. The message
// for 1 2 3 quotes the name in its encoded form. Its literal is cut after each \x7f because the B
// and digit that follow would otherwise be read as part of the hex escape.
TEST(ScriptConformance, UsesAndInclude) {
  RunCases({
      Ok(u"Y := ''; USES 'Lib'; X := '1'; HELLO(Y); Output := Y + X", u"hi1", S),
      Ok(u"INCLUDE 'Lib'; Output := X", u"100", I),
      Ok(u"INCLUDE 'L' + 'ib'; Output := X", u"100", I),
      Ok(u"INCLUDE 'Chain'; Output := Y", u"101", I),
      Ok(u"USES 'Missing'; Output := 'fine'", u"fine", S),
      Ok(u"Z := 'unset'; INCLUDE 'Common'; Output := Z", u"unset", S),
      Err(u"USES Lib", 3, u"Variable not found: LIB"),
      Err(u"USES 1 2 3", 1, u"Invalid filename \"\x7f" u"B1\x7f" u"B2\x7f" u"B3\" in USES statement"),
      Err(u"PROCEDURE HELLO(A); X := 1; USES 'Lib'", 24, u"Duplicate procedure name"),
      Err(u"INCLUDE 'Self'", NestingErrorCode, u"Nesting too deep"),
  });
}

// With no OnGetInclude set, the name is taken as a path and the library is read from disk.
TEST(ScriptConformance, IncludeFromFileWithoutHostEvent) {
  namespace fs = std::filesystem;
  fs::path Dir = fs::temp_directory_path() / "corvina_script_include";
  fs::create_directories(Dir);
  fs::path Lib = Dir / "lib.pas";
  {
    // Binary mode writes the bytes unchanged on every platform. The block closes the stream, so
    // the text is on disk before the script reads it.
    std::ofstream Out(Lib, std::ios::binary);
    // The literal is split because F is a hex digit and would extend the escape \xBF. The file
    // starts with a UTF-8 mark, which must not reach the parser as text.
    Out << "\xEF\xBB\xBF" "FUNCTION GREET(); RESULT := 'h\xC3\xA9llo';";
  }
  TPasCalc Calc;
  TVar Out;
  std::u16string Name = Lib.u16string();
  ASSERT_TRUE(test::RunScript(Calc, u"USES '" + Name + u"'; Output := GREET()", Out)) << U8(Calc.ErrMsg);
  // The accented letter is two bytes in the file and one UTF-16 unit in the script, so getting the
  // same bytes back proves the file was decoded as UTF-8.
  EXPECT_EQ(U8(Out.Value.ToText()), "h\xC3\xA9llo");

  std::u16string Missing = (Dir / "missing.pas").u16string();
  EXPECT_FALSE(test::RunScript(Calc, u"INCLUDE '" + Missing + u"'", Out));
  EXPECT_EQ(Calc.ErrCode, 25);
  // The message holds the name as an encoded text token with its quotes, so the expected text is
  // built with EncodeToken. Code 2 is the system's "file not found" on both Windows and POSIX.
  EXPECT_EQ(U8(Calc.ErrMsg),
            U8(u"Can't open file \"" + EncodeToken(tCON, u"'" + Missing + u"'") + u"\", error code 2"));
  fs::remove_all(Dir);
}

}  // namespace
}  // namespace corvina::script
