// Inside the interpreter: compiled text decoded into token arrays, and the
// stages that work on them (expressions, statements, procedures, includes).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/pascalc.h"

// Keeps a cold or bulky helper out of the recursive functions that call it,
// so that every level of script nesting costs as little stack as possible.
#if defined(__GNUC__) || defined(__clang__)
#define CORVINA_NOINLINE [[gnu::noinline]]
#else
#define CORVINA_NOINLINE
#endif

namespace corvina::script {

// One token of compiled text. Text views the storage of the token list that
// holds it (or a static text); Pos is the marker's 0-based offset there.
struct TTok {
  int32_t Code;
  std::u16string_view Text;
  size_t Pos;
};

// A range of tokens; reading it follows GetToken: the end, and a token whose
// code is tEMPTY, both read as tEMPTY (the latter moving on).
struct TSpan {
  const TTok* B = nullptr;
  const TTok* E = nullptr;
  size_t Size() const { return static_cast<size_t>(E - B); }
  bool Empty() const { return B == E; }
  const TTok& operator[](size_t I) const { return B[I]; }
  TSpan From(size_t I) const { return {B + I, E}; }
  TSpan Sub(size_t I, size_t J) const { return {B + I, B + J}; }
};

struct TCollected;

// Compiled text decoded once. Never moved after construction: Toks view Store.
struct TTokenList {
  std::u16string Store;
  size_t End = 0;  // offset where decoding stopped (no further token starts)
  std::vector<TTok> Toks;
  std::vector<std::shared_ptr<const TTokenList>> Keep;  // lists whose texts Toks view
  // Declarations of a script whose collection cannot vary (no uses/include).
  mutable std::shared_ptr<const TCollected> Collected;
  TSpan All() const { return {Toks.data(), Toks.data() + Toks.size()}; }
};

struct TProcCode {
  std::shared_ptr<const TTokenList> Owner;
  TSpan Body;
  std::vector<std::u16string> Formals;
};

struct TCollected {
  std::vector<TProcedure> Procs;  // Code->Owner left empty: filled per run
  std::shared_ptr<const TTokenList> Main;
  uint64_t Steps = 0;  // what collecting cost: a run from the cache is charged the same
};

std::shared_ptr<TTokenList> DecodeTokens(std::u16string Compiled);
std::u16string EncodeSpan(TSpan S);
std::u16string SpanToText(TSpan S, bool WithBlanks);

// GetToken over a span: I moves past the token unless at the end.
inline int32_t NextCode(TSpan S, size_t& I) {
  if (I >= S.Size()) return tEMPTY;
  return S[I++].Code;
}
inline int32_t PeekCode(TSpan S, size_t I) { return I < S.Size() ? S[I].Code : tEMPTY; }

TSpan SpanReadUntil(TSpan S, size_t& I, TTokenSet Codes, int32_t& Stopped);
// Splits at commas outside parentheses, dropping one empty part after a
// trailing comma (arguments and CASE labels).
std::vector<TSpan> SplitArguments(TSpan S);

struct TSplit {
  int32_t Code = tEMPTY;
  std::u16string_view Text;
  bool HasLabel = false;
  std::u16string_view Label;
  TSpan Rest;
  size_t First = 0;  // index of the first token after any label
};
TSplit SpanSplitStatement(TSpan T);

std::u16string Utf8ToText(std::string_view S);

// The stages, working on the interpreter's state.
struct TEngine {
  // Marks the outermost entry of a run for the nesting check.
  class TRunScope {
   public:
    explicit TRunScope(TPasCalc& C);
    ~TRunScope();
   private:
    TPasCalc& FCalc;
    bool FOwner;
  };
  static bool NestingOk(TPasCalc& C, TSpan Line);
  // NestingOk beyond the budget: measures the thread's stack the first time in a run.
  CORVINA_NOINLINE static bool StackExhausted(TPasCalc& C, TSpan Line, std::uintptr_t Used);

  // Counts N steps of the run (TRunLimits); false, with the error recorded, once the budget is
  // spent. The limits themselves are looked at only every few hundred steps.
  static bool Step(TPasCalc& C, TSpan Line, uint64_t N = 1) {
    C.FSteps += N;
    return C.FSteps < C.FNextCheck || CheckBudget(C, Line);
  }
  CORVINA_NOINLINE static bool CheckBudget(TPasCalc& C, TSpan Line);
  // The steps of copying a text of Len units.
  static uint64_t TextSteps(size_t Len) { return Len / TextPerStep; }
  // Counts the copy of V when it is a text; false (error recorded) when the budget is spent.
  static bool CopyStep(TPasCalc& C, const TValue& V, TSpan Line) {
    return !V.IsString() || V.AsString().size() < TextPerStep ||
           Step(C, Line, TextSteps(V.AsString().size()));
  }
  // A text V produced by an operator or a native function: its length is checked against the
  // run's limit and its copy counted. False with the error recorded.
  static bool ProducedOk(TPasCalc& C, const TValue& V, TSpan Line) {
    if (!V.IsString() || V.AsString().size() < C.FQuickText) return true;
    return LongTextOk(C, V.AsString().size(), Line);
  }
  CORVINA_NOINLINE static bool LongTextOk(TPasCalc& C, size_t Len, TSpan Line);

  static void SetError(TPasCalc& C, std::u16string_view Msg, TSpan Line, int32_t Code);
  // SetError of Prefix + Text + Suffix, composed only when it is recorded.
  CORVINA_NOINLINE static void Fail(TPasCalc& C, std::u16string_view Prefix, std::u16string_view Text,
                                    TSpan Line, int32_t Code, std::u16string_view Suffix = {});
  // SetError of Prefix + the readable text (with blanks) of Part.
  CORVINA_NOINLINE static void FailReadable(TPasCalc& C, std::u16string_view Prefix, TSpan Part, TSpan Line,
                                            int32_t Code);
  // SetError of Prefix + the compiled form of Part + Suffix.
  CORVINA_NOINLINE static void FailCompiled(TPasCalc& C, std::u16string_view Prefix, TSpan Part, TSpan Line,
                                            int32_t Code, std::u16string_view Suffix = {});
  static std::shared_ptr<const TTokenList> Decoded(TPasCalc& C, const std::u16string& Compiled);
  static TSpan ReadStatement(TPasCalc& C, TSpan S, size_t& I, TTokenSet Stops);

  // expressions
  static bool Evaluate(TPasCalc& C, TSpan S, TValue& R);
  static bool ReadIndex(TPasCalc& C, TSpan T, size_t& I, std::u16string& Out);
  static bool ReadParams(TPasCalc& C, TSpan T, size_t& I, std::vector<TSpan>& Args);
  // Whether a variable named N followed by "[" exists.
  static bool ArrayExists(const TVarList& L, std::u16string_view N);
  // One scan for both: the position of the plain variable N (or -1), and
  // whether an array of that name exists.
  static int32_t PlainOrArray(const TVarList& L, std::u16string_view N, bool& Array);
  // Checks a character index B (as ReadIndex writes it) against a text of
  // length Len; At gets the 0-based position.
  static bool CharIndex(TPasCalc& C, const std::u16string& B, size_t Len, TSpan Line, size_t& At);
  static bool CallFunction(TPasCalc& C, std::u16string_view N, const std::vector<TSpan>& Args,
                           TValue& R, TSpan Line);

  // statements
  static void ExecList(TPasCalc& C, TSpan Txt);
  // At every statement and loop-pass boundary: a step, Stop and ProcessProc.
  static void CheckStop(TPasCalc& C, TSpan Line);

  // procedures and includes
  static bool CallProcedure(TPasCalc& C, std::u16string_view N, const std::vector<TSpan>& Args,
                            TValue& R, TSpan Line);
  CORVINA_NOINLINE static bool Declare(TPasCalc& C, TSpan T, size_t& P, TSpan St,
                                       const std::shared_ptr<const TTokenList>& Owner);
  CORVINA_NOINLINE static std::shared_ptr<const TTokenList> LoadInclude(TPasCalc& C, TSpan St);
  static void Collect(TPasCalc& C, TSpan T, TTokenList& M, const std::shared_ptr<const TTokenList>& Owner,
                      bool& Pure);
};

}  // namespace corvina::script
