// Source preparation, the scanner and the readers of compiled text.
#include <gtest/gtest.h>

#include <vector>

#include "script_test_util.h"

namespace corvina::script {
namespace {

using test::U8;

// Compiled text written readably: "A:X ^::= B:'Ab'" means the tokens (A, X),
// (^, :=), (B, 'Ab'); the code character comes before the first colon.
std::u16string C(std::u16string_view Readable) {
  std::u16string R;
  size_t I = 0;
  while (I < Readable.size()) {
    // Exactly one blank parts two tokens: a second one would give an empty Tok, and Tok[0] needs a
    // character. A literal that holds a blank cannot be written this way.
    size_t J = Readable.find(u' ', I);
    if (J == std::u16string_view::npos) J = Readable.size();
    std::u16string_view Tok = Readable.substr(I, J - I);
    R += TokenMarker;
    R += Tok[0];
    R += Tok.substr(2);
    I = J + 1;
  }
  return R;
}

// Normalizes the source, then calls ScanToken from position 1, the first character, until it
// answers tEMPTY. ScanToken moves P itself, and text behind the first tEMPTY does not show in the
// result.
std::vector<std::pair<TToken, std::string>> Scan(std::u16string_view Source) {
  std::u16string S = Normalize(Source);
  std::vector<std::pair<TToken, std::string>> R;
  int32_t P = 1;
  std::u16string T;
  for (TToken Code; (Code = ScanToken(S, P, T)) != tEMPTY;) R.emplace_back(Code, U8(T));
  return R;
}

using TokVec = std::vector<std::pair<TToken, std::string>>;

TEST(ScriptTokens, CompiledFormOfAStatement) {
  EXPECT_EQ(U8(ParseText(u"x := 'Ab' + 1")), U8(C(u"A:X ^::= B:'Ab' Q:+ B:1")));
  EXPECT_EQ(ParseText(u"begin X:=1 end"), ParseText(u"BEGIN x := 1 END"));
  EXPECT_EQ(U8(ParseText(u"Writeln('Abc')")), U8(C(u"A:WRITELN V:( B:'Abc' W:)")));
}

TEST(ScriptTokens, Comments) {
  // A "}" ends a // comment too; a { comment ends at the line break.
  EXPECT_EQ(U8(Normalize(u"a := 1; // note } b := 2")), "A := 1;  B := 2");
  EXPECT_EQ(U8(Normalize(u"{ unclosed\nb := 2")), "\nB := 2");
  EXPECT_EQ(U8(Normalize(u"x := '{a}//b' }")), "X := '{a}//b' ");
  // An apostrophe in a comment opens no literal; if it did, the y on the next line would keep its
  // lower case.
  EXPECT_EQ(U8(Normalize(u"// it's\ny")), "\nY");
  EXPECT_EQ(U8(Normalize(u"s := 'abc {x} // Yz")), "S := 'abc {x} // Yz");
}

// A doubled quote ends one constant and starts another. Two dots end a number, so 1..10 gives
// three tokens, while 1.2.3 stays one constant. Keywords match whole words: DOIT does not split
// into DO and IT, and IF1 is a name.
TEST(ScriptTokens, ScannerCases) {
  struct { const char16_t* Source; TokVec Want; } Cases[] = {
      {u"'it''s'", {{tCON, "'it'"}, {tCON, "'s'"}}},
      {u"'abc // x { Y", {{tCON, "'abc // x { Y"}}},
      {u"1..10", {{tCON, "1"}, {tCOMMA2, ".."}, {tCON, "10"}}},
      {u"1.5..3", {{tCON, "1.5"}, {tCOMMA2, ".."}, {tCON, "3"}}},
      {u"1.2.3", {{tCON, "1.2.3"}}},
      {u"'a'..'c'", {{tCON, "'a'"}, {tCOMMA2, ".."}, {tCON, "'c'"}}},
      {u"for i := 10 downto 1 do",
       {{tFOR, "FOR"}, {tVR, "I"}, {tASSIGN, ":="}, {tCON, "10"}, {tDOWNTO, "DOWNTO"},
        {tCON, "1"}, {tDO, "DO"}}},
      {u"doit total origin order end_x if1",
       {{tVR, "DOIT"}, {tVR, "TOTAL"}, {tVR, "ORIGIN"}, {tVR, "ORDER"}, {tVR, "END_X"}, {tVR, "IF1"}}},
      {u"a<=b<>c>=d:=e=f",
       {{tVR, "A"}, {tLSE, "<="}, {tVR, "B"}, {tNEQ, "<>"}, {tVR, "C"}, {tGTE, ">="}, {tVR, "D"},
        {tASSIGN, ":="}, {tVR, "E"}, {tEQU, "="}, {tVR, "F"}}},
      {u".5 $FF # x.y", {{tVR, ".5"}, {tVR, "$FF"}, {tVR, "#"}, {tVR, "X.Y"}}},
      {u"1E5 a[1,-2]",
       {{tCON, "1E5"}, {tVR, "A"}, {tLARR, "["}, {tCON, "1"}, {tCOMMA, ","}, {tSUB, "-"},
        {tCON, "2"}, {tRARR, "]"}}},
      {u"shl shr xor not", {{tSHL, "SHL"}, {tSHR, "SHR"}, {tXOR, "XOR"}, {tNOT, "NOT"}}},
      // A lone control character ends the compilation: the rest is lost.
      {u"a := 1; \f b := 2", {{tVR, "A"}, {tASSIGN, ":="}, {tCON, "1"}, {tSEMI, ";"}}},
      {u"\u00e9t\u00e9", {{tVR, "\u00c9T"}, {tVR, "\u00c9"}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(U8(Case.Source));
    EXPECT_EQ(Scan(Case.Source), Case.Want);
  }
}

TEST(ScriptTokens, GetTokenOverCompiledText) {
  // The string has 8 characters: marker, A and X at 1 to 3, marker, ^, : and = at 4 to 7, and a
  // lone marker at 8. The positions expected below follow from this.
  std::u16string S = C(u"A:X ^::=") + TokenMarker;
  int32_t P = 1;
  std::u16string T;
  EXPECT_EQ(GetToken(S, P, T), tVR);
  EXPECT_EQ(U8(T), "X");
  EXPECT_EQ(P, 4);
  EXPECT_EQ(PeekToken(S, P), tASSIGN);
  int32_t Start;
  EXPECT_EQ(SkipToken(S, P, Start), tASSIGN);
  EXPECT_EQ(Start, 4);
  // A marker with nothing after it is no token, and the position stays.
  EXPECT_EQ(GetToken(S, P, T), tEMPTY);
  EXPECT_EQ(P, 8);
  // Position 2 holds the code character A, not a marker, so no token is read and Q does not move.
  int32_t Q = 2;
  EXPECT_EQ(GetToken(S, Q, T), tEMPTY);
  EXPECT_EQ(Q, 2);
}

// ReadStatement returns the tokens before a stop token that lies outside the open blocks, and
// moves P past that stop token without returning it. At the end of the text the result is empty
// and no error is set.
TEST(ScriptTokens, ReadStatementKeepsBlocksTogether) {
  TPasCalc Calc;
  std::u16string S = ParseText(u"BEGIN a; b END; c");
  int32_t P = 1;
  EXPECT_EQ(U8(Calc.ReadStatement(S, P, TokenSet({tSEMI}))), U8(ParseText(u"BEGIN a; b END")));
  EXPECT_EQ(U8(Calc.ReadStatement(S, P, TokenSet({tSEMI}))), U8(ParseText(u"c")));
  EXPECT_EQ(Calc.ReadStatement(S, P, TokenSet({tSEMI})), u"");
  EXPECT_EQ(Calc.ErrCode, 0);

  // Leading semicolons are passed over, not returned as empty statements. The condition after
  // UNTIL still belongs to the statement.
  S = ParseText(u";; REPEAT a; b UNTIL x; c");
  P = 1;
  EXPECT_EQ(U8(Calc.ReadStatement(S, P, TokenSet({tSEMI}))), U8(ParseText(u"REPEAT a; b UNTIL x")));
  EXPECT_EQ(U8(Calc.ReadStatement(S, P, TokenSet({tSEMI}))), U8(ParseText(u"c")));

  S = ParseText(u"IF a THEN b ELSE c");
  P = 1;
  int32_t Q = 1;
  TToken Stopped;
  // ReadUntil leaves Q behind THEN, so the next read begins at b and consumes ELSE as its stop
  // token.
  ReadUntil(S, Q, TokenSet({tTHEN}), Stopped);
  EXPECT_EQ(Stopped, tTHEN);
  EXPECT_EQ(U8(Calc.ReadStatement(S, Q, TokenSet({tSEMI, tELSE}))), U8(ParseText(u"b")));
  EXPECT_EQ(U8(S.substr(static_cast<size_t>(Q - 1))), U8(ParseText(u"c")));
}

// After the unmatched END the semicolon no longer ends the statement, so a END; b comes back
// whole.
TEST(ScriptTokens, ReadStatementReportsUnbalancedBlocks) {
  struct { const char16_t* Source; int32_t Code; const char* Msg; } Cases[] = {
      {u"BEGIN a", 10, "END expected"},
      {u"a END; b", 11, "Too many END"},
      {u"REPEAT a", 16, "UNTIL expected"},
      {u"a UNTIL b", 17, "Too many UNTIL"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(U8(Case.Source));
    TPasCalc Calc;
    std::u16string S = ParseText(Case.Source);
    int32_t P = 1;
    // The statement read so far is still returned.
    EXPECT_EQ(Calc.ReadStatement(S, P, TokenSet({tSEMI})), S);
    EXPECT_EQ(Calc.ErrCode, Case.Code);
    EXPECT_EQ(U8(Calc.ErrMsg), Case.Msg);
    EXPECT_EQ(U8(Calc.ErrLine), U8(TokensToText(S, true)));
  }
}

// A label is stored without its colon. Code and Token describe the first token after the label,
// and Rest is the compiled text behind that token.
TEST(ScriptTokens, SplitStatement) {
  TStatementParts P = SplitStatement(ParseText(u"L1: x := 1"));
  EXPECT_TRUE(P.HasLabel);
  EXPECT_EQ(U8(P.Label), "L1");
  EXPECT_EQ(P.Code, tVR);
  EXPECT_EQ(U8(P.Token), "X");
  EXPECT_EQ(U8(P.Rest), U8(ParseText(u":= 1")));

  P = SplitStatement(ParseText(u"10: goto 10"));
  EXPECT_EQ(U8(P.Label), "10");
  EXPECT_EQ(P.Code, tGOTO);
  EXPECT_EQ(U8(P.Rest), U8(ParseText(u"10")));

  P = SplitStatement(ParseText(u"L1:"));
  EXPECT_TRUE(P.HasLabel);
  EXPECT_EQ(P.Code, tEMPTY);
  EXPECT_EQ(P.Rest, u"");

  P = SplitStatement(ParseText(u"while x do y"));
  EXPECT_FALSE(P.HasLabel);
  EXPECT_EQ(P.Code, tWHILE);
  EXPECT_EQ(U8(P.Rest), U8(ParseText(u"x do y")));
}

// With true, a blank follows each token and one more ends the text: X := 1 ends in two blanks and
// empty input gives one. With false the tokens are joined without blanks.
TEST(ScriptTokens, TokensToText) {
  EXPECT_EQ(U8(TokensToText(ParseText(u"X := 1"), true)), "X := 1  ");
  EXPECT_EQ(U8(TokensToText(u"", true)), " ");
  EXPECT_EQ(U8(TokensToText(ParseText(u"x[2]"), false)), "X[2]");
  EXPECT_EQ(U8(TokensToText(ParseText(u"x + 1"), false)), "X+1");
  EXPECT_EQ(U8(TokensToText(ParseText(u"s := 'a b'"), true)), "S := 'a b'  ");
}

}  // namespace
}  // namespace corvina::script
