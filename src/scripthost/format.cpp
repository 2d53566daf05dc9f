// Number reading and formatting for the script function library.
//
// Floating values are formatted from the shortest digit string that reads back as the same
// double (the digits the interpreter itself shows), rounded half away from zero at the wanted
// position: 2.25 with one decimal gives 2.3 and 0.15 gives 0.2, as a reader of the value expects,
// rather than the 2.2 and 0.1 that rounding the exact binary value would give. Decimal and
// thousands separators are the full stop and the comma, as everywhere else in the interpreter,
// so that formatted numbers read back as numbers.
#include "scripthost/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "script/pascalc.h"

namespace corvina::scripthost {

using script::TValue;

namespace {

constexpr char16_t DecimalSeparator = u'.';
constexpr char16_t ThousandSeparator = u',';

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
bool IsAsciiLetter(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }

std::u16string Ascii(std::string_view S) { return std::u16string(S.begin(), S.end()); }

// A decimal value 0.D x 10^P; D has no leading or trailing zeros and is empty for zero.
struct TDigits {
  bool Negative = false;
  std::string D;
  int P = 0;
};

TDigits ShortestDigits(double V) {
  TDigits X;
  X.Negative = std::signbit(V);
  V = std::fabs(V);
  if (V == 0) return X;
  char Buf[40];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::scientific);
  std::string_view T(Buf, static_cast<size_t>(Res.ptr - Buf));
  size_t E = T.find('e');
  for (size_t I = 0; I < E; ++I)
    if (T[I] != '.') X.D += T[I];
  int Exp = 0;
  std::string_view ExpText = T.substr(E + 1);
  if (!ExpText.empty() && ExpText[0] == '+') ExpText.remove_prefix(1);
  std::from_chars(ExpText.data(), ExpText.data() + ExpText.size(), Exp);
  X.P = Exp + 1;
  while (!X.D.empty() && X.D.back() == '0') X.D.pop_back();
  return X;
}

// Keeps N digits of X.D, rounding half away from zero.
void RoundDigits(TDigits& X, int N) {
  if (N < 0) {
    X.D.clear();
    return;
  }
  if (static_cast<int>(X.D.size()) <= N) return;
  bool Up = X.D[static_cast<size_t>(N)] >= '5';
  X.D.resize(static_cast<size_t>(N));
  if (Up) {
    int I = N - 1;
    while (I >= 0 && X.D[static_cast<size_t>(I)] == '9') X.D[static_cast<size_t>(I--)] = '0';
    if (I < 0) {
      X.D.insert(X.D.begin(), '1');
      ++X.P;
    } else {
      ++X.D[static_cast<size_t>(I)];
    }
  }
  while (!X.D.empty() && X.D.back() == '0') X.D.pop_back();
}

char DigitAt(const TDigits& X, long long I) {
  return (I >= 0 && I < static_cast<long long>(X.D.size())) ? X.D[static_cast<size_t>(I)] : '0';
}

std::string GroupThousands(const std::string& IntPart) {
  std::string R;
  for (size_t I = 0; I < IntPart.size(); ++I) {
    if (I != 0 && (IntPart.size() - I) % 3 == 0) R += static_cast<char>(ThousandSeparator);
    R += IntPart[I];
  }
  return R;
}

// A zero result carries no sign: -0.04 with one decimal is 0.0.
std::string Sign(const TDigits& X) { return X.Negative && !X.D.empty() ? "-" : ""; }

std::string FixedText(double V, int Decimals, bool Thousands) {
  TDigits X = ShortestDigits(V);
  RoundDigits(X, X.P + Decimals);
  std::string Int;
  if (X.P > 0)
    for (int I = 0; I < X.P; ++I) Int += DigitAt(X, I);
  else
    Int = "0";
  std::string R = Sign(X) + (Thousands ? GroupThousands(Int) : Int);
  if (Decimals > 0) {
    R += static_cast<char>(DecimalSeparator);
    for (int K = 0; K < Decimals; ++K) R += DigitAt(X, static_cast<long long>(X.P) + K);
  }
  return R;
}

std::string ExponentText(int Exp, bool Padded) {
  std::string Digits = std::to_string(Exp < 0 ? -static_cast<long long>(Exp) : Exp);
  if (!Padded) return (Exp < 0 ? "-" : "") + Digits;
  while (Digits.size() < 3) Digits.insert(Digits.begin(), '0');
  return (Exp < 0 ? "-" : "+") + Digits;
}

// d.ddddE+ddd with Precision significant digits.
std::string ScientificText(double V, int Precision) {
  TDigits X = ShortestDigits(V);
  RoundDigits(X, Precision);
  int Exp = X.D.empty() ? 0 : X.P - 1;
  std::string R = Sign(X);
  R += DigitAt(X, 0);
  if (Precision > 1) {
    R += static_cast<char>(DecimalSeparator);
    for (int I = 1; I < Precision; ++I) R += DigitAt(X, I);
  }
  return R + "E" + ExponentText(Exp, true);
}

// At most Precision significant digits without trailing zeros; scientific notation (as the
// interpreter writes it: 1E20, 1.5E-6) below 0.00001 and beyond Precision integer digits.
std::string GeneralText(double V, int Precision) {
  TDigits X = ShortestDigits(V);
  RoundDigits(X, Precision);
  if (X.D.empty()) return "0";
  std::string R = Sign(X);
  if (X.P >= -4 && X.P <= Precision) {
    if (X.P > 0) {
      for (int I = 0; I < X.P; ++I) R += DigitAt(X, I);
    } else {
      R += '0';
    }
    if (static_cast<int>(X.D.size()) > X.P) {
      R += static_cast<char>(DecimalSeparator);
      for (long long I = X.P; I < static_cast<long long>(X.D.size()); ++I) R += DigitAt(X, I);
    }
    return R;
  }
  R += X.D[0];
  if (X.D.size() > 1) R += static_cast<char>(DecimalSeparator) + X.D.substr(1);
  return R + "E" + ExponentText(X.P - 1, false);
}

struct TSpec {
  bool Left = false;
  int32_t Width = -1;
  int32_t Precision = -1;
  char16_t Type = 0;
};

bool ReadNumber(std::u16string_view P, size_t& I, int32_t& N) {
  int64_t V = 0;
  size_t Start = I;
  while (I < P.size() && IsDigit(P[I])) {
    V = V * 10 + (P[I] - u'0');
    if (V > std::numeric_limits<int32_t>::max()) return false;
    ++I;
  }
  N = I > Start ? static_cast<int32_t>(V) : 0;
  return true;
}

// Splits a placeholder text into the literal text before its conversion part and the
// conversion part itself (absent when the text is only literals and doubled percent signs).
// False when the text is malformed: an asterisk, an argument index, a stray character.
bool ParsePlaceholder(std::u16string_view P, std::u16string& Literal, std::optional<TSpec>& Conv) {
  size_t I = 0;
  while (I < P.size()) {
    if (P[I] != u'%') {
      Literal += P[I++];
      continue;
    }
    if (I + 1 < P.size() && P[I + 1] == u'%') {
      Literal += u'%';
      I += 2;
      continue;
    }
    TSpec S;
    ++I;
    if (I < P.size() && P[I] == u'-') {
      S.Left = true;
      ++I;
    }
    if (I < P.size() && IsDigit(P[I]) && !ReadNumber(P, I, S.Width)) return false;
    if (I < P.size() && P[I] == u'.') {
      ++I;
      if (!ReadNumber(P, I, S.Precision)) return false;
    }
    // The type letter is the placeholder's only letter, so it must end the text.
    if (I + 1 != P.size() || !IsAsciiLetter(P[I])) return false;
    S.Type = P[I];
    Conv = S;
    return true;
  }
  return true;
}

// The argument as a 64-bit integer, a number truncated toward zero.
bool ToTruncatedInt64(const TValue& V, int64_t& R) {
  if (V.Kind() == script::vkInteger) {
    R = V.AsInteger();
    return true;
  }
  if (V.Kind() == script::vkInt64) {
    R = V.AsInt64();
    return true;
  }
  double F;
  if (!V.ToFloat(F) || !std::isfinite(F)) return false;
  F = std::trunc(F);
  if (F < -9223372036854775808.0 || F >= 9223372036854775808.0) return false;
  R = static_cast<int64_t>(F);
  return true;
}

std::string IntegerText(int64_t V, bool Hex, int32_t Precision) {
  uint64_t Magnitude = Hex || V >= 0 ? static_cast<uint64_t>(V) : 0 - static_cast<uint64_t>(V);
  char Buf[24];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, Magnitude, Hex ? 16 : 10);
  std::string Digits(Buf, Res.ptr);
  if (Hex)
    for (char& C : Digits) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  if (static_cast<int32_t>(Digits.size()) < Precision)
    Digits.insert(0, static_cast<size_t>(Precision) - Digits.size(), '0');
  return (!Hex && V < 0 ? "-" : "") + Digits;
}

std::optional<std::string> NumberText(const TSpec& S, const TValue& Arg) {
  if (S.Type == u'd' || S.Type == u'x') {
    int64_t I;
    if (!ToTruncatedInt64(Arg, I)) return std::nullopt;
    return IntegerText(I, S.Type == u'x', S.Precision);
  }
  double F;
  if (!Arg.ToFloat(F)) return std::nullopt;
  if (std::isnan(F)) return std::string("NAN");
  if (std::isinf(F)) return std::string(F < 0 ? "-INF" : "INF");
  // Beyond 18 significant digits a double has nothing more to show.
  auto Significant = [&](int32_t Default) { return S.Precision < 0 ? Default : std::clamp(S.Precision, 1, 18); };
  switch (S.Type) {
    case u'e': return ScientificText(F, Significant(15));
    case u'f': return FixedText(F, S.Precision < 0 ? 2 : S.Precision, false);
    case u'g': return GeneralText(F, Significant(15));
    case u'n': return FixedText(F, S.Precision < 0 ? 2 : S.Precision, true);
  }
  return std::nullopt;
}

std::u16string Pad(std::u16string T, const TSpec& S) {
  if (S.Width > 0 && T.size() < static_cast<size_t>(S.Width)) {
    std::u16string Blanks(static_cast<size_t>(S.Width) - T.size(), u' ');
    T = S.Left ? T + Blanks : Blanks + T;
  }
  return T;
}

}  // namespace

bool ParseDecimalText(std::u16string_view S, double& R) {
  S = script::TrimBlanks(S);
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) Negative = S[I++] == u'-';
  if (I == S.size()) return false;
  std::string Int, Frac, Exp;
  while (I < S.size() && IsDigit(S[I])) Int += static_cast<char>(S[I++]);
  if (I < S.size() && S[I] == u'.') {
    ++I;
    while (I < S.size() && IsDigit(S[I])) Frac += static_cast<char>(S[I++]);
  }
  bool ExpNegative = false;
  if (I < S.size() && (S[I] == u'e' || S[I] == u'E')) {
    ++I;
    if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) ExpNegative = S[I++] == u'-';
    while (I < S.size() && IsDigit(S[I])) Exp += static_cast<char>(S[I++]);
    if (Exp.empty()) return false;
  }
  if (I != S.size()) return false;
  std::string A = (Int.empty() ? "0" : Int) + "." + (Frac.empty() ? "0" : Frac);
  if (!Exp.empty()) A += std::string("e") + (ExpNegative ? "-" : "") + Exp;
  double V = 0;
  auto Res = std::from_chars(A.data(), A.data() + A.size(), V);
  if (Res.ec == std::errc::result_out_of_range) {
    // Too large fails; too small is zero. The magnitude is the position of the first significant
    // digit relative to the full stop plus the exponent (saturated: it only needs a sign).
    std::string Digits = Int + Frac;
    size_t Lead = Digits.find_first_not_of('0');
    long long Magnitude = static_cast<long long>(Int.size()) - static_cast<long long>(Lead);
    long long E = 0;
    for (char C : Exp) E = std::min<long long>(E * 10 + (C - '0'), 1000000000LL);
    Magnitude += ExpNegative ? -E : E;
    if (Magnitude > 0) return false;
    V = 0;
  } else if (Res.ec != std::errc() || Res.ptr != A.data() + A.size()) {
    return false;
  }
  R = Negative ? -V : V;
  return true;
}

std::u16string FormatErrorMessage(std::u16string_view APlaceholder) {
  return u"Format '" + std::u16string(APlaceholder) + u"' invalid or incompatible with argument";
}

std::optional<std::u16string> FormatPlaceholder(std::u16string_view APlaceholder, const TValue& AArg,
                                                size_t AMaxLength) {
  char16_t Letter = APlaceholder.empty() ? 0 : APlaceholder.back();
  if (std::u16string_view(u"dxefgns").find(Letter) == std::u16string_view::npos) return std::u16string();
  std::u16string Literal;
  std::optional<TSpec> Conv;
  if (!ParsePlaceholder(APlaceholder, Literal, Conv)) {
    if (Letter == u's') throw script::EScriptError(FormatErrorMessage(APlaceholder));
    return std::nullopt;
  }
  if (!Conv) return Literal;
  // A width pads to its length, and the digits of d, x, f and n fill theirs: each is refused
  // before it is built when it alone goes beyond the limit. (An s precision only cuts.)
  const auto Beyond = [&](int32_t N) { return AMaxLength != 0 && N > 0 && static_cast<size_t>(N) > AMaxLength; };
  if (Beyond(Conv->Width) || (Conv->Type != u's' && Beyond(Conv->Precision))) throw script::EStringLimit();
  if (Conv->Type == u's') {
    std::u16string T = AArg.ToText();
    if (Conv->Precision >= 0 && T.size() > static_cast<size_t>(Conv->Precision))
      T.resize(static_cast<size_t>(Conv->Precision));
    return Literal + Pad(std::move(T), *Conv);
  }
  auto Number = NumberText(*Conv, AArg);
  if (!Number) return std::nullopt;
  return Literal + Pad(Ascii(*Number), *Conv);
}

std::u16string FormatText(std::u16string_view AFormat, const std::vector<TValue>& AArgs, size_t AMaxLength) {
  std::u16string Out, Placeholder;
  bool Open = false;
  size_t Counter = 0;
  for (char16_t C : AFormat) {
    if (!Open) {
      if (C == u'%') {
        Open = true;
        Placeholder.assign(1, u'%');
      } else {
        Out += C;
      }
      continue;
    }
    Placeholder += C;
    if (!IsAsciiLetter(C)) continue;
    ++Counter;
    if (Counter <= AArgs.size()) {
      auto T = FormatPlaceholder(Placeholder, AArgs[Counter - 1], AMaxLength);
      if (T) Out += *T;
      if (AMaxLength != 0 && Out.size() > AMaxLength) throw script::EStringLimit();
    }
    Open = false;
    Placeholder.clear();
  }
  if (Open) Out += Placeholder;
  return Out;
}

namespace {

std::u16string Number(uint32_t V, size_t MinDigits) {
  std::u16string T = script::IntToText(V);
  while (T.size() < MinDigits) T.insert(T.begin(), u'0');
  return T;
}

// Length of the run of Letter after the first "%" + Letter, 0 when there is none.
size_t TokenLength(const std::u16string& S, char16_t Letter) {
  size_t P = S.find(std::u16string{u'%', Letter});
  if (P == std::u16string::npos) return 0;
  size_t N = 0;
  for (size_t I = P + 1; I < S.size() && S[I] == Letter; ++I) ++N;
  return N;
}

void ReplaceAll(std::u16string& S, const std::u16string& Token, const std::u16string& By) {
  std::u16string R;
  size_t P = 0;
  for (size_t F; (F = S.find(Token, P)) != std::u16string::npos; P = F + Token.size()) {
    R.append(S, P, F - P);
    R += By;
  }
  R.append(S, P, std::u16string::npos);
  S = std::move(R);
}

std::u16string Token(char16_t Letter, size_t Length) {
  std::u16string T(Length + 1, Letter);
  T[0] = u'%';
  return T;
}

// Milliseconds / ADivisor rounded up when the fractional part of the quotient, held as a double,
// exceeds 0.4. A double's fraction exceeds the real 0.4 exactly when it is at least the double
// nearest 0.4 (which lies just above it), so 40 ms rounds up while 140 ms, whose quotient 1.4 lies
// just below, rounds down.
uint32_t RoundFraction(uint32_t AMilliseconds, double ADivisor) {
  // The x87 unit of 32-bit builds keeps the quotient in extended precision, where 0.4 lies below
  // the double 0.4; storing it makes it the double the rule is about.
  volatile double Stored = AMilliseconds / ADivisor;
  double Q = Stored;
  double Whole = std::trunc(Q);
  return static_cast<uint32_t>(Whole) + (Q - Whole >= 0.4 ? 1 : 0);
}

}  // namespace

std::u16string TimingFormatText(std::u16string_view APattern, uint32_t AMilliseconds) {
  uint32_t D = AMilliseconds;
  uint32_t H = D / 3600000;
  uint32_t M = (D - H * 3600000) / 60000;
  uint32_t S = (D - H * 3600000 - M * 60000) / 1000;
  uint32_t Z = D % 1000;
  std::u16string R(APattern);

  size_t Len = TokenLength(R, u'f');
  if (Len == 1 || Len == 2) {
    uint32_t Fraction = RoundFraction(Z, Len == 1 ? 100.0 : 10.0);
    uint32_t Full = Len == 1 ? 10 : 100;
    if (Fraction == Full) {
      Fraction = 0;
      ++S;
    }
    ReplaceAll(R, Token(u'f', Len), Number(Fraction, Len));
  } else if (Len == 3) {
    ReplaceAll(R, Token(u'f', 3), Number(Z, 3));
  }
  if (S == 60) {
    S = 0;
    ++M;
  }
  if (M == 60) {
    M = 0;
    ++H;
  }

  Len = TokenLength(R, u'h');
  if (Len >= 1 && Len <= 3) ReplaceAll(R, Token(u'h', Len), Number(H, Len));
  Len = TokenLength(R, u'm');
  if (Len == 1 || Len == 2) ReplaceAll(R, Token(u'm', Len), Number(M, Len));
  Len = TokenLength(R, u's');
  if (Len == 1 || Len == 2) ReplaceAll(R, Token(u's', Len), Number(S, Len));
  ReplaceAll(R, u"%z", Number(Z, 1));
  return R;
}

}  // namespace corvina::scripthost
