// The script function library: the native functions and their registration.
// A function returns false for a wrong number of arguments; a value it cannot convert raises
// EScriptError, whose message the interpreter adds to its "Invalid parameters, function" error.
#include "scripthost/functions.h"

#include <cmath>
#include <vector>

#include "config/numbers.h"
#include "platform/platform.h"
#include "scripthost/casemap.h"
#include "scripthost/extcalc.h"
#include "scripthost/format.h"

namespace corvina::scripthost {

using script::EScriptError;
using script::TPasCalc;
using script::TValue;
using script::TVar;
using script::TVarList;

namespace {

const std::u16string NotANumberMessage = u"Could not convert variant of type (String) into type (Double)";
const std::u16string InvalidOperationMessage = u"Invalid floating point operation";

// Callers check P.Count() before they index, since an argument that was not passed has no entry in
// P. Any kind of value is accepted here, read through its own ToText.
std::u16string Text(const TVarList& P, int32_t I) { return P[I].Value.ToText(); }

// Text arguments are left to the value's own ToFloat here, whereas NumberOf and StrIsNumber read
// text with ParseDecimalText.
double Num(const TValue& V) {
  double F;
  if (!V.ToFloat(F)) throw EScriptError(NotANumberMessage);
  return F;
}

// Whole-number text, as positions and counts are read.
int32_t Whole(const TValue& V) {
  // Going through the text means a number argument is judged by the way ToText writes it, and the
  // error message can quote it.
  std::u16string T = V.ToText();
  auto N = config::ParseWholeNumber32(std::u16string_view(T));
  if (!N) throw EScriptError(u"'" + T + u"' is not a valid integer value");
  return *N;
}

// The interpreter's own comparison with the number 1.
bool EqualsOne(const TValue& V) {
  TValue R;
  // A false return means the two values could not be compared, which raises an error; a comparison
  // that works but is not true simply gives false below.
  if (!script::ApplyOperator(script::tEQU, V, TValue::Integer(1), R)) throw EScriptError(NotANumberMessage);
  bool B = false;
  return R.ToBoolean(B) && B;
}

int64_t TruncToInt64(double F) {
  F = std::trunc(F);
  // The test is written as a negated range so that NaN, for which both comparisons are false, is
  // refused too. The upper bound is exclusive because 2^63 is a double but no int64_t, while -2^63
  // fits. Casting a value outside the range would be undefined behaviour.
  if (!(F >= -9223372036854775808.0 && F < 9223372036854775808.0)) throw EScriptError(InvalidOperationMessage);
  return static_cast<int64_t>(F);
}

// Keeps the low 32 bits, so larger values wrap instead of failing: 4294967297 gives 1 and
// 3000000000 gives -1294967296.
int32_t Low32(int64_t V) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(V))); }

// Count characters from the 1-based Start: a Start below 1 counts as 1, a negative Count or a
// Start past the end gives empty text.
std::u16string Substring(const std::u16string& S, int64_t Start, int64_t Count) {
  // Count is not shortened when Start is raised: Start -2 with Count 3 still gives the first three
  // characters.
  if (Start < 1) Start = 1;
  auto Len = static_cast<int64_t>(S.size());
  if (Start > Len || Count <= 0) return {};
  // Len - Start + 1 is what remains from Start on: with a length of 5, Start 4 and Count 10, two
  // characters are returned.
  return S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(std::min(Count, Len - Start + 1)));
}

// Null when the interpreter is not a TExtPasCalc, so callers must test the result before using it.
TExtPasCalc* Ext(TPasCalc& Sender) { return dynamic_cast<TExtPasCalc*>(&Sender); }

enum TGroup { grInteger, grReal, grText, grOther };

TGroup GroupOf(const TValue& V) {
  switch (V.Kind()) {
    case script::vkInteger:
    case script::vkInt64: return grInteger;
    case script::vkFloat: return grReal;
    case script::vkString: return grText;
    default: return grOther;
  }
}

// Call only when GroupOf(V) is grInteger; that leaves vkInt64 as the one other kind.
int64_t IntegerOf(const TValue& V) { return V.Kind() == script::vkInteger ? V.AsInteger() : V.AsInt64(); }

// Number(X): integers as doubles, reals unchanged, text parsed as decimal-number text, anything
// else an empty value.
TValue NumberOf(const TValue& V) {
  switch (GroupOf(V)) {
    case grInteger: return TValue::Float(static_cast<double>(IntegerOf(V)));
    case grReal: return V;
    case grText: {
      double F;
      if (!ParseDecimalText(V.AsString(), F))
        throw EScriptError(u"'" + V.AsString() + u"' is not a valid floating point value");
      return TValue::Float(F);
    }
    case grOther: break;
  }
  return TValue();
}

bool StrUpper(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  R.Value = TValue::String(platform::UpperCaseUnicode(Text(P, 0)));
  return true;
}

bool StrLower(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  R.Value = TValue::String(LowerCaseUnicode(Text(P, 0)));
  return true;
}

bool StrMid(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() < 2) return false;
  std::u16string S = Text(P, 0);
  int32_t Start = Whole(P[1].Value);
  // Unless there are exactly three arguments the count is the whole length, which Substring cuts
  // down to what remains after Start.
  int64_t Count = P.Count() == 3 ? Whole(P[2].Value) : static_cast<int64_t>(S.size());
  R.Value = TValue::String(Substring(S, Start, Count));
  return true;
}

bool StrLeft(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 2) return false;
  R.Value = TValue::String(Substring(Text(P, 0), 1, Whole(P[1].Value)));
  return true;
}

bool StrRight(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 2) return false;
  std::u16string S = Text(P, 0);
  int64_t N = Whole(P[1].Value);
  // For "abcde" and N = 2 the start is 5 - 2 + 1 = 4, giving "de". With N = 8 the start is -2,
  // which Substring raises to 1, so the whole text comes back. N is 64 bits wide so that a very
  // negative count cannot overflow the subtraction.
  R.Value = TValue::String(Substring(S, static_cast<int64_t>(S.size()) - N + 1, N));
  return true;
}

bool StrTrim(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() < 1) return false;
  std::u16string S = Text(P, 0);
  int32_t Mode = 0;
  // Mode 1 trims only the start, 2 only the end, and any other number both; a mode that does not
  // convert counts as 0.
  if (P.Count() == 2 && !P[1].Value.ToInteger(Mode)) Mode = 0;
  size_t B = 0, E = S.size();
  if (Mode != 2)
    while (B < E && S[B] <= u' ') ++B;
  if (Mode != 1)
    while (E > B && S[E - 1] <= u' ') --E;
  R.Value = TValue::String(S.substr(B, E - B));
  return true;
}

bool StrLen(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  // Counts UTF-16 units, so a character stored as a surrogate pair counts as 2.
  R.Value = TValue::Integer(static_cast<int32_t>(Text(P, 0).size()));
  return true;
}

bool StrPos(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() < 2) return false;
  std::u16string S = Text(P, 0);
  std::u16string Sub = Text(P, 1);
  int32_t Offset = 1;
  if (P.Count() == 4 && !P[3].Value.ToInteger(Offset)) throw EScriptError(NotANumberMessage);
  // Set first, so that every early return below reports "not found" as 0.
  R.Value = TValue::Integer(0);
  // An empty S also ends here, because the smallest valid offset, 1, is already past its end.
  if (Offset < 1 || static_cast<size_t>(Offset) > S.size()) return true;
  bool CaseSensitive = P.Count() >= 3 && EqualsOne(P[2].Value);
  if (Sub.empty()) return true;
  if (!CaseSensitive) {
    S = LowerCaseUnicode(S);
    Sub = LowerCaseUnicode(Sub);
  }
  // The result counts from the start of the text, not from Offset: searching "abcabc" for "bc"
  // from offset 3 finds index 4 and returns 5.
  size_t F = S.find(Sub, static_cast<size_t>(Offset - 1));
  if (F != std::u16string::npos) R.Value = TValue::Integer(static_cast<int32_t>(F + 1));
  return true;
}

bool StrReplace(TPasCalc& Sender, TVarList& P, TVar& R) {
  if (P.Count() < 3) return false;
  std::u16string S = Text(P, 0);
  std::u16string Old = Text(P, 1);
  std::u16string New = Text(P, 2);
  bool FirstOnly = P.Count() >= 4 && EqualsOne(P[3].Value);
  bool CaseSensitive = P.Count() == 5 && EqualsOne(P[4].Value);
  // An empty needle would match at Pos without moving it forward, and the loop below would not
  // end.
  if (Old.empty() || S.empty()) {
    R.Value = TValue::String(S);
    return true;
  }
  // Matching runs on the lower-cased texts, which keep the length, so every position found
  // there is a position in S, whose own characters are emitted.
  std::u16string Hay = CaseSensitive ? S : LowerCaseUnicode(S);
  std::u16string Needle = CaseSensitive ? Old : LowerCaseUnicode(Old);
  std::u16string Out;
  size_t Pos = 0;
  for (size_t F; (F = Hay.find(Needle, Pos)) != std::u16string::npos;) {
    Out.append(S, Pos, F - Pos);
    Out += New;
    // A long replacement of a short needle multiplies the length: stop before it runs away.
    Sender.CheckStringLength(Out.size());
    // The search resumes behind the match in the original text, so inserted text is not searched
    // again and matches do not overlap. With "aXbxc", "x" and "--", Out grows to "a--", then
    // "a--b--", and the tail makes it "a--b--c".
    Pos = F + Needle.size();
    if (FirstOnly) break;
  }
  Out.append(S, Pos, std::u16string::npos);
  R.Value = TValue::String(std::move(Out));
  return true;
}

bool Format(TPasCalc& Sender, TVarList& P, TVar& R) {
  if (P.Count() < 2) return false;
  std::vector<TValue> Args;
  // Args leaves out the pattern, so the first placeholder takes P[1].
  for (int32_t I = 1; I < P.Count(); ++I) Args.push_back(P[I].Value);
  R.Value = TValue::String(FormatText(Text(P, 0), Args, Sender.Limits.MaxStringLength));
  return true;
}

bool StrIsNumber(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  double F;
  R.Value = TValue::Boolean(ParseDecimalText(Text(P, 0), F));
  return true;
}

bool TimingFormat(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 2) return false;
  const TValue& V = P[1].Value;
  double F;
  if (V.IsString()) {
    // Text that is no number gives an empty result here, while a value of another kind that fails
    // to convert raises an error in Num.
    if (!ParseDecimalText(V.AsString(), F)) {
      R.Value = TValue::String(u"");
      return true;
    }
  } else {
    F = Num(V);
  }
  // A count of milliseconds as an unsigned 32-bit number: negative ones wrap around.
  auto Milliseconds = static_cast<uint32_t>(static_cast<uint64_t>(TruncToInt64(F)));
  R.Value = TValue::String(TimingFormatText(Text(P, 0), Milliseconds));
  return true;
}

bool String(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  const TValue& V = P[0].Value;
  R.Value = TValue::String(GroupOf(V) == grOther ? std::u16string() : V.ToText());
  return true;
}

bool Number(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  R.Value = NumberOf(P[0].Value);
  return true;
}

bool Integer(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  const TValue& V = P[0].Value;
  // Whole numbers pass unchanged: a round trip through a double would lose the low digits of
  // large 64-bit values.
  if (GroupOf(V) == grInteger) {
    R.Value = TValue::Int64(IntegerOf(V));
    return true;
  }
  TValue N = NumberOf(V);
  // NumberOf returns an empty value for kinds that are neither number nor text, and these become
  // 0. Fractions are cut toward zero: "-12.9" gives -12.
  R.Value = TValue::Int64(N.IsEmpty() ? 0 : TruncToInt64(N.AsFloat()));
  return true;
}

bool Abs(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  R.Value = TValue::Float(std::fabs(Num(P[0].Value)));
  return true;
}

bool Frac(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  double F = Num(P[0].Value);
  // The fraction keeps the sign of the number: -2.25 gives -0.25.
  R.Value = TValue::Float(F - std::trunc(F));
  return true;
}

bool Round(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  int64_t L;
  if (!script::RoundToInt64(Num(P[0].Value), L)) throw EScriptError(InvalidOperationMessage);
  // Only values outside 64 bits raise an error; those between 32 and 64 bits wrap in Low32.
  R.Value = TValue::Integer(Low32(L));
  return true;
}

bool Trunc(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  // Differs from Integer, which keeps all 64 bits: Trunc of 3000000000 wraps to a negative number.
  R.Value = TValue::Integer(Low32(TruncToInt64(Num(P[0].Value))));
  return true;
}

bool GetListValue(TPasCalc& Sender, TVarList& P, TVar& R) {
  if (P.Count() < 2) return false;
  std::u16string Default = P.Count() == 3 ? Text(P, 2) : std::u16string();
  TExtPasCalc* C = Ext(Sender);
  R.Value = TValue::String(C != nullptr && C->Replaces != nullptr
                               ? C->Replaces->Get(Text(P, 0), Text(P, 1), Default)
                               : Default);
  return true;
}

bool GetLang(TPasCalc& Sender, TVarList& P, TVar& R) {
  TExtPasCalc* C = Ext(Sender);
  TLangHost* Lang = C != nullptr ? C->Lang : nullptr;
  // Without arguments the function reports the current language code instead of looking up a
  // string.
  if (P.Count() == 0) {
    R.Value = TValue::String(Lang != nullptr ? Lang->FLanguage : std::u16string());
    return true;
  }
  std::u16string Ident(script::TrimBlanks(Text(P, 0)));
  // Without a default the trimmed identifier stands in, in the script's own spelling;
  // TLangHost::Get would return it in upper case.
  std::u16string Default = P.Count() == 2 ? Text(P, 1) : Ident;
  R.Value = TValue::String(Lang != nullptr ? Lang->GetDef(Ident, Default) : Default);
  return true;
}

}  // namespace

// Argument counts are not registered, so each function that restricts them has to check P.Count()
// itself. Format is bound to two names, StrFormat and Format, and a change to it affects both.
void RegisterPasCalcFunctions(TPasCalc& ACalc) {
  ACalc.SetFunction(u"StrUpper", StrUpper);
  ACalc.SetFunction(u"StrLower", StrLower);
  ACalc.SetFunction(u"StrMid", StrMid);
  ACalc.SetFunction(u"StrLeft", StrLeft);
  ACalc.SetFunction(u"StrRight", StrRight);
  ACalc.SetFunction(u"StrTrim", StrTrim);
  ACalc.SetFunction(u"StrLen", StrLen);
  ACalc.SetFunction(u"StrPos", StrPos);
  ACalc.SetFunction(u"StrReplace", StrReplace);
  ACalc.SetFunction(u"StrFormat", Format);
  ACalc.SetFunction(u"StrIsNumber", StrIsNumber);
  ACalc.SetFunction(u"Format", Format);
  ACalc.SetFunction(u"TimingFormat", TimingFormat);
  ACalc.SetFunction(u"String", String);
  ACalc.SetFunction(u"Number", Number);
  ACalc.SetFunction(u"Integer", Integer);
  ACalc.SetFunction(u"Abs", Abs);
  ACalc.SetFunction(u"Frac", Frac);
  ACalc.SetFunction(u"Round", Round);
  ACalc.SetFunction(u"Trunc", Trunc);
  ACalc.SetFunction(u"GetListValue", GetListValue);
  ACalc.SetFunction(u"GetLang", GetLang);
}

}  // namespace corvina::scripthost
