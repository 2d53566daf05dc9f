// Values and conversions: the kinds' conversions into each other, number
// reading and the text forms of numbers.
#include "script/value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace corvina::script {

namespace {

// Turns script values from one kind into another and writes numbers as text. A conversion in
// TValue switches on the stored kind; a String is first read as a double by TextToFloat, and the
// integer targets then round that double, so the String "2.5" and the Float 2.5 both give the
// integer 2. A failed conversion returns false and leaves the output argument as it was. ToText
// has no failure result and hands its numbers to IntToText or FloatToText. Nothing here keeps
// state between calls.
bool IsBlank(char16_t C) { return C <= u' '; }

// Only S is folded, so Word must already be in capitals: "True" matches u"TRUE", but a lower-case
// Word would never match a letter.
bool EqualsIgnoringAsciiCase(std::u16string_view S, std::u16string_view Word) {
  if (S.size() != Word.size()) return false;
  for (size_t I = 0; I < S.size(); ++I) {
    char16_t C = S[I];
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
    if (C != Word[I]) return false;
  }
  return true;
}

// Maps one code unit to one code unit, which keeps the length of the text. A character outside the
// ranges below comes back unchanged.
char16_t UpperCaseChar(char16_t C) {
  if (C < 0x80) return (C >= u'a' && C <= u'z') ? static_cast<char16_t>(C - 32) : C;
  // 0xF7 is the division sign, which sits among the lower-case letters; subtracting 32 would turn
  // it into the multiplication sign.
  if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return static_cast<char16_t>(C - 32);
  if (C == 0xFF) return 0x178;
  if (C == 0xB5) return 0x39C;
  // Latin Extended-A pairs: even upper, odd lower, except the shifted runs.
  if (C >= 0x100 && C <= 0x17F) {
    // In these runs the capital is the odd code, so 0x13A becomes 0x139. The general even/odd rule
    // further down would pair the wrong letters.
    if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E))
      return (C & 1) ? C : static_cast<char16_t>(C - 1);
    if (C == 0x131) return u'I';
    if (C == 0x17F) return u'S';
    // Must come before the parity rule: 0x149 is odd but has no single-character capital, and
    // would otherwise become 0x148, another lower-case letter.
    if (C == 0x138 || C == 0x149) return C;
    return (C & 1) ? static_cast<char16_t>(C - 1) : C;
  }
  if (C >= 0x3B1 && C <= 0x3CB && C != 0x3C2) return static_cast<char16_t>(C - 32);
  // Final sigma shares its capital with the ordinary sigma; the offset of 32 would give 0x3A2,
  // which is no letter.
  if (C == 0x3C2) return 0x3A3;
  if (C == 0x3AC) return 0x386;
  if (C >= 0x3AD && C <= 0x3AF) return static_cast<char16_t>(C - 37);
  if (C == 0x3CC) return 0x38C;
  if (C == 0x3CD || C == 0x3CE) return static_cast<char16_t>(C - 63);
  if (C >= 0x430 && C <= 0x44F) return static_cast<char16_t>(C - 32);
  if (C >= 0x450 && C <= 0x45F) return static_cast<char16_t>(C - 80);
  if ((C >= 0x460 && C <= 0x481) || (C >= 0x48A && C <= 0x4BF) || (C >= 0x4D0 && C <= 0x52F))
    return (C & 1) ? static_cast<char16_t>(C - 1) : C;
  if (C >= 0x4C1 && C <= 0x4CE) return (C & 1) ? C : static_cast<char16_t>(C - 1);
  if (C == 0x4CF) return 0x4C0;
  return C;
}

}  // namespace

std::u16string_view TrimBlanks(std::u16string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  // The result is a view into the caller's text, so it is valid only as long as that text.
  // All-blank input gives an empty view.
  return S.substr(B, E - B);
}

std::u16string UpperCaseText(std::u16string_view S) {
  std::u16string R(S);
  for (char16_t& C : R) C = UpperCaseChar(C);
  return R;
}

std::u16string IntToText(int64_t V) {
  char Buf[24];
  // The longest result, the smallest int64_t, takes 20 characters, so the buffer suffices and no
  // error check is needed. Nothing terminates the text; Res.ptr marks its end.
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::u16string(Buf, Res.ptr);
}

bool RoundToInt64(double V, int64_t& R) {
  if (!std::isfinite(V)) return false;
  double F = std::floor(V);
  double Diff = V - F;
  // F is the lower neighbour, and a tie moves up only when F is odd: 2.5 stays at 2, 3.5 becomes
  // 4, and -2.5 has F = -3 and becomes -2.
  if (Diff > 0.5 || (Diff == 0.5 && std::fmod(F, 2.0) != 0.0)) F += 1.0;
  // 2^63 itself is out of range; every double below it converts exactly.
  if (F < -9223372036854775808.0 || F >= 9223372036854775808.0) return false;
  R = static_cast<int64_t>(F);
  return true;
}

bool RoundToInteger(double V, int32_t& R) {
  int64_t L;
  if (!RoundToInt64(V, L) || L < INT32_MIN || L > INT32_MAX) return false;
  R = static_cast<int32_t>(L);
  return true;
}

// Checks the syntax by hand while copying an ASCII form into A, then lets from_chars compute the
// value. "5." and ".5" are accepted; ".", "1e" and "1 2" are not.
bool TextToFloat(std::u16string_view S, double& R) {
  S = TrimBlanks(S);
  std::string A;
  size_t I = 0;
  if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) {
    // from_chars accepts a leading minus but no leading plus, so a plus is skipped without being
    // copied.
    if (S[I] == u'-') A += '-';
    ++I;
  }
  size_t Digits = 0;
  auto TakeDigits = [&] {
    size_t N = 0;
    while (I < S.size() && S[I] >= u'0' && S[I] <= u'9') {
      A += static_cast<char>(S[I++]);
      ++N;
    }
    return N;
  };
  Digits += TakeDigits();
  if (I < S.size() && S[I] == u'.') {
    A += '.';
    ++I;
    Digits += TakeDigits();
  }
  if (Digits == 0) return false;
  if (I < S.size() && (S[I] == u'e' || S[I] == u'E')) {
    A += 'e';
    ++I;
    if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) A += static_cast<char>(S[I++]);
    if (TakeDigits() == 0) return false;
  }
  if (I != S.size()) return false;
  double V = 0;
  auto Res = std::from_chars(A.data(), A.data() + A.size(), V);
  // A number too large for a double, such as 1e400, fails here although its syntax is valid.
  if (Res.ec != std::errc() || Res.ptr != A.data() + A.size() || !std::isfinite(V)) return false;
  R = V;
  return true;
}

std::u16string FloatToText(double V) {
  if (std::isnan(V)) return u"NAN";
  if (std::isinf(V)) return V < 0 ? u"-INF" : u"INF";
  // Negative zero compares equal to 0 as well, so it is written without a sign.
  if (V == 0) return u"0";
  // 15 significant digits, correctly rounded: d.dddddddddddddde[+-]x
  char Buf[40];
  // Rounding happens before the exponent is read, so a carry is already in it: 999999999999999.9
  // arrives as 1.00000000000000e+15 and is written 1E15.
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::scientific, 14);
  std::string_view T(Buf, static_cast<size_t>(Res.ptr - Buf));
  bool Negative = T.front() == '-';
  if (Negative) T.remove_prefix(1);
  size_t EPos = T.find('e');
  std::string Digits;
  for (char C : T.substr(0, EPos))
    if (C != '.') Digits += C;
  int Exp = 0;
  std::string_view ES = T.substr(EPos + 1);
  if (ES.front() == '+') ES.remove_prefix(1);
  std::from_chars(ES.data(), ES.data() + ES.size(), Exp);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

  std::string Out = Negative ? "-" : "";
  // Exp is the power of ten of the first digit. 0.00001 has Exp -5 and stays in fixed notation.
  if (Exp >= 15 || Exp < -5) {
    Out += Digits[0];
    if (Digits.size() > 1) {
      Out += '.';
      Out.append(Digits, 1);
    }
    Out += 'E';
    Out += std::to_string(Exp);
  } else if (Exp >= 0) {
    size_t IntLen = static_cast<size_t>(Exp) + 1;
    if (Digits.size() <= IntLen) {
      Out += Digits;
      // 1500 has Digits "15" and IntLen 4, so two zeros restore its size.
      Out.append(IntLen - Digits.size(), '0');
    } else {
      // 12.5 has Digits "125" and IntLen 2, which splits into "12" and "5".
      Out.append(Digits, 0, IntLen);
      Out += '.';
      Out.append(Digits, IntLen);
    }
  } else {
    Out += "0.";
    // 0.00123 has Exp -3, so two zeros go between the point and "123".
    Out.append(static_cast<size_t>(-Exp - 1), '0');
    Out += Digits;
  }
  return std::u16string(Out.begin(), Out.end());
}

bool TValue::ToInt64(int64_t& R) const {
  switch (Kind()) {
    case vkEmpty: R = 0; return true;
    case vkInteger: R = AsInteger(); return true;
    case vkInt64: R = AsInt64(); return true;
    case vkFloat: return RoundToInt64(AsFloat(), R);
    case vkString: {
      double F;
      return TextToFloat(AsString(), F) && RoundToInt64(F, R);
    }
    case vkBoolean: R = AsBoolean() ? -1 : 0; return true;
  }
  return false;
}

bool TValue::ToInteger(int32_t& R) const {
  switch (Kind()) {
    case vkInteger: R = AsInteger(); return true;
    case vkFloat: return RoundToInteger(AsFloat(), R);
    case vkString: {
      double F;
      return TextToFloat(AsString(), F) && RoundToInteger(F, R);
    }
    // Empty, Int64 and Boolean take the wider conversion and are then range-checked: the Int64
    // 3000000000 fails instead of wrapping.
    default: {
      int64_t L;
      if (!ToInt64(L) || L < INT32_MIN || L > INT32_MAX) return false;
      R = static_cast<int32_t>(L);
      return true;
    }
  }
}

bool TValue::ToFloat(double& R) const {
  switch (Kind()) {
    case vkEmpty: R = 0; return true;
    case vkInteger: R = AsInteger(); return true;
    case vkInt64: R = static_cast<double>(AsInt64()); return true;
    case vkFloat: R = AsFloat(); return true;
    case vkString: return TextToFloat(AsString(), R);
    case vkBoolean: R = AsBoolean() ? -1 : 0; return true;
  }
  return false;
}

bool TValue::ToBoolean(bool& R) const {
  switch (Kind()) {
    case vkEmpty: R = false; return true;
    case vkInteger: R = AsInteger() != 0; return true;
    case vkInt64: R = AsInt64() != 0; return true;
    // Tested without rounding, so 0.4 is True although ToInteger makes it 0.
    case vkFloat: R = AsFloat() != 0; return true;
    case vkBoolean: R = AsBoolean(); return true;
    case vkString: {
      const std::u16string& S = AsString();
      // The words are compared untrimmed, whereas the number reading below drops surrounding
      // blanks: " 1 " is True, but " true " fails.
      if (EqualsIgnoringAsciiCase(S, u"TRUE")) { R = true; return true; }
      if (EqualsIgnoringAsciiCase(S, u"FALSE")) { R = false; return true; }
      double F;
      if (!TextToFloat(S, F)) return false;
      R = F != 0;
      return true;
    }
  }
  return false;
}

std::u16string TValue::ToText() const {
  switch (Kind()) {
    case vkEmpty: return {};
    case vkInteger: return IntToText(AsInteger());
    case vkInt64: return IntToText(AsInt64());
    case vkFloat: return FloatToText(AsFloat());
    case vkString: return AsString();
    case vkBoolean: return AsBoolean() ? u"True" : u"False";
  }
  return {};
}

}  // namespace corvina::script
