// Variables and registries: variable lists, native functions and their call
// interface, the interpreter's host operations and its error record.
#include <algorithm>
#include <chrono>

#include "script/engine.h"

namespace corvina::script {

const std::u16string_view NestingErrorMsg = u"Nesting too deep";
const std::u16string_view StepLimitErrorMsg = u"Too many steps";
const std::u16string_view TimeLimitErrorMsg = u"Time limit exceeded";
const std::u16string_view StringLimitErrorMsg = u"String too long";

namespace {

// The stack a run may use below its outermost entry: three quarters of what the calling thread
// has left there, less a reserve for the deepest frames between two nesting checks (a native
// function, an error message being composed, an exception being thrown), and never more than
// StackCap. A recursive script function costs about 1.3 KB a level in an optimized build, so
// a 256 KB host thread still allows some 130 levels, 512 KB some 280, and 1 MB or more the 400
// of StackCap. AddressSanitizer triples the frames and so the amounts, where the stack has them.
#if defined(__SANITIZE_ADDRESS__)
#define CORVINA_ASAN_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVINA_ASAN_FRAMES 1
#endif
#endif
#ifdef CORVINA_ASAN_FRAMES
constexpr std::uintptr_t FrameScale = 3;
#else
constexpr std::uintptr_t FrameScale = 1;
#endif
constexpr std::uintptr_t StackCap = FrameScale * 512 * 1024;
constexpr std::uintptr_t StackReserve = FrameScale * 32 * 1024;
// When the system cannot tell where the thread's stack ends (a fiber, a signal stack): as
// though a small host thread's were left.
constexpr std::uintptr_t UnknownStackBudget = FrameScale * 96 * 1024;
// What a run may use before the thread's stack is measured: any host thread has that much left
// when it calls the plugin, and most scripts never nest deeper, so they never pay for asking.
constexpr std::uintptr_t UnmeasuredStackBudget = FrameScale * 32 * 1024;

// How often the clock is read, in steps: a step takes some 40 ns, a clock reading about as long.
constexpr uint64_t ClockInterval = 256;

std::uintptr_t StackAddress() {
#if defined(__GNUC__) || defined(__clang__)
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#else
  volatile char Probe = 0;
  return reinterpret_cast<std::uintptr_t>(&Probe);
#endif
}

std::uintptr_t StackBudgetAt(std::uintptr_t Here, TStackRange (*ThreadStack)()) {
  const TStackRange S = ThreadStack != nullptr ? ThreadStack() : TStackRange{};
  if (S.Low == 0 || Here <= S.Low || Here > S.High) return UnknownStackBudget;
  const std::uintptr_t Left = Here - S.Low;
  if (Left <= StackReserve) return 0;
  return std::min(StackCap, (Left - StackReserve) / 4 * 3);
}

int64_t ClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr size_t DecodedCacheLimit = 64;

}  // namespace

bool IsValidName(std::u16string_view N) {
  if (N.empty()) return false;
  char16_t C0 = N[0];
  if (!((C0 >= u'A' && C0 <= u'Z') || (C0 >= u'a' && C0 <= u'z') || C0 == u'_')) return false;
  size_t I = 1;
  while (I < N.size() && N[I] != u'[') {
    if (!IsIdentChar(N[I])) return false;
    ++I;
  }
  if (I == N.size()) return true;
  for (++I; I < N.size(); ++I) {
    char16_t C = N[I];
    if (C == u']') {
      if (I != N.size() - 1) return false;
    } else if (!((C >= u'0' && C <= u'9') || C == u'-' || C == u',')) {
      return false;
    }
  }
  return true;
}

// ---- TVarList ----

int32_t TVarList::VarIndex(std::u16string_view N) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Name == N) return static_cast<int32_t>(I);
  return -1;
}

bool TVarList::VarByName(std::u16string_view N, TVar& V) const {
  int32_t I = VarIndex(N);
  if (I < 0) return false;
  V = FItems[static_cast<size_t>(I)];
  return true;
}

bool TVarList::AddVar(const TVar& V) {
  if (VarExist(V.Name)) return true;
  if (!IsValidName(V.Name)) return false;
  FItems.push_back(V);
  return true;
}

bool TVarList::AddValue(std::u16string_view N, const TValue& V) {
  return AddVar(TVar{std::u16string(N), V});
}

bool TVarList::SetVar(const TVar& V) {
  int32_t I = VarIndex(V.Name);
  if (I < 0) return AddVar(V);
  FItems[static_cast<size_t>(I)] = V;
  return true;
}

bool TVarList::SetValue(std::u16string_view N, const TValue& V) {
  int32_t I = VarIndex(N);
  if (I < 0) return AddValue(N, V);
  FItems[static_cast<size_t>(I)].Value = V;
  return true;
}

void TVarList::CopyTo(TVarList& VL) const {
  for (const TVar& V : FItems) VL.AddVar(V);
}

// ---- TFuncList, TProcList ----

bool TFuncList::AddFunction(std::u16string_view N, TNativeFunction F) {
  if (!IsValidName(N)) return false;
  FItems.push_back(TFunc{UpperCaseText(N), std::move(F)});
  return true;
}

int32_t TFuncList::FuncIndex(std::u16string_view N) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Name == N) return static_cast<int32_t>(I);
  return -1;
}

int32_t TProcList::ProcIndex(std::u16string_view N) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Name == N) return static_cast<int32_t>(I);
  return -1;
}

bool TProcList::ProcByName(std::u16string_view N, TProcedure& P) const {
  int32_t I = ProcIndex(N);
  if (I < 0) return false;
  P = FItems[static_cast<size_t>(I)];
  return true;
}

bool TProcList::AddProc(const TProcedure& P) {
  if (ProcIndex(P.Name) >= 0) return false;
  FItems.push_back(P);
  return true;
}

// ---- errors raised by native functions ----

std::u16string Utf8ToText(std::string_view S) {
  std::u16string R;
  R.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    unsigned char B = static_cast<unsigned char>(S[I]);
    uint32_t Cp;
    size_t Len;
    if (B < 0x80) { Cp = B; Len = 1; }
    else if ((B & 0xE0) == 0xC0) { Cp = B & 0x1F; Len = 2; }
    else if ((B & 0xF0) == 0xE0) { Cp = B & 0x0F; Len = 3; }
    else if ((B & 0xF8) == 0xF0) { Cp = B & 0x07; Len = 4; }
    else { Cp = 0xFFFD; Len = 0; }
    bool Ok = Len > 0 && I + Len <= S.size();
    for (size_t K = 1; Ok && K < Len; ++K) {
      unsigned char Cont = static_cast<unsigned char>(S[I + K]);
      if ((Cont & 0xC0) != 0x80) Ok = false;
      else Cp = Cp << 6 | (Cont & 0x3F);
    }
    static constexpr uint32_t MinForLen[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (Ok && (Cp < MinForLen[Len] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))) Ok = false;
    if (!Ok) {
      R += u'\xFFFD';
      ++I;
      continue;
    }
    if (Cp >= 0x10000) {
      Cp -= 0x10000;
      R += static_cast<char16_t>(0xD800 + (Cp >> 10));
      R += static_cast<char16_t>(0xDC00 + (Cp & 0x3FF));
    } else {
      R += static_cast<char16_t>(Cp);
    }
    I += Len;
  }
  return R;
}

static std::string TextToUtf8(std::u16string_view S) {
  std::string R;
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t Cp = S[I];
    if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (S[I + 1] - 0xDC00);
      ++I;
    } else if (Cp >= 0xD800 && Cp <= 0xDFFF) {
      Cp = 0xFFFD;
    }
    if (Cp < 0x80) {
      R += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
      R += static_cast<char>(0xC0 | Cp >> 6);
      R += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
      R += static_cast<char>(0xE0 | Cp >> 12);
      R += static_cast<char>(0x80 | (Cp >> 6 & 0x3F));
      R += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
      R += static_cast<char>(0xF0 | Cp >> 18);
      R += static_cast<char>(0x80 | (Cp >> 12 & 0x3F));
      R += static_cast<char>(0x80 | (Cp >> 6 & 0x3F));
      R += static_cast<char>(0x80 | (Cp & 0x3F));
    }
  }
  return R;
}

EScriptError::EScriptError(std::u16string AMessage)
    : std::runtime_error(TextToUtf8(AMessage)), FMessage(std::move(AMessage)) {}

// ---- TPasCalc host operations ----

TPasCalc::TPasCalc() = default;
TPasCalc::~TPasCalc() = default;

bool TPasCalc::VarByName(std::u16string_view N, TVar& V) const {
  return VarList.VarByName(UpperCaseText(TrimBlanks(N)), V);
}

bool TPasCalc::SetValue(std::u16string_view N, const TValue& V) {
  return VarList.SetValue(UpperCaseText(TrimBlanks(N)), V);
}

bool TPasCalc::VarByIndex(int32_t I, TVar& V) const {
  if (I < 0 || I >= VarList.Count()) return false;
  V = VarList[I];
  return true;
}

bool TPasCalc::SetFunction(std::u16string_view N, TNativeFunction F) {
  std::u16string Name = UpperCaseText(TrimBlanks(N));
  int32_t I = FuncList.FuncIndex(Name);
  if (I < 0) {
    if (!F) return false;  // nothing to register and nothing to remove
    return FuncList.AddFunction(Name, std::move(F));
  }
  if (F) FuncList[I].Func = std::move(F);
  else FuncList.Delete(I);
  return true;
}

void TPasCalc::SetError(std::u16string_view Msg, std::u16string_view Line, int32_t Code) {
  if (ErrCode != 0) return;
  ErrCode = Code;
  ErrMsg = Msg;
  ErrLine = TokensToText(Line, true);
}

void TEngine::SetError(TPasCalc& C, std::u16string_view Msg, TSpan Line, int32_t Code) {
  if (C.ErrCode != 0) return;
  C.ErrCode = Code;
  C.ErrMsg = Msg;
  C.ErrLine = SpanToText(Line, true);
}

void TEngine::Fail(TPasCalc& C, std::u16string_view Prefix, std::u16string_view Text, TSpan Line,
                   int32_t Code, std::u16string_view Suffix) {
  if (C.ErrCode != 0) return;
  std::u16string Msg(Prefix);
  Msg += Text;
  Msg += Suffix;
  SetError(C, Msg, Line, Code);
}

void TEngine::FailReadable(TPasCalc& C, std::u16string_view Prefix, TSpan Part, TSpan Line, int32_t Code) {
  if (C.ErrCode != 0) return;
  Fail(C, Prefix, SpanToText(Part, true), Line, Code);
}

void TEngine::FailCompiled(TPasCalc& C, std::u16string_view Prefix, TSpan Part, TSpan Line, int32_t Code,
                           std::u16string_view Suffix) {
  if (C.ErrCode != 0) return;
  Fail(C, Prefix, EncodeSpan(Part), Line, Code, Suffix);
}

// ---- decoded forms and the nesting bound ----

std::shared_ptr<const TTokenList> TEngine::Decoded(TPasCalc& C, const std::u16string& Compiled) {
  auto It = C.FDecoded.find(Compiled);
  if (It != C.FDecoded.end()) return It->second;
  if (C.FDecoded.size() >= DecodedCacheLimit) C.FDecoded.clear();
  std::shared_ptr<const TTokenList> L = DecodeTokens(Compiled);
  C.FDecoded.emplace(Compiled, L);
  return L;
}

TEngine::TRunScope::TRunScope(TPasCalc& C) : FCalc(C), FOwner(C.FStackBase == 0) {
  if (!FOwner) return;
  C.FStackBase = StackAddress();
  C.FStackBudget = UnmeasuredStackBudget;
  C.FStackMeasured = false;
  const TRunLimits& L = C.Limits;
  C.FSteps = 0;
  C.FClockStart = 0;
  C.FNextCheck = L.MaxMilliseconds != 0 ? ClockInterval : UINT64_MAX;
  if (L.MaxSteps != 0) C.FNextCheck = std::min(C.FNextCheck, L.MaxSteps + 1);
  C.FQuickText = L.MaxStringLength != 0 ? std::min(TextPerStep, L.MaxStringLength + 1) : TextPerStep;
}

TEngine::TRunScope::~TRunScope() {
  if (FOwner) FCalc.FStackBase = 0;
}

bool TEngine::NestingOk(TPasCalc& C, TSpan Line) {
  std::uintptr_t Here = StackAddress();
  std::uintptr_t Used = C.FStackBase > Here ? C.FStackBase - Here : Here - C.FStackBase;
  return Used <= C.FStackBudget || StackExhausted(C, Line, Used);
}

bool TEngine::StackExhausted(TPasCalc& C, TSpan Line, std::uintptr_t Used) {
  if (!C.FStackMeasured) {
    // Deeper than a run goes unmeasured: the thread's own stack decides, once per run.
    C.FStackMeasured = true;
    C.FStackBudget = StackBudgetAt(C.FStackBase, C.Limits.ThreadStack);
    if (Used <= C.FStackBudget) return true;
  }
  SetError(C, NestingErrorMsg, Line, NestingErrorCode);
  return false;
}

bool TEngine::CheckBudget(TPasCalc& C, TSpan Line) {
  const TRunLimits& L = C.Limits;
  if (L.MaxSteps != 0 && C.FSteps > L.MaxSteps) {
    SetError(C, StepLimitErrorMsg, Line, StepLimitErrorCode);
    C.FNextCheck = UINT64_MAX;  // the run is over: no further checks
    return false;
  }
  uint64_t Next = UINT64_MAX;
  if (L.MaxMilliseconds != 0) {
    // The clock starts at the first check: a short run never reads it.
    const int64_t Now = ClockNow();
    if (C.FClockStart == 0) {
      C.FClockStart = Now;
    } else if (Now - C.FClockStart > int64_t(L.MaxMilliseconds) * 1000000) {
      SetError(C, TimeLimitErrorMsg, Line, TimeLimitErrorCode);
      C.FNextCheck = UINT64_MAX;
      return false;
    }
    Next = C.FSteps + ClockInterval;
  }
  if (L.MaxSteps != 0) Next = std::min(Next, L.MaxSteps + 1);
  C.FNextCheck = Next;
  return true;
}

bool TEngine::LongTextOk(TPasCalc& C, size_t Len, TSpan Line) {
  if (C.Limits.MaxStringLength != 0 && Len > C.Limits.MaxStringLength) {
    SetError(C, StringLimitErrorMsg, Line, StringLimitErrorCode);
    return false;
  }
  return Step(C, Line, TextSteps(Len));
}

EStringLimit::EStringLimit() : EScriptError(std::u16string(StringLimitErrorMsg)) {}

void TPasCalc::CheckStringLength(size_t Length) const {
  if (Limits.MaxStringLength != 0 && Length > Limits.MaxStringLength) throw EStringLimit();
}

// ---- calling a native function ----

namespace {

// The position of the variable an argument names exactly, or -1.
CORVINA_NOINLINE int32_t ArgumentVariable(TPasCalc& C, TSpan A) {
  std::u16string Text = SpanToText(A, false);
  return IsValidName(Text) ? C.VarList.VarIndex(Text) : -1;
}

CORVINA_NOINLINE bool InvokeNative(TPasCalc& C, int32_t FI, std::u16string_view N, TVarList& Params,
                                   const std::vector<int32_t>& Positions, TValue& R, TSpan Line) {
  // A copy: the function may re-register or remove itself.
  TNativeFunction F = C.FuncList[FI].Func;
  TVar Result;
  bool Ok = false, Caught = false;
  std::u16string CaughtMsg;
  try {
    Ok = F && F(C, Params, Result);
  } catch (const EStringLimit&) {
    TEngine::SetError(C, StringLimitErrorMsg, Line, StringLimitErrorCode);
    return false;
  } catch (const EScriptError& E) {
    Caught = true;
    CaughtMsg = E.Message();
  } catch (const std::exception& E) {
    Caught = true;
    CaughtMsg = Utf8ToText(E.what());
  } catch (...) {
    Caught = true;
  }
  if (Ok && !Caught) {
    // What the function gives back is held to the run's limits like any text a script builds.
    if (!TEngine::ProducedOk(C, Result.Value, Line)) return false;
    for (size_t I = 0; I < Positions.size(); ++I) {
      int32_t P = Positions[I];
      if (P >= 0 && static_cast<int32_t>(I) < Params.Count() && P < C.VarList.Count()) {
        const TValue& Back = Params[static_cast<int32_t>(I)].Value;
        if (!TEngine::ProducedOk(C, Back, Line)) return false;
        C.VarList[P].Value = Back;
      }
    }
    R = std::move(Result.Value);
    return true;
  }
  if (Caught) TEngine::Fail(C, u"Invalid parameters, function ", N, Line, 7, u" : " + CaughtMsg);
  else TEngine::Fail(C, u"Invalid parameters, function ", N, Line, 7);
  return false;
}

}  // namespace

bool TEngine::CallFunction(TPasCalc& C, std::u16string_view N, const std::vector<TSpan>& Args,
                           TValue& R, TSpan Line) {
  int32_t FI = C.FuncList.FuncIndex(N);
  if (FI < 0) {
    Fail(C, u"Unknown function: ", N, Line, 8);
    return false;
  }
  if (!Step(C, Line)) return false;
  TVarList Params;
  std::vector<int32_t> Positions;
  Positions.reserve(Args.size());
  for (const TSpan& A : Args) {
    Params.Add(TVar{});
    if (!Evaluate(C, A, Params[Params.Count() - 1].Value)) {
      FailCompiled(C, u"Invalid expression in function params: ", A, Line, 7);
      return false;
    }
    int32_t P = ArgumentVariable(C, A);
    Params[Params.Count() - 1].Name = P >= 0 ? u"VAR" : u"VALUE";
    Positions.push_back(P);
  }
  return InvokeNative(C, FI, N, Params, Positions, R, Line);
}

bool TPasCalc::Calculate(const std::u16string& S, TVar& R) {
  ErrCode = 0;
  ErrMsg.clear();
  ErrLine.clear();
  TEngine::TRunScope Scope(*this);
  std::shared_ptr<const TTokenList> L = DecodeTokens(Parse(S));
  R.Value = TValue();
  if (!TEngine::Evaluate(*this, L->All(), R.Value))
    TEngine::SetError(*this, u"Error in expression", L->All(), 1);
  return ErrCode == 0;
}

}  // namespace corvina::script
