// Statements: statement lists, the statement handlers and the transfers of
// control (BREAK, CONTINUE, EXIT, GOTO) between nested lists.
#include "script/engine.h"

namespace corvina::script {

namespace {

constexpr TTokenSet SemiSet = TokenSet({tSEMI});

using TEng = TEngine;

// Evaluates a condition; false (error recorded) when it fails or is no truth value.
CORVINA_NOINLINE bool Condition(TPasCalc& C, TSpan S, bool& Result) {
  TValue V;
  if (!TEng::Evaluate(C, S, V)) {
    TEng::SetError(C, u"Error in expression", S, 1);
    return false;
  }
  if (!V.ToBoolean(Result)) {
    TEng::SetError(C, u"Invalid condition type", S, 5);
    return false;
  }
  return true;
}

// After a loop pass: true when the loop ends. EXIT and GOTO stay pending.
bool PassEndsLoop(TPasCalc& C, TSpan St) {
  TEng::CheckStop(C, St);
  if (C.ErrCode != 0) return true;
  switch (C.BlockCmd) {
    case tEXIT:
    case tGOTO: return true;
    case tBREAK: C.BlockCmd = tEMPTY; return true;
    case tCONTINUE: C.BlockCmd = tEMPTY; return false;
    default: return false;
  }
}

// The target of an assignment whose value V is computed: a variable, an array
// element, or one character of a variable's text.
CORVINA_NOINLINE void Store(TPasCalc& C, TSpan St, std::u16string_view N, std::u16string& A, bool HasA,
                            std::u16string& B, bool HasB, const TValue& V) {
  if (HasA && !HasB && C.VarList.VarExist(N)) {
    B = std::move(A);
    HasA = false;
    HasB = true;
  }
  if (!IsValidName(N)) {
    TEng::Fail(C, u"Invalid variable name: ", N, St, 4);
    return;
  }
  if (!HasA && TEng::ArrayExists(C.VarList, N)) {
    TEng::Fail(C, u"Array with same name exist : ", N, St, 24);
    return;
  }
  if (HasA && C.VarList.VarExist(N)) {
    TEng::Fail(C, u"Variable with same name exist : ", N, St, 24);
    return;
  }
  if (!HasB) {
    // The variable keeps a copy of the text.
    if (!TEng::CopyStep(C, V, St)) return;
    if (HasA) C.VarList.SetValue(std::u16string(N) + u'[' + A + u']', V);
    else C.VarList.SetValue(N, V);
    return;
  }
  std::u16string Target(N);
  if (HasA) Target += u'[' + A + u']';

  int32_t TI = C.VarList.VarIndex(Target);
  if (TI < 0) {
    TEng::Fail(C, u"Variable not found :", Target, St, 3);
    return;
  }
  if (!C.VarList[TI].Value.IsString()) {
    TEng::Fail(C, u"Invalid variable type: ", Target, St, 5);
    return;
  }
  // The text is copied, changed and stored back.
  if (!TEng::Step(C, St, 2 * TEng::TextSteps(C.VarList[TI].Value.AsString().size()))) return;
  std::u16string Text = C.VarList[TI].Value.AsString();
  size_t At;
  if (!TEng::CharIndex(C, B, Text.size(), St, At)) return;
  if (V.IsString()) {
    if (V.AsString().size() != 1) {
      TEng::Fail(C, u"Character expected: '", V.AsString(), St, 20, u"'");
      return;
    }
    Text[At] = V.AsString()[0];
  } else {
    int32_t Code;
    if (!V.ToInteger(Code)) {
      TEng::Fail(C, u"Invalid variable type: ", Target, St, 5);
      return;
    }
    if (Code < 0 || Code > 255) {
      TEng::Fail(C, u"Character value out of range: ", IntToText(Code), St, 20);
      return;
    }
    Text[At] = static_cast<char16_t>(Code);
  }
  C.VarList[TI].Value = TValue::String(std::move(Text));
}

// Checks the token after the target; false (error recorded) unless it is
// :=, (, [ or nothing. P moves past it.
bool AssignmentToken(TPasCalc& C, TSpan R, size_t& P, bool& IsCall) {
  std::u16string_view NextText = P < R.Size() ? R[P].Text : std::u16string_view();
  int32_t Code = NextCode(R, P);
  if (Code != tASSIGN && Code != tLBR && Code != tLARR && Code != tEMPTY) {
    TEng::Fail(C, u"Found ", NextText, R, 1, u", expected :=, (, [ or ;");
    return false;
  }
  IsCall = Code != tASSIGN;
  return true;
}

// A call is the whole statement from its name on; its value is dropped.
TSpan AssignedExpression(TSpan R, size_t P, bool IsCall) { return IsCall ? TSpan{R.B - 1, R.E} : R.From(P); }

// A target with index groups: an array element or a character.
CORVINA_NOINLINE void DoIndexedAssign(TPasCalc& C, TSpan St, std::u16string_view N, TSpan R) {
  size_t P = 0;
  std::u16string A, B;
  bool HasB = false;
  if (!TEng::ReadIndex(C, R, P, A)) return;
  if (PeekCode(R, P) == tLARR) {
    if (!TEng::ReadIndex(C, R, P, B)) return;
    HasB = true;
  }
  bool IsCall;
  if (!AssignmentToken(C, R, P, IsCall)) return;
  const TSpan Expr = AssignedExpression(R, P, IsCall);
  TValue V;
  if (!TEng::Evaluate(C, Expr, V)) {
    TEng::SetError(C, u"Error in expression", Expr, 1);
    return;
  }
  if (!IsCall) Store(C, St, N, A, true, B, HasB, V);
}

CORVINA_NOINLINE void StorePlain(TPasCalc& C, TSpan St, std::u16string_view N, const TValue& V) {
  std::u16string A, B;
  Store(C, St, N, A, false, B, false, V);
}

// The common statement: a plain variable := expression, or a call.
CORVINA_NOINLINE void DoAssign(TPasCalc& C, TSpan St, std::u16string_view N, TSpan R) {
  if (PeekCode(R, 0) == tLARR) {
    DoIndexedAssign(C, St, N, R);
    return;
  }
  size_t P = 0;
  bool IsCall;
  if (!AssignmentToken(C, R, P, IsCall)) return;
  const TSpan Expr = AssignedExpression(R, P, IsCall);
  TValue V;
  if (!TEng::Evaluate(C, Expr, V)) {
    TEng::SetError(C, u"Error in expression", Expr, 1);
    return;
  }
  if (!IsCall) StorePlain(C, St, N, V);
}

CORVINA_NOINLINE void DoBlock(TPasCalc& C, TSpan St, TSpan R) {
  if (R.Empty() || R[R.Size() - 1].Code != tEND) {
    TEng::SetError(C, u"END expected", St, 10);
    return;
  }
  TEng::ExecList(C, R.Sub(0, R.Size() - 1));
}

CORVINA_NOINLINE void DoIf(TPasCalc& C, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  const TSpan Cond = SpanReadUntil(R, P, TokenSet({tTHEN}), Stopped);
  bool True;
  if (!Condition(C, Cond, True)) return;
  const TSpan ThenPart = TEng::ReadStatement(C, R, P, TokenSet({tSEMI, tELSE}));
  // The THEN part ends at the first ELSE outside blocks: a nested IF without
  // BEGIN..END leaves its ELSE to the outer IF.
  TEng::ExecList(C, True ? ThenPart : R.From(P));
}

CORVINA_NOINLINE bool LoopBound(TPasCalc& C, TSpan E, int32_t& Out) {
  TValue V;
  if (!TEng::Evaluate(C, E, V)) {
    TEng::SetError(C, u"Error in expression", E, 1);
    return false;
  }
  if (!V.ToInteger(Out)) {
    TEng::SetError(C, u"Invalid loop variable value ", E, 5);
    return false;
  }
  return true;
}

CORVINA_NOINLINE void DoFor(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  const TSpan Head = SpanReadUntil(R, P, TokenSet({tTO, tDOWNTO}), Stopped);
  if (Stopped != tTO && Stopped != tDOWNTO) {
    TEng::SetError(C, u"TO or DOWNTO expected", St, 12);
    return;
  }
  const bool Down = Stopped == tDOWNTO;
  size_t HP = 0;
  const std::u16string_view VarName = HP < Head.Size() ? Head[HP].Text : std::u16string_view();
  if (NextCode(Head, HP) != tVR) {
    TEng::SetError(C, u"FOR control variable expected", St, 13);
    return;
  }
  std::u16string_view OpText = HP < Head.Size() ? Head[HP].Text : std::u16string_view();
  if (NextCode(Head, HP) != tASSIGN) {
    // The second and third letters are Cyrillic: the message stays as users know it.
    TEng::Fail(C, u"Invalid \u043e\u0440erator: ", OpText, St, 9, u" (':=' expected ");
    return;
  }
  int32_t From, To;
  if (!LoopBound(C, Head.From(HP), From)) return;
  const TSpan Limit = SpanReadUntil(R, P, TokenSet({tDO}), Stopped);
  if (Stopped != tDO) {
    TEng::SetError(C, u"DO expected", St, 14);
    return;
  }
  if (!LoopBound(C, Limit, To)) return;
  const TSpan Body = R.From(P);
  // Set as the host's SetValue would: trimmed and upper-cased, once.
  const std::u16string Counter = UpperCaseText(TrimBlanks(VarName));
  // The bounds are fixed before the first pass; the pass at the limit is the
  // last, also at the ends of the 32-bit range.
  for (int64_t I = From; Down ? I >= To : I <= To; I += Down ? -1 : 1) {
    if (!C.VarList.SetValue(Counter, TValue::Integer(static_cast<int32_t>(I)))) {
      TEng::Fail(C, u"Invalid variable name: ", VarName, St, 1);
      return;
    }
    TEng::ExecList(C, Body);
    if (C.ErrCode != 0) return;
    if (PassEndsLoop(C, St)) return;
  }
}

CORVINA_NOINLINE void DoWhile(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  const TSpan Cond = SpanReadUntil(R, P, TokenSet({tDO}), Stopped);
  if (Stopped != tDO) {
    TEng::SetError(C, u"DO expected", St, 14);
    return;
  }
  const TSpan Body = R.From(P);
  for (;;) {
    bool True;
    if (!Condition(C, Cond, True) || !True) return;
    TEng::ExecList(C, Body);
    if (C.ErrCode != 0) return;
    if (PassEndsLoop(C, St)) return;
  }
}

CORVINA_NOINLINE void DoRepeat(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  // The body ends at the first UNTIL, whatever encloses it.
  const TSpan Body = SpanReadUntil(R, P, TokenSet({tUNTIL}), Stopped);
  if (Stopped != tUNTIL) {
    TEng::SetError(C, u"UNTIL expected", St, 16);
    return;
  }
  const TSpan Cond = R.From(P);
  for (;;) {
    TEng::ExecList(C, Body);
    if (C.ErrCode != 0) return;
    bool True;
    if (!Condition(C, Cond, True)) return;
    if (True) {
      if (C.BlockCmd == tBREAK || C.BlockCmd == tCONTINUE) C.BlockCmd = tEMPTY;
      return;
    }
    if (PassEndsLoop(C, St)) return;
  }
}

bool CompareCaseValues(const TValue& A, const TValue& B, int& Res) {
  Res = 0;
  if (A.IsString() != B.IsString()) return false;
  TValue R;
  if (!ApplyOperator(tGT, A, B, R)) return false;
  if (R.AsBoolean()) {
    Res = 1;
    return true;
  }
  if (!ApplyOperator(tLS, A, B, R)) return false;
  if (R.AsBoolean()) Res = -1;
  return true;
}

// Whether one label (a value or a range low..high) holds the selector;
// false with Error set when it cannot be evaluated or compared.
bool LabelMatches(TPasCalc& C, const TValue& Sel, TSpan Label, bool& Error) {
  size_t Dots = 0;
  while (Dots < Label.Size() && Label[Dots].Code != tCOMMA2) ++Dots;
  const bool Range = Dots < Label.Size();
  const TSpan LowE = Label.Sub(0, Dots);
  const TSpan HighE = Range ? Label.From(Dots + 1) : LowE;
  TValue Low, High;
  if (!TEng::Evaluate(C, LowE, Low)) {
    TEng::SetError(C, u"Error in expression", LowE, 1);
    Error = true;
    return false;
  }
  if (Range && !TEng::Evaluate(C, HighE, High)) {
    TEng::SetError(C, u"Error in expression", HighE, 1);
    Error = true;
    return false;
  }
  if (!Range) High = Low;
  int Cmp;
  if (!CompareCaseValues(Low, High, Cmp)) {
    TEng::SetError(C, u"Invalid typecast in CASE range", Label, 1);
    Error = true;
    return false;
  }
  if (Cmp > 0) std::swap(Low, High);
  if (Sel.IsString() != Low.IsString()) return false;
  int CL, CH;
  return CompareCaseValues(Sel, Low, CL) && CL >= 0 && CompareCaseValues(Sel, High, CH) && CH <= 0;
}

// Finds the statement a CASE runs (possibly none); false when it failed.
CORVINA_NOINLINE bool SelectCaseBranch(TPasCalc& C, TSpan St, TSpan R, TSpan& Run) {
  size_t P = 0;
  int32_t Stopped;
  const TSpan SelExpr = SpanReadUntil(R, P, TokenSet({tOF}), Stopped);
  if (Stopped != tOF) {
    TEng::SetError(C, u"OF expected", St, 14);
    return false;
  }
  TValue Sel;
  if (!TEng::Evaluate(C, SelExpr, Sel)) {
    TEng::SetError(C, u"Error in expression", SelExpr, 1);
    return false;
  }
  TSpan ElsePart = R.Sub(P, P);
  for (;;) {
    int32_t Code = PeekCode(R, P);
    if (Code == tEND) {
      Run = ElsePart;
      return true;
    }
    if (Code == tEMPTY) {
      TEng::SetError(C, u"Error in CASE statement", St, 1);
      return false;
    }
    if (Code == tELSE) {
      if (!ElsePart.Empty()) {
        TEng::SetError(C, u"Too many ELSEin CASE statement", St, 28);
        return false;
      }
      ++P;
      ElsePart = TEng::ReadStatement(C, R, P, SemiSet);
      continue;
    }
    const TSpan Labels = SpanReadUntil(R, P, TokenSet({tLBL}), Stopped);
    if (Stopped != tLBL) {
      TEng::SetError(C, u": expected", St, 29);
      return false;
    }
    if (Labels.Empty()) {
      TEng::SetError(C, u"Range defininition expected", St, 29);
      return false;
    }
    const TSpan Branch = TEng::ReadStatement(C, R, P, SemiSet);
    for (const TSpan& Label : SplitArguments(Labels)) {
      bool Error = false;
      if (LabelMatches(C, Sel, Label, Error)) {
        Run = Branch;
        return true;
      }
      if (Error) return false;
    }
  }
}

CORVINA_NOINLINE void DoCase(TPasCalc& C, TSpan St, TSpan R) {
  TSpan Run;
  if (SelectCaseBranch(C, St, R, Run) && !Run.Empty()) TEng::ExecList(C, Run);
}

void DoJump(TPasCalc& C, TSpan St, TSpan R, TToken Cmd, std::u16string_view Msg) {
  if (!R.Empty()) TEng::SetError(C, Msg, St, 1);
  C.BlockCmd = Cmd;
}

void DoGoto(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  std::u16string_view L = P < R.Size() ? R[P].Text : std::u16string_view();
  int32_t Code = NextCode(R, P);
  bool Ok = (Code == tVR || Code == tCON) && !L.empty();
  for (char16_t Ch : L) Ok = Ok && IsIdentChar(Ch);
  if (!Ok) {
    TEng::SetError(C, u"Invalid label in GOTO", St, 1);
    return;
  }
  if (P < R.Size()) {
    TEng::SetError(C, u"Error in GOTO statement", St, 1);
    return;
  }
  C.GotoLabel = L;
  C.BlockCmd = tGOTO;
}

void Dispatch(TPasCalc& C, TSpan St, const TSplit& S) {
  switch (S.Code) {
    case tVR: DoAssign(C, St, S.Text, S.Rest); return;
    case tBEGIN: DoBlock(C, St, S.Rest); return;
    case tIF: DoIf(C, S.Rest); return;
    case tFOR: DoFor(C, St, S.Rest); return;
    case tWHILE: DoWhile(C, St, S.Rest); return;
    case tREPEAT: DoRepeat(C, St, S.Rest); return;
    case tCASE: DoCase(C, St, S.Rest); return;
    case tBREAK: DoJump(C, St, S.Rest, tBREAK, u"Invalid BREAK operator"); return;
    case tCONTINUE: DoJump(C, St, S.Rest, tCONTINUE, u"Invalid CONTINUE operator"); return;
    case tEXIT: DoJump(C, St, S.Rest, tEXIT, u"Invalid EXIT operator"); return;
    case tGOTO: DoGoto(C, St, S.Rest); return;
    case tEND: TEng::SetError(C, u"Too many END", St, 11); return;
    case tELSE: TEng::SetError(C, u"ELSE without IF", St, 9); return;
    default: TEng::Fail(C, u"Invalid operator: ", S.Text, St, 9);
  }
}

// A GOTO searches the list from its start; the first statement with the label
// is taken, and P moves after it. False when the label is not in this list.
CORVINA_NOINLINE bool FindLabel(TPasCalc& C, TSpan Txt, size_t& P, TSpan& St, TSplit& S) {
  size_t Q = 0;
  for (;;) {
    TSpan Cand = TEng::ReadStatement(C, Txt, Q, SemiSet);
    if (Cand.Empty()) return false;
    TSplit CS = SpanSplitStatement(Cand);
    if (CS.HasLabel && CS.Label == C.GotoLabel) {
      St = Cand;
      S = CS;
      P = Q;
      return true;
    }
  }
}

CORVINA_NOINLINE void OutsideLoop(TPasCalc& C, TSpan Line) {
  TEng::Fail(C, TokenStr[C.BlockCmd], u" outside loop", Line, 15);
}

}  // namespace

void TEngine::CheckStop(TPasCalc& C, TSpan Line) {
  Step(C, Line);
  if (C.Stop) C.BlockCmd = tEXIT;
  if (C.ProcessProc) C.ProcessProc(C);
}

void TEngine::ExecList(TPasCalc& C, TSpan Txt) {
  if (!NestingOk(C, Txt)) return;
  ++C.BlockLevel;
  size_t P = 0;
  while (C.ErrCode == 0) {
    TSpan St = ReadStatement(C, Txt, P, SemiSet);
    if (St.Empty()) break;
    TSplit S = SpanSplitStatement(St);
    for (;;) {
      Dispatch(C, St, S);
      CheckStop(C, St);
      // A failed statement ends the list also when it jumped: a GOTO back would repeat it.
      if (C.BlockCmd == tEMPTY || C.ErrCode != 0) break;
      if (C.BlockLevel == 0 && (C.BlockCmd == tBREAK || C.BlockCmd == tCONTINUE)) {
        OutsideLoop(C, St);
        break;
      }
      if (C.BlockCmd != tGOTO || !FindLabel(C, Txt, P, St, S)) break;
      C.BlockCmd = tEMPTY;
    }
    if (C.BlockCmd != tEMPTY) break;
  }
  --C.BlockLevel;
  if (C.BlockLevel < 0 && C.BlockCmd == tGOTO)
    Fail(C, u"Label ", C.GotoLabel, Txt, 18, u" not exist or unreacheble");
}

void TPasCalc::Exec(const std::u16string& Txt) {
  TEngine::TRunScope Scope(*this);
  std::shared_ptr<const TTokenList> L = TEngine::Decoded(*this, Txt);
  TEngine::ExecList(*this, L->All());
}

}  // namespace corvina::script
