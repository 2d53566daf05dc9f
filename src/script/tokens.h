// Tokens and the compiled form: source preparation, the scanner and the
// utilities that read compiled text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvina::script {

// The code character of a token is the character 64 + its ordinal. Codes read
// back from compiled text handed in by a host may lie outside this range.
enum TToken : int32_t {
  tEMPTY, tVR, tCON, tTRUE, tFALSE, tEQU, tOR, tAND, tNOT, tXOR, tCOMMA, tLBL, tNEQ, tGT,
  tLS, tGTE, tLSE, tADD, tSUB, tMUL, tDIV, tPWR, tLBR, tRBR, tLARR, tRARR, tSEMI, tREM,
  tREMB, tREME, tASSIGN, tBEGIN, tEND, tIF, tTHEN, tELSE, tFOR, tTO, tDOWNTO, tDO,
  tWHILE, tREPEAT, tUNTIL, tBREAK, tCONTINUE, tEXIT, tGOTO, tSHL, tSHR, tPROC, tFUNCT,
  tUSES, tINCLUDE, tCASE, tOF, tCOMMA2
};
constexpr int32_t TokenCount = 56;
extern const std::u16string_view TokenStr[TokenCount];

// Every token of compiled text starts with this marker, then its code character.
constexpr char16_t TokenMarker = u'\x7F';

using TTokenSet = uint64_t;
constexpr TTokenSet TokenSet(std::initializer_list<TToken> Codes) {
  TTokenSet S = 0;
  for (TToken C : Codes) S |= TTokenSet(1) << C;
  return S;
}
constexpr bool InTokenSet(TTokenSet S, int32_t Code) {
  return Code >= 0 && Code < 64 && (S >> Code & 1) != 0;
}

// Identifier characters: ASCII letters, digits and the underscore.
constexpr bool IsIdentChar(char16_t C) {
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') ||
         C == u'_';
}

// Removes comments and upper-cases everything outside string literals.
std::u16string Normalize(std::u16string_view S);
// Scans one token of normalized text from the 1-based position P (moved past it).
TToken ScanToken(std::u16string_view S, int32_t& P, std::u16string& Token);
// The compiled form of a source text (Normalize, then ScanToken to the end).
std::u16string ParseText(std::u16string_view S);

// Readers of compiled text; positions are 1-based and point at a marker.
std::u16string EncodeToken(int32_t Code, std::u16string_view Text);
TToken GetToken(std::u16string_view S, int32_t& P, std::u16string& Token);
TToken PeekToken(std::u16string_view S, int32_t P);
TToken SkipToken(std::u16string_view S, int32_t& P, int32_t& Start);
// Compiled text before the first token whose code is in Codes; Stopped gets that
// code (tEMPTY at the end) and P is left after the stopping token.
std::u16string ReadUntil(std::u16string_view S, int32_t& P, TTokenSet Codes, TToken& Stopped);

struct TStatementParts {
  TToken Code = tEMPTY;      // code of the first token after any label
  std::u16string Token;      // its text
  std::u16string Label;      // empty when the statement has none
  bool HasLabel = false;
  std::u16string Rest;       // compiled text after the first token
};
TStatementParts SplitStatement(std::u16string_view T);

// Readable text of compiled text: token texts joined, or each followed by one
// blank and one more blank at the end (the form error lines take).
std::u16string TokensToText(std::u16string_view T, bool WithBlanks);

}  // namespace corvina::script
