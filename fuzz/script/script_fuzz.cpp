// Fuzz target: scripts (and raw compiled text) through Parse and Execute with
// a few native functions and libraries. Besides crashes and hangs it checks
// that a script gives the same result as source text, again from the
// interpreter's caches, and as compiled form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/pascalc.h"

using namespace corvina::script;

namespace {

struct TOutcome {
  bool Ok;
  int32_t Code;
  std::u16string Msg, Line, Output;
  TValueKind Kind;
  bool operator==(const TOutcome&) const = default;
};

// Runs are bounded: a step budget and a budget of text held in variables.
void Guard(TPasCalc& C, int& Steps) {
  if (++Steps > 20000) C.Stop = true;
  size_t Held = 0;
  for (const TVar& V : C.VarList)
    if (V.Value.IsString()) Held += V.Value.AsString().size();
  if (Held > 65536) C.Stop = true;
}

void SetUp(TPasCalc& C, int& Steps) {
  C.SetFunction(u"ID", [](TPasCalc&, TVarList& P, TVar& R) {
    if (P.Count() < 1) return false;
    R.Value = P[0].Value;
    return true;
  });
  C.SetFunction(u"LEN", [](TPasCalc&, TVarList& P, TVar& R) {
    if (P.Count() != 1) throw EScriptError(u"one argument");
    R.Value = TValue::Integer(static_cast<int32_t>(P[0].Value.ToText().size()));
    return true;
  });
  C.SetFunction(u"BUMP", [](TPasCalc&, TVarList& P, TVar& R) {
    for (TVar& V : P) {
      if (V.Name != u"VAR") continue;
      TValue One = TValue::Integer(1);
      if (!ApplyOperator(tADD, V.Value, One, V.Value)) return false;
    }
    R.Value = TValue::Int64(int64_t(1) << 40);
    return true;
  });
  C.OnGetInclude = [](TPasCalc&, const std::u16string& Name) -> std::u16string {
    if (Name == u"LIB") return u"FUNCTION TWICE(X); RESULT := X + X; PROCEDURE SETV(V); V := 'lib'; Y := 1;";
    if (Name == u"SELF") return u"INCLUDE 'SELF';";
    if (Name == u"BAD") return u"PROCEDURE ( ; BEGIN";
    return {};
  };
  C.ProcessProc = [&Steps](TPasCalc& Calc) { Guard(Calc, Steps); };
  // The interpreter's own limits, small enough to be reached, and no clock: a run must give
  // the same outcome every time.
  C.Limits.MaxSteps = 100000;
  C.Limits.MaxMilliseconds = 0;
  C.Limits.MaxStringLength = 65536;
}

TOutcome Run(TPasCalc& C, int& Steps, const std::u16string& Script) {
  Steps = 0;
  C.SetValue(u"Output", TValue(u""));
  TOutcome R;
  R.Ok = C.Execute(Script);
  R.Code = C.ErrCode;
  R.Msg = C.ErrMsg;
  R.Line = C.ErrLine;
  TVar Out;
  C.VarByName(u"Output", Out);
  R.Output = Out.Value.ToText();
  R.Kind = Out.Value.Kind();
  return R;
}

void ExerciseTokenReaders(TPasCalc& C, const std::u16string& S) {
  TokensToText(S, true);
  SplitStatement(S);
  int32_t P = 1;
  for (int I = 0; I < 64 && P <= static_cast<int32_t>(S.size()); ++I) {
    int32_t Before = P;
    C.ReadStatement(S, P, TokenSet({tSEMI, tELSE}));
    if (P == Before) break;
  }
  P = 1;
  TToken Stopped;
  ReadUntil(S, P, TokenSet({tTHEN, tDO}), Stopped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > 4096) return 0;
  const uint8_t Mode = Data[0] % 2;
  ++Data;
  --Size;
  std::u16string Script;
  if (Mode == 0) {
    // Source text, one character per byte (bytes above 127 as Latin-1).
    for (size_t I = 0; I < Size; ++I) Script += static_cast<char16_t>(Data[I]);
  } else {
    // Raw UTF-16 units: mostly compiled text that no scanner produced.
    for (size_t I = 0; I + 1 < Size; I += 2) Script += static_cast<char16_t>(Data[I] | Data[I + 1] << 8);
  }

  int Steps = 0;
  TPasCalc A;
  SetUp(A, Steps);
  TOutcome First = Run(A, Steps, Script);
  A.ClearVars();
  TOutcome Again = Run(A, Steps, Script);
  if (!(First == Again)) __builtin_trap();
  ExerciseTokenReaders(A, Script);

  if (Script.find(TokenMarker) == std::u16string::npos) {
    int StepsB = 0;
    TPasCalc B;
    SetUp(B, StepsB);
    std::u16string Compiled = B.Parse(Script);
    TOutcome AsCompiled = Run(B, StepsB, Compiled);
    if (!(First == AsCompiled)) __builtin_trap();
    ExerciseTokenReaders(B, Compiled);
  }
  return 0;
}
