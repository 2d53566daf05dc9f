// The script interpreter's host interface: variables, native functions,
// script procedures and the interpreter TPasCalc.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/tokens.h"
#include "script/value.h"

namespace corvina::script {

// A variable, and also the record that carries an argument or a result.
struct TVar {
  std::u16string Name;
  TValue Value;
};

// X, _TOTAL2, ARR[3], M[-1,10] are valid; 2X, A.B, A[1]B, A[X] are not.
bool IsValidName(std::u16string_view N);

// Variables in insertion order, looked up by exact (case-sensitive) name.
// None of these operations upper-cases a name.
class TVarList {
 public:
  void ClearAll() { FItems.clear(); }
  bool VarExist(std::u16string_view N) const { return VarIndex(N) >= 0; }
  int32_t VarIndex(std::u16string_view N) const;
  bool VarByName(std::u16string_view N, TVar& V) const;
  bool AddVar(const TVar& V);
  bool AddValue(std::u16string_view N, const TValue& V);
  bool SetVar(const TVar& V);
  bool SetValue(std::u16string_view N, const TValue& V);
  void CopyTo(TVarList& VL) const;

  // The records themselves. Add appends without any check: argument lists
  // hold several records named "VAR" or "VALUE".
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TVar& operator[](int32_t I) { return FItems[static_cast<size_t>(I)]; }
  const TVar& operator[](int32_t I) const { return FItems[static_cast<size_t>(I)]; }
  void Add(TVar V) { FItems.push_back(std::move(V)); }
  void Delete(int32_t I) { FItems.erase(FItems.begin() + I); }
  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<TVar> FItems;
};

class TPasCalc;

// A script function written in the plugin. Params holds one record per
// argument, named "VAR" when the argument was written as the name of an
// existing variable (its final value is copied back to that variable after a
// successful call) and "VALUE" otherwise. R.Value is Empty on entry; the
// function stores its result there and returns true on success. Returning
// false or throwing makes the call fail; the message of a thrown EScriptError
// or std::exception (what() read as UTF-8) is added to the error message.
using TNativeFunction = std::function<bool(TPasCalc& Sender, TVarList& Params, TVar& R)>;

class EScriptError : public std::runtime_error {
 public:
  explicit EScriptError(std::u16string AMessage);
  const std::u16string& Message() const { return FMessage; }

 private:
  std::u16string FMessage;
};

struct TFunc {
  std::u16string Name;  // upper case
  TNativeFunction Func;
};

class TFuncList {
 public:
  void ClearAll() { FItems.clear(); }
  // Appends the upper-cased N when N is a valid name; does not look for an
  // existing entry.
  bool AddFunction(std::u16string_view N, TNativeFunction F);
  int32_t FuncIndex(std::u16string_view N) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TFunc& operator[](int32_t I) { return FItems[static_cast<size_t>(I)]; }
  const TFunc& operator[](int32_t I) const { return FItems[static_cast<size_t>(I)]; }
  void Delete(int32_t I) { FItems.erase(FItems.begin() + I); }

 private:
  std::vector<TFunc> FItems;
};

struct TProcCode;  // the body in decoded form, kept by the interpreter

struct TProcedure {
  std::u16string Name;    // upper case
  std::u16string Body;    // compiled text of the body statement
  std::u16string Params;  // formal names, one per line, CR LF between
  bool Result = false;    // FUNCTION rather than PROCEDURE
  std::shared_ptr<const TProcCode> Code;  // decoded Body and Params; may be empty
};

class TProcList {
 public:
  void ClearAll() { FItems.clear(); }
  int32_t ProcIndex(std::u16string_view N) const;
  bool ProcByName(std::u16string_view N, TProcedure& P) const;
  // False, adding nothing, when a procedure of that name exists.
  bool AddProc(const TProcedure& P);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TProcedure& operator[](int32_t I) const { return FItems[static_cast<size_t>(I)]; }

 private:
  std::vector<TProcedure> FItems;
};

// Called at every statement and loop-pass boundary.
using TProcessProc = std::function<void(TPasCalc& Sender)>;
// Supplies the text named by `uses` and `include`; empty when there is none.
using TOnGetInclude = std::function<std::u16string(TPasCalc& Sender, const std::u16string& AName)>;

// Raised when a script nests statements, expressions, calls or includes so
// deeply that going on would exhaust the stack.
constexpr int32_t NestingErrorCode = 30;
extern const std::u16string_view NestingErrorMsg;
// Raised when a run goes beyond the limits its host set (TRunLimits).
constexpr int32_t StepLimitErrorCode = 31;
extern const std::u16string_view StepLimitErrorMsg;
constexpr int32_t TimeLimitErrorCode = 32;
extern const std::u16string_view TimeLimitErrorMsg;
constexpr int32_t StringLimitErrorCode = 33;
extern const std::u16string_view StringLimitErrorMsg;

// Sanitizer builds run scripts and native functions many times slower; the wall-clock guard
// allows for it there, so that it stays a guard and not the first limit a long test meets.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVINA_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVINA_SLOW_BUILD 1
#endif
#endif
#ifdef CORVINA_SLOW_BUILD
constexpr uint32_t DefaultMaxMilliseconds = 20000;
#else
constexpr uint32_t DefaultMaxMilliseconds = 1000;
#endif

// The bounds of one run: one Execute, Exec or Calculate called by a host (a run started from a
// native function inside it shares its budget). Every run starts with the whole budget. A zero
// lifts that bound. The defaults leave the heaviest realistic column (a loop over every character
// of a tag, some 1,200 steps) a margin of nearly a thousand, and end a script that never stops
// after some 60 ms in an optimized build.
// The calling thread's stack as its host knows it: Low is the lowest address the thread may grow
// down to, High the address it started from; both 0 when the host cannot tell.
struct TStackRange {
  std::uintptr_t Low = 0;
  std::uintptr_t High = 0;
};

struct TRunLimits {
  // Every statement, loop pass, call and collected declaration is a step, and so is every
  // TextPerStep units of text copied into a value or a variable: the budget bounds the memory
  // a run can fill (64M units, 128 MB, by default) as well as its work.
  uint64_t MaxSteps = 1000000;
  // Wall-clock time, read every 256 steps: the guard for slow native functions.
  uint32_t MaxMilliseconds = DefaultMaxMilliseconds;
  // The longest text, in UTF-16 units, that an operator or a native function may produce.
  size_t MaxStringLength = 4 * 1024 * 1024;
  // Where the calling thread's stack ends, asked at most once a run, and only by a run that nests
  // deeper than any host thread allows without asking: the answer bounds the nesting. The
  // interpreter knows no operating system; its host does. Null, or a range that does not hold the
  // run's frames (a fiber, a signal stack), bounds the nesting as for a small host thread.
  TStackRange (*ThreadStack)() = nullptr;
};
constexpr size_t TextPerStep = 64;

// Thrown by a native function (TPasCalc::CheckStringLength) instead of building a text longer
// than the run allows; the call then fails with error 33.
class EStringLimit : public EScriptError {
 public:
  EStringLimit();
};

struct TEngine;
struct TTokenList;

class TPasCalc {
 public:
  TPasCalc();
  virtual ~TPasCalc();
  TPasCalc(const TPasCalc&) = delete;
  TPasCalc& operator=(const TPasCalc&) = delete;

  void ClearVars() { VarList.ClearAll(); }
  int32_t VarIndex(std::u16string_view N) const { return VarList.VarIndex(N); }
  // N is trimmed and upper-cased.
  bool VarByName(std::u16string_view N, TVar& V) const;
  bool SetVar(const TVar& V) { return VarList.SetVar(V); }
  // N is trimmed and upper-cased; false only when that name is not valid.
  bool SetValue(std::u16string_view N, const TValue& V);
  // Registers F under N (trimmed, upper-cased), replaces the function of an
  // existing entry, or removes the entry when F is empty.
  bool SetFunction(std::u16string_view N, TNativeFunction F);

  // The compiled form of S; never fails.
  std::u16string Parse(const std::u16string& S) const { return ParseText(S); }
  // Runs a whole script given as source text or compiled form (any text that
  // contains TokenMarker). True when the run ended without error.
  bool Execute(const std::u16string& S);
  // Executes compiled statements in the current state, without resetting the
  // error record or collecting declarations.
  void Exec(const std::u16string& Txt);
  // Reads one statement of compiled text from the 1-based position P; the
  // errors of unbalanced blocks are recorded in the error record.
  std::u16string ReadStatement(const std::u16string& S, int32_t& P, TTokenSet Stops);

  int32_t VarCount() const { return VarList.Count(); }
  bool VarByIndex(int32_t I, TVar& V) const;
  void ClearFuncs() { FuncList.ClearAll(); }
  void SetProcessProc(TProcessProc P) { ProcessProc = std::move(P); }
  // Evaluates one expression given as source text; resets the error record.
  bool Calculate(const std::u16string& S, TVar& R);

  // Records the first error of a run; Line is compiled text.
  void SetError(std::u16string_view Msg, std::u16string_view Line, int32_t Code);

  // For native functions: throws EStringLimit when a text of Length units is more than the
  // run's MaxStringLength.
  void CheckStringLength(size_t Length) const;
  // Steps taken by the current run, or by the last one.
  uint64_t Steps() const { return FSteps; }

  int32_t BlockLevel = -1;
  TToken BlockCmd = tEMPTY;
  std::u16string GotoLabel;
  TVarList VarList;
  TFuncList FuncList;
  TProcList ProcList;
  TProcessProc ProcessProc;
  std::u16string LastString;
  std::u16string LastParsed;
  std::atomic<bool> Stop{false};
  int32_t ErrCode = 0;
  std::u16string ErrMsg;
  std::u16string ErrLine;
  TOnGetInclude OnGetInclude;
  TRunLimits Limits;

 private:
  friend struct TEngine;
  // Decoded compiled texts and parsed include texts; bounded, cleared when full.
  std::unordered_map<std::u16string, std::shared_ptr<const TTokenList>> FDecoded;
  std::unordered_map<std::u16string, std::shared_ptr<const TTokenList>> FIncludes;
  // Stack address at the outermost entry of the current run; 0 outside runs.
  std::uintptr_t FStackBase = 0;
  // Stack the run may use below FStackBase: a small amount until the run nests deeper, then
  // what the calling thread's measured stack allows.
  std::uintptr_t FStackBudget = 0;
  bool FStackMeasured = false;
  // The run's budget: steps taken, and the step count at which the limits are checked next.
  uint64_t FSteps = 0;
  uint64_t FNextCheck = 0;
  // Start of the run's clock (steady clock, nanoseconds); 0 until its first check.
  int64_t FClockStart = 0;
  // Texts shorter than this need neither a length check nor a step for their copy.
  size_t FQuickText = TextPerStep;
};

// Applies a two-operand operator (tADD, tEQU, tAND, tSHL, tPWR ...) with the
// script's rules; false when the operation fails. Native functions use it to
// compare values the way scripts do.
bool ApplyOperator(TToken Op, const TValue& A, const TValue& B, TValue& R);
// Unary tADD, tSUB or tNOT.
bool ApplyUnary(TToken Op, const TValue& A, TValue& R);

}  // namespace corvina::script
