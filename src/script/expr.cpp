// Expressions: the recursive-descent evaluator over compiled tokens and the
// operators on values.
#include <cmath>
#include <limits>

#include "script/engine.h"

namespace corvina::script {

// ---- operators on values ----

namespace {

// The kinds of the two operands pick a rule through RuleTable, and the rule converts both operands
// to its own type before it computes. Rules hand on operators they don't cover, in the direction
// ruS or ruB to ruF to ruI, so the chain ends. Integer with String maps to ruF, so adding a number
// to a text is arithmetic; texts are joined only for String with String or Empty. A false result
// means the operands don't fit, and Binary turns that into an error.
enum TRule { ruE, ruI, ruL, ruF, ruS, ruB };

// Left kind by right kind, in the order of TValueKind.
constexpr TRule RuleTable[6][6] = {
    {ruE, ruI, ruL, ruF, ruS, ruB},  // Empty
    {ruI, ruI, ruL, ruF, ruF, ruI},  // Integer
    {ruL, ruL, ruL, ruF, ruF, ruL},  // Int64
    {ruF, ruF, ruF, ruF, ruF, ruF},  // Float
    {ruS, ruF, ruF, ruF, ruS, ruB},  // String
    {ruB, ruI, ruL, ruF, ruB, ruB},  // Boolean
};

bool IsComparison(TToken Op) {
  return Op == tEQU || Op == tNEQ || Op == tLS || Op == tGT || Op == tLSE || Op == tGTE;
}

// Cmp < 0, = 0, > 0 turned into the comparison's truth value.
bool CompareResult(TToken Op, int Cmp) {
  switch (Op) {
    case tEQU: return Cmp == 0;
    case tNEQ: return Cmp != 0;
    case tLS: return Cmp < 0;
    case tGT: return Cmp > 0;
    case tLSE: return Cmp <= 0;
    default: return Cmp >= 0;
  }
}

template <class T>
int Three(T A, T B) { return A < B ? -1 : (B < A ? 1 : 0); }

// Keeps infinities and NaN out of computed values: an overflow such as 1E308 * 10 makes the
// operator fail and leaves R untouched.
bool FloatResult(double V, TValue& R) {
  if (!std::isfinite(V)) return false;
  R = TValue::Float(V);
  return true;
}

bool FloatDivide(double A, double B, TValue& R) {
  if (B == 0) return false;
  return FloatResult(A / B, R);
}

// Squares the base once per bit of the exponent and multiplies in the squares whose bit is set.
// For 2 to the power 10 (binary 1010) that is 4 * 256 = 1024. An exponent of 0 gives 1 for any
// base. Power limits Exp to the 32-bit range, so negating it cannot overflow.
bool IntPower(double Base, int64_t Exp, double& R) {
  uint64_t N = Exp < 0 ? static_cast<uint64_t>(-Exp) : static_cast<uint64_t>(Exp);
  double Result = 1, Sq = Base;
  while (N) {
    if (N & 1) Result *= Sq;
    N >>= 1;
    if (N) Sq *= Sq;
  }
  // The positive power itself must not overflow, also when its reciprocal
  // is taken.
  if (!std::isfinite(Result)) return false;
  if (Exp < 0) {
    // Covers a zero base with a negative exponent, and also a positive power so small that it
    // underflowed to 0; neither has a finite reciprocal.
    if (Result == 0) return false;
    Result = 1 / Result;
  }
  R = Result;
  return true;
}

bool Power(const TValue& A, const TValue& B, TValue& R) {
  double X, Y;
  if (!A.ToFloat(X) || !B.ToFloat(Y)) return false;
  double V;
  // Whole exponents go through repeated multiplication, which also works for negative bases: -2 to
  // the power 3 is -8. With any other exponent a negative base is refused, since the result would
  // not be real.
  if (std::trunc(Y) == Y && std::fabs(Y) <= 2147483647.0) {
    if (!IntPower(X, static_cast<int64_t>(Y), V)) return false;
  } else if (X == 0) {
    V = 0;
  } else {
    // e to the power Y ln X, computed by pow for the last bit of precision.
    if (X < 0) return false;
    V = std::pow(X, Y);
  }
  return FloatResult(V, R);
}

// Add, subtract and multiply are done in 64 bits, where no result of two 32-bit operands can
// overflow, and then checked against the Integer range: 2147483647 + 1 becomes the Float
// 2147483648. Division gives a Float even when it comes out even, and fails for a zero divisor.
bool RuleI(TToken Op, const TValue& A, const TValue& B, TValue& R) {
  int32_t X, Y;
  if (!A.ToInteger(X) || !B.ToInteger(Y)) return false;
  int64_t W;
  switch (Op) {
    case tADD: W = int64_t(X) + Y; break;
    case tSUB: W = int64_t(X) - Y; break;
    case tMUL: W = int64_t(X) * Y; break;
    case tDIV: return FloatDivide(X, Y, R);
    case tAND: R = TValue::Integer(X & Y); return true;
    case tOR: R = TValue::Integer(X | Y); return true;
    case tXOR: R = TValue::Integer(X ^ Y); return true;
    // The count is taken modulo 32, because C++ leaves larger shifts undefined: 1 SHL 33 gives 2.
    // Both shifts work on the unsigned pattern, so SHR fills with zeros and -1 SHR 28 gives 15.
    case tSHL: R = TValue::Integer(static_cast<int32_t>(static_cast<uint32_t>(X) << (Y & 31))); return true;
    case tSHR: R = TValue::Integer(static_cast<int32_t>(static_cast<uint32_t>(X) >> (Y & 31))); return true;
    default: R = TValue::Boolean(CompareResult(Op, Three(X, Y))); return true;
  }
  // 32-bit overflow falls back to the same operation in floating point.
  if (W >= INT32_MIN && W <= INT32_MAX) R = TValue::Integer(static_cast<int32_t>(W));
  else R = TValue::Float(static_cast<double>(W));
  return true;
}

// Unlike RuleI, overflow wraps around here: the largest Int64 plus 1 gives the smallest. The
// arithmetic runs on unsigned copies because signed overflow is undefined in C++.
bool RuleL(TToken Op, const TValue& A, const TValue& B, TValue& R) {
  int64_t X, Y;
  if (!A.ToInt64(X) || !B.ToInt64(Y)) return false;
  uint64_t UX = static_cast<uint64_t>(X), UY = static_cast<uint64_t>(Y);
  switch (Op) {
    case tADD: R = TValue::Int64(static_cast<int64_t>(UX + UY)); return true;
    case tSUB: R = TValue::Int64(static_cast<int64_t>(UX - UY)); return true;
    case tMUL: R = TValue::Int64(static_cast<int64_t>(UX * UY)); return true;
    // Both operands become doubles first, so values beyond 2^53 in magnitude may be rounded before
    // the division.
    case tDIV: return FloatDivide(static_cast<double>(X), static_cast<double>(Y), R);
    case tAND: R = TValue::Int64(X & Y); return true;
    case tOR: R = TValue::Int64(X | Y); return true;
    case tXOR: R = TValue::Int64(X ^ Y); return true;
    case tSHL: R = TValue::Int64(static_cast<int64_t>(UX << (Y & 63))); return true;
    case tSHR: R = TValue::Int64(static_cast<int64_t>(UX >> (Y & 63))); return true;
    default: R = TValue::Boolean(CompareResult(Op, Three(X, Y))); return true;
  }
}

bool RuleF(TToken Op, const TValue& A, const TValue& B, TValue& R) {
  // Bit operators need whole numbers, so they go to RuleI, and the operation fails if an operand
  // does not convert to a 32-bit integer.
  if (Op == tAND || Op == tOR || Op == tXOR || Op == tSHL || Op == tSHR) return RuleI(Op, A, B, R);
  double X, Y;
  if (!A.ToFloat(X) || !B.ToFloat(Y)) return false;
  switch (Op) {
    case tADD: return FloatResult(X + Y, R);
    case tSUB: return FloatResult(X - Y, R);
    case tMUL: return FloatResult(X * Y, R);
    case tDIV: return FloatDivide(X, Y, R);
    default:
      // Three returns 0 when neither value is less than the other, so without this test a NaN
      // would compare as equal to everything.
      if (std::isnan(X) || std::isnan(Y)) return false;
      R = TValue::Boolean(CompareResult(Op, Three(X, Y)));
      return true;
  }
}

// Comparison goes by code units and not by numeric value, so '10' is less than '9'. Operators
// other than + and the comparisons treat both texts as numbers through RuleF.
bool RuleS(TToken Op, const TValue& A, const TValue& B, TValue& R) {
  if (Op == tADD) {
    R = TValue::String(A.ToText() + B.ToText());
    return true;
  }
  if (IsComparison(Op)) {
    // Empty takes part as the empty text; std::u16string compares code units.
    int Cmp = A.ToText().compare(B.ToText());
    R = TValue::Boolean(CompareResult(Op, Cmp < 0 ? -1 : (Cmp > 0 ? 1 : 0)));
    return true;
  }
  return RuleF(Op, A, B, R);
}

// AND, OR and XOR are logical here, not bitwise, and both operands have already been evaluated, so
// nothing is short-circuited. Comparisons order False (0) before True (1). Other arithmetic goes
// to RuleF and gives a Float.
bool RuleB(TToken Op, const TValue& A, const TValue& B, TValue& R) {
  if (Op == tAND || Op == tOR || Op == tXOR || IsComparison(Op)) {
    bool X, Y;
    if (!A.ToBoolean(X) || !B.ToBoolean(Y)) return false;
    if (Op == tAND) R = TValue::Boolean(X && Y);
    else if (Op == tOR) R = TValue::Boolean(X || Y);
    else if (Op == tXOR) R = TValue::Boolean(X != Y);
    else R = TValue::Boolean(CompareResult(Op, Three(int(X), int(Y))));
    return true;
  }
  if (Op == tSHL || Op == tSHR) return RuleI(Op, A, B, R);
  return RuleF(Op, A, B, R);
}

// Accepts an optional sign and decimal digits only, with blanks around them trimmed; a blank text
// or a lone sign is refused. R is written only on success.
bool ReadsAsInteger(const std::u16string& S, int32_t& R) {
  std::u16string_view T = TrimBlanks(S);
  size_t I = (!T.empty() && (T[0] == u'+' || T[0] == u'-')) ? 1 : 0;
  if (I == T.size()) return false;
  int64_t V = 0;
  for (size_t K = I; K < T.size(); ++K) {
    if (T[K] < u'0' || T[K] > u'9') return false;
    V = V * 10 + (T[K] - u'0');
    // Checked after every digit, so V stays small enough for the next multiplication however long
    // the text is. The limit is one above INT32_MAX to let the digits of -2147483648 through; the
    // range test after the sign is applied refuses a positive 2147483648.
    if (V > int64_t(INT32_MAX) + 1) return false;
  }
  if (T[0] == u'-') V = -V;
  if (V < INT32_MIN || V > INT32_MAX) return false;
  R = static_cast<int32_t>(V);
  return true;
}

}  // namespace

// R may be the same object as A, as in Binary, so every rule must finish reading its operands
// before it assigns R. The power operator bypasses the table: it converts operands of any kind to
// floating point.
bool ApplyOperator(TToken Op, const TValue& A, const TValue& B, TValue& R) {
  if (Op == tPWR) return Power(A, B, R);
  switch (RuleTable[A.Kind()][B.Kind()]) {
    case ruE:
      // Two Empty values count as equal, so =, <= and >= are true and the other comparisons false.
      // Other operators give Empty again, except division, which fails.
      if (Op == tDIV) return false;
      if (IsComparison(Op)) R = TValue::Boolean(CompareResult(Op, 0));
      else R = TValue();
      return true;
    case ruI: return RuleI(Op, A, B, R);
    case ruL: return RuleL(Op, A, B, R);
    case ruF: return RuleF(Op, A, B, R);
    case ruS: return RuleS(Op, A, B, R);
    case ruB: return RuleB(Op, A, B, R);
  }
  return false;
}

// A and R may be the same object; Unary calls it that way. Plus returns the operand unchanged,
// without converting a text to a number.
bool ApplyUnary(TToken Op, const TValue& A, TValue& R) {
  if (Op == tADD) {
    R = A;
    return true;
  }
  if (Op == tSUB) {
    switch (A.Kind()) {
      case vkEmpty: R = TValue::Integer(0); return true;
      case vkInteger:
        // Negating in unsigned arithmetic avoids undefined overflow; -2147483648 comes out as
        // itself.
        R = TValue::Integer(static_cast<int32_t>(0u - static_cast<uint32_t>(A.AsInteger())));
        return true;
      case vkInt64:
        R = TValue::Int64(static_cast<int64_t>(0u - static_cast<uint64_t>(A.AsInt64())));
        return true;
      case vkFloat: R = TValue::Float(-A.AsFloat()); return true;
      case vkString: {
        double F;
        if (!A.ToFloat(F)) return false;
        R = TValue::Float(-F);
        return true;
      }
      case vkBoolean: R = TValue::Integer(A.AsBoolean() ? 1 : 0); return true;
    }
    return false;
  }
  if (Op == tNOT) {
    switch (A.Kind()) {
      case vkEmpty: R = TValue::Integer(-1); return true;
      case vkInteger: R = TValue::Integer(~A.AsInteger()); return true;
      case vkInt64: R = TValue::Int64(~A.AsInt64()); return true;
      case vkFloat: {
        int32_t I;
        if (!A.ToInteger(I)) return false;
        R = TValue::Integer(~I);
        return true;
      }
      case vkString: {
        int32_t I;
        bool B;
        // The integer reading is tried first, so NOT '5' is the bitwise -6 and not a truth value.
        // Only a text that is no 32-bit integer is tried as a boolean.
        if (ReadsAsInteger(A.AsString(), I)) R = TValue::Integer(~I);
        else if (A.ToBoolean(B)) R = TValue::Boolean(!B);
        else return false;
        return true;
      }
      case vkBoolean: R = TValue::Boolean(!A.AsBoolean()); return true;
    }
  }
  return false;
}

// ---- the evaluator ----

namespace {

// Number literals: digits with separators; a lone separator of its kind is the
// decimal mark, the other kind is grouping.
bool StrToNumber(std::u16string_view S, double& R) {
  S = TrimBlanks(S);
  size_t Dots = 0, Commas = 0;
  char16_t LastSep = 0;
  for (char16_t C : S) {
    if (C == u'.') { ++Dots; LastSep = C; }
    else if (C == u',') { ++Commas; LastSep = C; }
    else if (!((C >= u'0' && C <= u'9') || C == u'+' || C == u'-')) return false;
  }
  std::u16string T;
  for (char16_t C : S) {
    // The last separator decides which kind is the decimal mark, provided it occurs once: 1,234.5
    // and 1.234,5 both become 1234.5, and a lone comma as in 1,5 is a decimal mark too. If the
    // last kind occurs more than once, as in 1.234.567, nothing is dropped and the checks below
    // refuse the text.
    if (LastSep == u'.' && Dots == 1 && C == u',') continue;
    if (LastSep == u',' && Commas == 1) {
      if (C == u'.') continue;
      if (C == u',') C = u'.';
    }
    T += C;
  }
  // A sign, digits and at most one decimal point; no exponent.
  size_t I = (!T.empty() && (T[0] == u'+' || T[0] == u'-')) ? 1 : 0;
  size_t Digits = 0, Points = 0;
  for (; I < T.size(); ++I) {
    if (T[I] == u'.') ++Points;
    else if (T[I] >= u'0' && T[I] <= u'9') ++Digits;
    else return false;
  }
  return Digits > 0 && Points <= 1 && TextToFloat(T, R);
}

// A cursor over one expression. Code and Text describe the current token, while Idx already points
// to the one after it. Code that reads ahead through Idx, such as ReadIndex and ReadParams, leaves
// Code and Text on the old token until Next is called.
struct TEval {
  TPasCalc& C;
  TSpan Expr;
  size_t Idx;
  int32_t Code;
  std::u16string_view Text;

  void Next() {
    if (Idx >= Expr.Size()) {
      Code = tEMPTY;
      Text = {};
      return;
    }
    Code = Expr[Idx].Code;
    Text = Expr[Idx].Text;
    ++Idx;
  }
  bool Failed() const { return C.ErrCode != 0; }
};

// A higher number binds tighter; 0 marks a token that is no two-operand operator and so ends the
// expression. Comparisons bind tighter than AND and OR, so A = 1 AND B = 2 needs no parentheses.
int Precedence(int32_t Code) {
  switch (Code) {
    case tOR: case tXOR: return 1;
    case tAND: return 2;
    case tEQU: case tNEQ: case tLS: case tGT: case tLSE: case tGTE: return 3;
    case tADD: case tSUB: return 4;
    case tMUL: case tDIV: return 5;
    case tPWR: case tSHL: case tSHR: return 6;
    default: return 0;
  }
}

CORVINA_NOINLINE void OperandError(TEval& E, int32_t Op) {
  TEngine::Fail(E.C, u"Invalid operand types for \"", TokenStr[Op], E.Expr, 5, u"\"");
}

// Declared ahead because the recursion is circular: Binary calls Unary, Unary calls Factor, and
// Factor calls Binary again for a part in parentheses.
void Binary(TEval& E, int MinPrec, TValue& R);

}  // namespace

bool TEngine::ReadIndex(TPasCalc& C, TSpan T, size_t& I, std::u16string& Out) {
  Out.clear();
  if (I >= T.Size()) {
    SetError(C, u"Invalid string index", T, 1);
    return false;
  }
  if (NextCode(T, I) != tLARR) {
    SetError(C, u"[ expected", T, 22);
    return false;
  }
  const size_t From = I;
  // Counts inner brackets only. In [B[1]] the inner ] finds Depth at 1 and lowers it to 0; the
  // outer ] finds 0 and ends the group.
  int32_t Depth = 0;
  for (;;) {
    if (I >= T.Size() || T[I].Code == tEMPTY) {
      SetError(C, u"] expected", T, 21);
      return false;
    }
    int32_t Code = T[I++].Code;
    if (Code == tLARR) ++Depth;
    else if (Code == tRARR && Depth-- == 0) break;
  }
  // Parts split at commas outside parentheses and brackets, each evaluated.
  const TSpan Inside = T.Sub(From, I - 1);
  int32_t Nest = 0;
  size_t Start = 0;
  // Runs one step past the last token, so that the part after the last comma, or the only part, is
  // handled too.
  for (size_t K = 0; K <= Inside.Size(); ++K) {
    if (K < Inside.Size()) {
      int32_t Code = Inside[K].Code;
      if (Code == tLBR || Code == tLARR) ++Nest;
      else if (Code == tRBR || Code == tRARR) --Nest;
      if (Code != tCOMMA || Nest != 0) continue;
    }
    TSpan Part = Inside.Sub(Start, K);
    Start = K + 1;
    TValue V;
    if (!Evaluate(C, Part, V)) {
      FailReadable(C, u"Error in expression: ", Part, T, 1);
      return false;
    }
    int32_t N;
    if (!V.ToInteger(N)) {
      FailReadable(C, u"Invalid index: ", Part, T, 5);
      return false;
    }
    if (!Out.empty()) Out += u',';
    Out += IntToText(N);
  }
  return true;
}

bool TEngine::ReadParams(TPasCalc& C, TSpan T, size_t& I, std::vector<TSpan>& Args) {
  Args.clear();
  if (I >= T.Size() || T[I].Code != tLBR) return true;
  ++I;
  const size_t From = I;
  int32_t Depth = 0;
  for (;;) {
    if (I >= T.Size() || T[I].Code == tEMPTY) {
      FailReadable(C, u"Invalid function params: ", T.Sub(From, I), T, 1);
      return false;
    }
    int32_t Code = T[I++].Code;
    if (Code == tLBR) ++Depth;
    else if (Code == tRBR && Depth-- == 0) break;
  }
  // The arguments are handed over as unevaluated token ranges that view the tokens of T, so those
  // must outlive Args.
  Args = SplitArguments(T.Sub(From, I - 1));
  return true;
}

// An array has no entry of its own: each element is a variable named like A[1] or A[1,2]. Testing
// for the bracket right after the name keeps AB[1] from counting as an element of A.
bool TEngine::ArrayExists(const TVarList& L, std::u16string_view N) {
  for (const TVar& V : L)
    if (V.Name.size() > N.size() && V.Name[N.size()] == u'[' && V.Name.compare(0, N.size(), N) == 0)
      return true;
  return false;
}

int32_t TEngine::PlainOrArray(const TVarList& L, std::u16string_view N, bool& Array) {
  Array = false;
  int32_t Found = -1;
  // The scan goes on after the plain variable is found, since an array element of the same name
  // may come later in the list.
  for (int32_t I = 0; I < L.Count(); ++I) {
    const std::u16string& Name = L[I].Name;
    if (Name.size() < N.size() || Name.compare(0, N.size(), N) != 0) continue;
    if (Name.size() == N.size()) {
      if (Found < 0) Found = I;
    } else if (Name[N.size()] == u'[') {
      Array = true;
    }
  }
  return Found;
}

// Script positions start at 1: for a text of length 5, "1" gives At = 0 and "5" gives 4, while "0"
// and "6" are errors. An empty text has no valid index. At is set only on success.
bool TEngine::CharIndex(TPasCalc& C, const std::u16string& B, size_t Len, TSpan Line, size_t& At) {
  if (B.empty()) {
    SetError(C, u"Empty string index", Line, 19);
    return false;
  }
  if (B.find(u',') != std::u16string::npos) {
    SetError(C, u"Invalid string index", Line, 19);
    return false;
  }
  int32_t N;
  double F;
  if (!TextToFloat(B, F) || std::trunc(F) != F || !TValue(B).ToInteger(N)) {
    Fail(C, u"Invalid string index : ", B, Line, 19);
    return false;
  }
  if (N < 1 || static_cast<size_t>(N) > Len) {
    Fail(C, u"String index out of range: ", B, Line, 19);
    return false;
  }
  At = static_cast<size_t>(N - 1);
  return true;
}

namespace {

CORVINA_NOINLINE void CallName(TEval& E, std::u16string_view N, TValue& R) {
  TPasCalc& C = E.C;
  std::vector<TSpan> Args;
  if (!TEngine::ReadParams(C, E.Expr, E.Idx, Args)) return;
  // Procedures are looked up first, so one that shares its name with a function takes precedence.
  if (C.ProcList.ProcIndex(N) >= 0) {
    if (!TEngine::CallProcedure(C, N, Args, R, E.Expr))
      TEngine::Fail(C, u"Error in procedure: ", N, E.Expr, 7);
  } else if (!TEngine::CallFunction(C, N, Args, R, E.Expr)) {
    TEngine::Fail(C, u"Error in function: ", N, E.Expr, 7);
  }
}

// Handles a plain variable N, an array element or character N[i], and a character of an array
// element N[i][j]. With A[1] = 'xyz', A[1][3] looks up the variable A[1] and returns its third
// character, 'z'. R is not assigned on failure.
CORVINA_NOINLINE void ReadVariable(TEval& E, std::u16string_view N, TValue& R) {
  TPasCalc& C = E.C;
  std::u16string A, B;
  bool HasA = false, HasB = false;
  if (PeekCode(E.Expr, E.Idx) == tLARR) {
    if (!TEngine::ReadIndex(C, E.Expr, E.Idx, A)) return;
    HasA = true;
    if (PeekCode(E.Expr, E.Idx) == tLARR) {
      if (!TEngine::ReadIndex(C, E.Expr, E.Idx, B)) return;
      HasB = true;
    }
  }
  // One group after a plain variable indexes its characters.
  if (HasA && !HasB && C.VarList.VarExist(N)) {
    B = std::move(A);
    HasA = false;
    HasB = true;
  }
  int32_t VI;
  std::u16string Target;
  if (HasA) {
    // Reached with a plain variable only when two groups follow it, since a single group was
    // turned into a character index above.
    if (C.VarList.VarExist(N)) {
      TEngine::Fail(C, u"Variable with same name exist : ", N, E.Expr, 24);
      return;
    }
    Target.assign(N);
    Target += u'[' + A + u']';
    VI = C.VarList.VarIndex(Target);
  } else {
    bool Array;
    VI = TEngine::PlainOrArray(C.VarList, N, Array);
    if (Array) {
      TEngine::Fail(C, u"Array with same name exist : ", N, E.Expr, 24);
      return;
    }
  }
  // Name may view Target, so Target must stay alive and unchanged for as long as Name is used.
  const std::u16string_view Name = HasA ? std::u16string_view(Target) : N;
  if (VI < 0) {
    TEngine::Fail(C, u"Variable not found: ", Name, E.Expr, 3);
    return;
  }
  const TValue& V = C.VarList[VI].Value;
  if (!HasB) {
    if (TEngine::CopyStep(C, V, E.Expr)) R = V;
    return;
  }
  if (!V.IsString()) {
    TEngine::Fail(C, u"Invalid variable type: ", Name, E.Expr, 5);
    return;
  }
  size_t At;
  if (!TEngine::CharIndex(C, B, V.AsString().size(), E.Expr, At)) return;
  R = TValue::String(std::u16string(1, V.AsString()[At]));
}

CORVINA_NOINLINE void Literal(TEval& E, TValue& R) {
  std::u16string_view T = E.Text;
  if (!T.empty() && T[0] == u'\'') {
    // The length test matters for a lone quote, which is both the first and the last character.
    // Two quotes give the empty text.
    if (T.size() < 2 || T.back() != u'\'') {
      TEngine::Fail(E.C, u"Unterminated string: ", T, E.Expr, 6);
      return;
    }
    R = TValue::String(std::u16string(T.substr(1, T.size() - 2)));
    return;
  }
  double F;
  if (!StrToNumber(T, F)) {
    TEngine::Fail(E.C, u"Invalid number: ", T, E.Expr, 1);
    return;
  }
  // The limits are exclusive, so 2147483646 is the largest literal that becomes an Integer and
  // 2147483647 is already a Float. A dot also makes it a Float, as in 5.0.
  if (T.find(u'.') == std::u16string_view::npos && F > -2147483647.0 && F < 2147483647.0)
    R = TValue::Integer(static_cast<int32_t>(F));
  else
    R = TValue::Float(F);
}

// On entry the current token is the first of the operand; on success it is the first one after it.
// Binary relies on this to find the next operator there.
void Factor(TEval& E, TValue& R) {
  switch (E.Code) {
    case tLBR:
      // Each parenthesis adds native stack frames, so the nesting is checked before going deeper.
      if (!TEngine::NestingOk(E.C, E.Expr)) return;
      E.Next();
      Binary(E, 1, R);
      if (E.Failed()) return;
      if (E.Code == tRBR) E.Next();
      else TEngine::SetError(E.C, u"')' expected", E.Expr, 2);
      return;
    case tTRUE:
    case tFALSE:
      R = TValue::Boolean(E.Code == tTRUE);
      E.Next();
      return;
    case tCON:
      Literal(E, R);
      if (!E.Failed()) E.Next();
      return;
    case tVR: {
      std::u16string_view N = E.Text;
      TPasCalc& C = E.C;
      // An opening parenthesis makes any name a call, even an unknown one. Without it, a function
      // or procedure name still means a call and hides a variable of the same name.
      if (PeekCode(E.Expr, E.Idx) == tLBR || C.FuncList.FuncIndex(N) >= 0 || C.ProcList.ProcIndex(N) >= 0)
        CallName(E, N, R);
      else
        ReadVariable(E, N, R);
      // CallName and ReadVariable move only Idx past parameters and indexes; this loads the token
      // that follows them.
      if (!E.Failed()) E.Next();
      return;
    }
    default:
      TEngine::Fail(E.C, u"Unknown or invalid operator in expression: ", E.Text, E.Expr, 1);
  }
}

// Takes at most one prefix operator and applies it before any two-operand operator, so -2 to the
// power 2 is 4 and NOT A = B means (NOT A) = B.
void Unary(TEval& E, TValue& R) {
  const int32_t Op = E.Code;
  const bool HasOp = Op == tADD || Op == tSUB || Op == tNOT;
  if (HasOp) E.Next();
  Factor(E, R);
  if (HasOp && !E.Failed() && !ApplyUnary(static_cast<TToken>(Op), R, R)) OperandError(E, Op);
}

// Precedence climbing over the six two-operand levels, all left-associative:
// the same order of evaluation as one function per level, with fewer frames
// per level of parentheses.
void Binary(TEval& E, int MinPrec, TValue& R) {
  Unary(E, R);
  for (;;) {
    if (E.Failed()) return;
    const int Prec = Precedence(E.Code);
    if (Prec == 0 || Prec < MinPrec) return;
    const int32_t Op = E.Code;
    E.Next();
    TValue B;
    // Nothing binds tighter than level 6, so its right operand is a single Unary. Elsewhere Prec +
    // 1 stops the right side at an operator of the same level: 10 - 4 - 3 is (10 - 4) - 3 = 3,
    // while 2 + 3 * 4 first gets 12 as its right operand.
    if (Prec == 6) Unary(E, B);
    else Binary(E, Prec + 1, B);
    if (E.Failed()) return;
    if (!ApplyOperator(static_cast<TToken>(Op), R, B, R)) {
      OperandError(E, Op);
      return;
    }
    // Checked after every operator, so repeated joining cannot grow a text far past the run's
    // limit before it is noticed.
    if (!TEngine::ProducedOk(E.C, R, E.Expr)) return;
  }
}

}  // namespace

// Also entered recursively, for instance for each index part, hence the nesting check at the
// start. After a failure R may hold a partial result, so callers must test the return value first.
bool TEngine::Evaluate(TPasCalc& C, TSpan S, TValue& R) {
  R = TValue();
  if (!NestingOk(C, S)) return false;
  TEval E{C, S, 0, tEMPTY, {}};
  E.Next();
  if (E.Code == tEMPTY) {
    SetError(C, u"Empty string - not expression", S, 1);
    return false;
  }
  Binary(E, 1, R);
  // One stray token after the expression is tolerated.
  E.Next();
  // With 1 2 the current token is the 2, and stepping over it reaches the end, so the result is 1.
  // With 1 2 3 a token remains and the call returns false without recording an error here; callers
  // such as ReadIndex report it themselves. At the end of the span Next just yields tEMPTY again.
  return C.ErrCode == 0 && E.Code == tEMPTY;
}

}  // namespace corvina::script
