// Tokens and the compiled form: Normalize, the scanner, and the readers of
// compiled text (as strings for hosts, as decoded token spans inside).
#include <algorithm>

#include "script/engine.h"

namespace corvina::script {

// Turns script text into a flat string of tokens and reads that string back. Text goes through
// Normalize, is cut by ScanAt against this table, and ParseText writes each token as a marker, a
// character holding 64 plus the code, and the token's text. The string readers walk this form by
// 1-based positions, while DecodeTokens turns it into records that the span readers index from 0.
// A text's row is its token code, so the rows must keep the order of TToken: TRUE in row 3 is
// written with character 67.
const std::u16string_view TokenStr[TokenCount] = {
    u"",      u"",         u"",     u"TRUE",  u"FALSE",  u"=",      u"OR",     u"AND",
    u"NOT",   u"XOR",      u",",    u":",     u"<>",     u">",      u"<",      u">=",
    u"<=",    u"+",        u"-",    u"*",     u"/",      u"^",      u"(",      u")",
    u"[",     u"]",        u";",    u"//",    u"{",      u"}",      u":=",     u"BEGIN",
    u"END",   u"IF",       u"THEN", u"ELSE",  u"FOR",    u"TO",     u"DOWNTO", u"DO",
    u"WHILE", u"REPEAT",   u"UNTIL", u"BREAK", u"CONTINUE", u"EXIT", u"GOTO",  u"SHL",
    u"SHR",   u"PROCEDURE", u"FUNCTION", u"USES", u"INCLUDE", u"CASE", u"OF",  u".."};

namespace {

bool IsScanBlank(char16_t C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' '; }

bool IsAllIdent(std::u16string_view S) {
  return std::all_of(S.begin(), S.end(), [](char16_t C) { return IsIdentChar(C); });
}

}  // namespace

std::u16string Normalize(std::u16string_view S) {
  // U is read with the indexes of S, so upper-casing has to keep one character for each character.
  std::u16string U = UpperCaseText(S);
  std::u16string Out;
  Out.reserve(S.size());
  bool InString = false, InComment = false;
  for (size_t I = 0; I < S.size(); ++I) {
    // Quotes inside a comment do not count, so {don't} opens no string. A doubled quote closes the
    // string and opens it again at once.
    if (!InComment && U[I] == u'\'') InString = !InString;
    if (!InString) {
      if (U[I] == u'/' && I + 1 < S.size() && U[I + 1] == u'/') {
        InComment = true;
      } else if (U[I] == u'{') {
        InComment = true;
      } else if (U[I] == u'}') {
        InComment = false;
        // The flag is already off here, so without this the closing brace would be copied to the
        // output.
        continue;
      } else if (U[I] == u'\n' || U[I] == u'\r') {
        // Cleared before the copy below, so the line break itself is kept and still separates the
        // tokens around it.
        InComment = false;
      }
    }
    if (!InComment) Out += InString ? S[I] : U[I];
  }
  return Out;
}

// P is 0-based here; the public form converts.
static TToken ScanAt(std::u16string_view S, size_t& P, std::u16string_view& Token) {
  Token = {};
  const size_t L = S.size();
  while (P < L && IsScanBlank(S[P])) ++P;
  if (P >= L) return tEMPTY;

  TToken Code = tEMPTY;
  for (int32_t Ord = tTRUE; Ord < TokenCount; ++Ord) {
    std::u16string_view T = TokenStr[Ord];
    // The longest match wins: at ":=" the row of ":" matches first and the later, longer row
    // replaces it.
    if (T.size() <= Token.size() || S.substr(P, T.size()) != T) continue;
    // A word counts only when it ends there: in ORDER the row OR is refused because D follows, and
    // the whole becomes a name.
    if (IsAllIdent(T) && P + T.size() < L && IsIdentChar(S[P + T.size()])) continue;
    Token = S.substr(P, T.size());
    Code = static_cast<TToken>(Ord);
  }
  if (Code != tEMPTY) {
    P += Token.size();
    return Code;
  }

  const size_t Start = P;
  if (S[P] == u'\'') {
    size_t Q = S.find(u'\'', P + 1);
    // A string without a closing quote runs to the end of the text. The quotes stay in the token,
    // and the first one marks it as a constant below.
    size_t Stop = Q == std::u16string_view::npos ? L : Q + 1;
    Token = TrimBlanks(S.substr(Start, Stop - Start));
    P = Stop;
  } else {
    // The first character is taken whatever it is, so an unknown character cannot hold the scan in
    // place.
    ++P;
    while (P < L && (IsIdentChar(S[P]) || S[P] == u'.')) ++P;
    std::u16string_view Raw = S.substr(Start, P - Start);
    Token = TrimBlanks(Raw);
    size_t Cut;
    // Dots belong to the run, so 1..5 is first read whole. It is cut to 1 and P goes back to the
    // dots, which the next scan returns as the range token.
    if (!Token.empty() && Token[0] >= u'0' && Token[0] <= u'9' &&
        (Cut = Token.find(u"..")) != std::u16string_view::npos) {
      // Counts what trimming took off the front, so that P is again a position in S. This needs
      // Token to be a view into Raw.
      size_t Lead = static_cast<size_t>(Token.data() - Raw.data());
      Token = TrimBlanks(Token.substr(0, Cut));
      P = Start + Lead + Cut;
    }
  }
  if (Token.empty()) return tEMPTY;
  if ((Token[0] >= u'0' && Token[0] <= u'9') || Token[0] == u'\'') return tCON;
  return tVR;
}

// Expects normalized text: the table is in upper case, so a lower-case keyword would come back as
// a name. A position below 1 is read as 1.
TToken ScanToken(std::u16string_view S, int32_t& P, std::u16string& Token) {
  size_t Q = P < 1 ? 0 : static_cast<size_t>(P - 1);
  std::u16string_view T;
  TToken Code = ScanAt(S, Q, T);
  Token.assign(T);
  P = static_cast<int32_t>(Q + 1);
  return Code;
}

std::u16string ParseText(std::u16string_view S) {
  std::u16string N = Normalize(S);
  std::u16string Out;
  Out.reserve(N.size() + N.size() / 2);
  size_t P = 0;
  std::u16string_view Token;
  for (;;) {
    TToken Code = ScanAt(N, P, Token);
    if (Code == tEMPTY) break;
    Out += TokenMarker;
    Out += static_cast<char16_t>(64 + Code);
    Out += Token;
  }
  return Out;
}

std::u16string EncodeToken(int32_t Code, std::u16string_view Text) {
  std::u16string R;
  R.reserve(Text.size() + 2);
  R += TokenMarker;
  R += static_cast<char16_t>(64 + Code);
  R += Text;
  return R;
}

// Returns tEMPTY and leaves P alone when P is out of range or not at a marker; ReadUntil
// recognizes the end by that unmoved P.
TToken GetToken(std::u16string_view S, int32_t& P, std::u16string& Token) {
  Token.clear();
  if (P < 1 || S.size() < static_cast<size_t>(P) + 1 || S[static_cast<size_t>(P - 1)] != TokenMarker)
    return tEMPTY;
  // With P 1-based, the marker is at index P - 1, the code at P and the text from P + 1.
  size_t TextStart = static_cast<size_t>(P) + 1;
  size_t Next = S.find(TokenMarker, TextStart);
  if (Next == std::u16string_view::npos) Next = S.size();
  TToken Code = static_cast<TToken>(static_cast<int32_t>(S[static_cast<size_t>(P)]) - 64);
  Token.assign(S.substr(TextStart, Next - TextStart));
  P = static_cast<int32_t>(Next + 1);
  return Code;
}

TToken PeekToken(std::u16string_view S, int32_t P) {
  std::u16string Token;
  return GetToken(S, P, Token);
}

TToken SkipToken(std::u16string_view S, int32_t& P, int32_t& Start) {
  Start = P;
  std::u16string Token;
  return GetToken(S, P, Token);
}

// The result leaves out the stopping token, but P moves past it. Stopped is tEMPTY when none of
// the codes was found.
std::u16string ReadUntil(std::u16string_view S, int32_t& P, TTokenSet Codes, TToken& Stopped) {
  const int32_t Start = P;
  for (;;) {
    int32_t At;
    TToken Code = SkipToken(S, P, At);
    if (Code == tEMPTY || InTokenSet(Codes, Code)) {
      Stopped = Code;
      // A start of 0 wraps to a huge value here and gives an empty result.
      size_t From = static_cast<size_t>(Start - 1);
      if (From > S.size()) return {};
      // At the end GetToken does not move: the text then runs to the end.
      if (At == P) return std::u16string(S.substr(From));
      return std::u16string(S.substr(From, static_cast<size_t>(At - Start)));
    }
  }
}

// The first token is taken as the operator until a colon follows; then it becomes the label and
// the next token takes its place. L1: X := 2 gives label L1, token X and a rest starting at the
// assignment sign.
TStatementParts SplitStatement(std::u16string_view T) {
  TStatementParts R;
  int32_t P = 1;
  R.Code = GetToken(T, P, R.Token);
  if (PeekToken(T, P) == tLBL) {
    R.HasLabel = true;
    R.Label = R.Token;
    std::u16string Colon;
    GetToken(T, P, Colon);
    R.Code = GetToken(T, P, R.Token);
  }
  if (static_cast<size_t>(P - 1) <= T.size()) R.Rest.assign(T.substr(static_cast<size_t>(P - 1)));
  return R;
}

// The blank is also added for the final empty read, so with blanks a single token A gives A and
// two blanks.
std::u16string TokensToText(std::u16string_view T, bool WithBlanks) {
  std::u16string R;
  int32_t P = 1;
  std::u16string Token;
  for (;;) {
    TToken Code = GetToken(T, P, Token);
    R += Token;
    if (WithBlanks) R += u' ';
    if (Code == tEMPTY) return R;
  }
}

// ---- decoded form ----

std::shared_ptr<TTokenList> DecodeTokens(std::u16string Compiled) {
  auto L = std::make_shared<TTokenList>();
  // The text is moved in before any view is taken: the tokens point into Store, which must stay
  // unchanged as long as they are used.
  L->Store = std::move(Compiled);
  const std::u16string& S = L->Store;
  const size_t N = S.size();
  size_t P = 0;
  while (P + 1 < N && S[P] == TokenMarker) {
    // The search starts after the code character, so that one is never taken for a marker.
    size_t Next = S.find(TokenMarker, P + 2);
    if (Next == std::u16string::npos) Next = N;
    L->Toks.push_back({static_cast<int32_t>(S[P + 1]) - 64,
                       std::u16string_view(S).substr(P + 2, Next - P - 2), P});
    P = Next;
  }
  L->End = P;
  return L;
}

std::u16string EncodeSpan(TSpan S) {
  std::u16string R;
  for (const TTok* T = S.B; T != S.E; ++T) {
    R += TokenMarker;
    R += static_cast<char16_t>(64 + T->Code);
    R += T->Text;
  }
  return R;
}

std::u16string SpanToText(TSpan S, bool WithBlanks) {
  std::u16string R;
  for (const TTok* T = S.B; T != S.E; ++T) {
    R += T->Text;
    if (WithBlanks) R += u' ';
    if (T->Code == tEMPTY) return R;
  }
  // Matches the blank that TokensToText adds at its final empty read.
  if (WithBlanks) R += u' ';
  return R;
}

TSpan SpanReadUntil(TSpan S, size_t& I, TTokenSet Codes, int32_t& Stopped) {
  const size_t Start = I;
  for (;;) {
    if (I >= S.Size()) {
      Stopped = tEMPTY;
      return S.Sub(Start, I);
    }
    int32_t Code = S[I++].Code;
    if (Code == tEMPTY || InTokenSet(Codes, Code)) {
      Stopped = Code;
      return S.Sub(Start, I - 1);
    }
  }
}

// Commas inside round brackets do not split: F(1,2),3 gives F(1,2) and 3. Two commas in a row give
// an empty part between them.
std::vector<TSpan> SplitArguments(TSpan S) {
  std::vector<TSpan> Parts;
  if (S.Empty()) return Parts;
  int32_t Depth = 0;
  size_t From = 0;
  for (size_t I = 0; I < S.Size(); ++I) {
    int32_t Code = S[I].Code;
    if (Code == tLBR) ++Depth;
    else if (Code == tRBR) --Depth;
    else if (Code == tCOMMA && Depth == 0) {
      Parts.push_back(S.Sub(From, I));
      From = I + 1;
    }
  }
  // One text per line in the original model: a trailing line break adds no line.
  if (From < S.Size()) Parts.push_back(S.Sub(From, S.Size()));
  return Parts;
}

TSplit SpanSplitStatement(TSpan T) {
  TSplit R;
  size_t I = 0;
  auto Get = [&](int32_t& Code, std::u16string_view& Text) {
    Text = I < T.Size() ? T[I].Text : std::u16string_view();
    Code = NextCode(T, I);
  };
  Get(R.Code, R.Text);
  if (PeekCode(T, I) == tLBL) {
    R.HasLabel = true;
    R.Label = R.Text;
    ++I;
    R.First = I;
    Get(R.Code, R.Text);
  }
  // The rest begins after the operator, and the limit keeps its start within the span.
  R.Rest = T.From(std::min(I, T.Size()));
  return R;
}

TSpan TEngine::ReadStatement(TPasCalc& C, TSpan S, size_t& I, TTokenSet Stops) {
  bool Started = false;
  size_t First = I, Last = I;
  int32_t Block = 0, Repeat = 0;
  while (I < S.Size()) {
    int32_t Code = S[I++].Code;
    // Leading semicolons are skipped, so ;;X yields X and an empty statement does not end ExecList
    // early.
    if (Code == tSEMI && !Started) continue;
    if (Code == tEMPTY) break;
    if (InTokenSet(Stops, Code) && Block == 0 && Repeat == 0) break;
    // CASE is counted with BEGIN because it is closed by END too.
    if (Code == tBEGIN || Code == tCASE) ++Block;
    else if (Code == tEND) --Block;
    else if (Code == tREPEAT) ++Repeat;
    else if (Code == tUNTIL) --Repeat;
    if (!Started) {
      Started = true;
      First = I - 1;
    }
    Last = I;
  }
  TSpan R = Started ? S.Sub(First, Last) : S.Sub(I, I);
  if (Block > 0) SetError(C, u"END expected", R, 10);
  if (Block < 0) SetError(C, u"Too many END", R, 11);
  if (Repeat > 0) SetError(C, u"UNTIL expected", R, 16);
  if (Repeat < 0) SetError(C, u"Too many UNTIL", R, 17);
  return R;
}

std::u16string TPasCalc::ReadStatement(const std::u16string& S, int32_t& P, TTokenSet Stops) {
  size_t From = P < 1 ? 0 : static_cast<size_t>(P - 1);
  if (From > S.size()) return {};
  auto L = DecodeTokens(S.substr(From));
  size_t I = 0;
  TSpan R = TEngine::ReadStatement(*this, L->All(), I, Stops);
  // Positions in the decoded list are relative to From. With P = 5 and the next token at 6, the
  // new P is 4 + 6 + 1 = 11; when no token is left, End takes its place.
  size_t Rel = I < L->Toks.size() ? L->Toks[I].Pos : L->End;
  P = static_cast<int32_t>(From + Rel + 1);
  return EncodeSpan(R);
}

}  // namespace corvina::script
