// Statements: statement lists, the statement handlers and the transfers of
// control (BREAK, CONTINUE, EXIT, GOTO) between nested lists.
#include "script/engine.h"

namespace corvina::script {

namespace {

constexpr TTokenSet SemiSet = TokenSet({tSEMI});

using TEng = TEngine;

bool Eval(TPasCalc& C, TSpan S, TValue& V) { return TEng::Evaluate(C, S, V); }

// Evaluates a condition; false (error recorded) when it fails or is no truth value.
bool Condition(TPasCalc& C, TSpan S, bool& Result) {
  TValue V;
  if (!Eval(C, S, V)) {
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
bool PassEndsLoop(TPasCalc& C) {
  TEng::CheckStop(C);
  switch (C.BlockCmd) {
    case tEXIT:
    case tGOTO: return true;
    case tBREAK: C.BlockCmd = tEMPTY; return true;
    case tCONTINUE: C.BlockCmd = tEMPTY; return false;
    default: return false;
  }
}

void DoAssign(TPasCalc& C, TSpan St, std::u16string_view NText, TSpan R) {
  std::u16string N(NText);
  size_t P = 0;
  std::u16string A, B;
  bool HasA = false, HasB = false;
  auto ReadGroup = [&](std::u16string& Out) { return TEng::ReadIndex(C, R, P, Out); };
  if (PeekCode(R, P) == tLARR) {
    if (!ReadGroup(A)) return;
    HasA = true;
    if (PeekCode(R, P) == tLARR) {
      if (!ReadGroup(B)) return;
      HasB = true;
    }
  }
  std::u16string_view NextText = P < R.Size() ? R[P].Text : std::u16string_view();
  int32_t Code = NextCode(R, P);
  if (Code != tASSIGN && Code != tLBR && Code != tLARR && Code != tEMPTY) {
    TEng::SetError(C, u"Found " + std::u16string(NextText) + u", expected :=, (, [ or ;", R, 1);
    return;
  }
  bool IsCall = Code != tASSIGN;
  // A call is the whole statement from its name on; its value is dropped.
  TSpan Expr = IsCall ? TSpan{R.B - 1, R.E} : R.From(P);
  TValue V;
  if (!Eval(C, Expr, V)) {
    TEng::SetError(C, u"Error in expression", Expr, 1);
    return;
  }
  if (IsCall) return;

  if (HasA && !HasB && C.VarList.VarExist(N)) {
    B = std::move(A);
    HasA = false;
    HasB = true;
  }
  if (!IsValidName(N)) {
    TEng::SetError(C, u"Invalid variable name: " + N, St, 4);
    return;
  }
  std::u16string Target = N;
  if (HasA) {
    if (C.VarList.VarExist(N)) {
      TEng::SetError(C, u"Variable with same name exist : " + N, St, 24);
      return;
    }
    Target += u'[' + A + u']';
  } else if (TEng::ArrayExists(C.VarList, N)) {
    TEng::SetError(C, u"Array with same name exist : " + N, St, 24);
    return;
  }
  if (!HasB) {
    C.VarList.SetValue(Target, V);
    return;
  }

  int32_t TI = C.VarList.VarIndex(Target);
  if (TI < 0) {
    TEng::SetError(C, u"Variable not found :" + Target, St, 3);
    return;
  }
  if (!C.VarList[TI].Value.IsString()) {
    TEng::SetError(C, u"Invalid variable type: " + Target, St, 5);
    return;
  }
  std::u16string Text = C.VarList[TI].Value.AsString();
  size_t At;
  if (!TEng::CharIndex(C, B, Text.size(), St, At)) return;
  char16_t Ch;
  if (V.IsString()) {
    if (V.AsString().size() != 1) {
      TEng::SetError(C, u"Character expected: '" + V.AsString() + u"'", St, 20);
      return;
    }
    Ch = V.AsString()[0];
  } else {
    int32_t Code32;
    if (!V.ToInteger(Code32)) {
      TEng::SetError(C, u"Invalid variable type: " + Target, St, 5);
      return;
    }
    if (Code32 < 0 || Code32 > 255) {
      TEng::SetError(C, u"Character value out of range: " + IntToText(Code32), St, 20);
      return;
    }
    Ch = static_cast<char16_t>(Code32);
  }
  Text[At] = Ch;
  C.VarList[TI].Value = TValue::String(std::move(Text));
}

void DoBlock(TPasCalc& C, TSpan St, TSpan R) {
  if (R.Empty() || R[R.Size() - 1].Code != tEND) {
    TEng::SetError(C, u"END expected", St, 10);
    return;
  }
  TEng::ExecList(C, R.Sub(0, R.Size() - 1));
}

void DoIf(TPasCalc& C, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  TSpan Cond = SpanReadUntil(R, P, TokenSet({tTHEN}), Stopped);
  bool True;
  if (!Condition(C, Cond, True)) return;
  TSpan ThenPart = TEng::ReadStatement(C, R, P, TokenSet({tSEMI, tELSE}));
  // The THEN part ends at the first ELSE outside blocks: a nested IF without
  // BEGIN..END leaves its ELSE to the outer IF.
  TEng::ExecList(C, True ? ThenPart : R.From(P));
}

void DoFor(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  TSpan Head = SpanReadUntil(R, P, TokenSet({tTO, tDOWNTO}), Stopped);
  if (Stopped != tTO && Stopped != tDOWNTO) {
    TEng::SetError(C, u"TO or DOWNTO expected", St, 12);
    return;
  }
  const bool Down = Stopped == tDOWNTO;
  size_t HP = 0;
  std::u16string_view VText = HP < Head.Size() ? Head[HP].Text : std::u16string_view();
  if (NextCode(Head, HP) != tVR) {
    TEng::SetError(C, u"FOR control variable expected", St, 13);
    return;
  }
  std::u16string VarName(VText);
  std::u16string_view OpText = HP < Head.Size() ? Head[HP].Text : std::u16string_view();
  if (NextCode(Head, HP) != tASSIGN) {
    // The second and third letters are Cyrillic: the message is kept as users know it.
    TEng::SetError(C, u"Invalid \x043E\x0440" u"erator: " + std::u16string(OpText) + u" (':=' expected ", St, 9);
    return;
  }
  auto Bound = [&](TSpan E, int32_t& Out) {
    TValue V;
    if (!Eval(C, E, V)) {
      TEng::SetError(C, u"Error in expression", E, 1);
      return false;
    }
    if (!V.ToInteger(Out)) {
      TEng::SetError(C, u"Invalid loop variable value ", E, 5);
      return false;
    }
    return true;
  };
  int32_t From, To;
  if (!Bound(Head.From(HP), From)) return;
  TSpan Limit = SpanReadUntil(R, P, TokenSet({tDO}), Stopped);
  if (Stopped != tDO) {
    TEng::SetError(C, u"DO expected", St, 14);
    return;
  }
  if (!Bound(Limit, To)) return;
  TSpan Body = R.From(P);
  for (int64_t I = From; Down ? I >= To : I <= To; I += Down ? -1 : 1) {
    if (!C.SetValue(VarName, TValue::Integer(static_cast<int32_t>(I)))) {
      TEng::SetError(C, u"Invalid variable name: " + VarName, St, 1);
      return;
    }
    TEng::ExecList(C, Body);
    if (C.ErrCode != 0) return;
    if (PassEndsLoop(C)) return;
  }
}

void DoWhile(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  TSpan Cond = SpanReadUntil(R, P, TokenSet({tDO}), Stopped);
  if (Stopped != tDO) {
    TEng::SetError(C, u"DO expected", St, 14);
    return;
  }
  TSpan Body = R.From(P);
  for (;;) {
    bool True;
    if (!Condition(C, Cond, True) || !True) return;
    TEng::ExecList(C, Body);
    if (C.ErrCode != 0) return;
    if (PassEndsLoop(C)) return;
  }
}

void DoRepeat(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  TSpan Body = SpanReadUntil(R, P, TokenSet({tUNTIL}), Stopped);
  if (Stopped != tUNTIL) {
    TEng::SetError(C, u"UNTIL expected", St, 16);
    return;
  }
  TSpan Cond = R.From(P);
  for (;;) {
    TEng::ExecList(C, Body);
    if (C.ErrCode != 0) return;
    bool True;
    if (!Condition(C, Cond, True)) return;
    if (True) {
      if (C.BlockCmd == tBREAK || C.BlockCmd == tCONTINUE) C.BlockCmd = tEMPTY;
      return;
    }
    if (PassEndsLoop(C)) return;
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

void DoCase(TPasCalc& C, TSpan St, TSpan R) {
  size_t P = 0;
  int32_t Stopped;
  TSpan SelExpr = SpanReadUntil(R, P, TokenSet({tOF}), Stopped);
  if (Stopped != tOF) {
    TEng::SetError(C, u"OF expected", St, 14);
    return;
  }
  TValue Sel;
  if (!Eval(C, SelExpr, Sel)) {
    TEng::SetError(C, u"Error in expression", SelExpr, 1);
    return;
  }
  TSpan ElsePart = R.Sub(P, P);
  for (;;) {
    int32_t Code = PeekCode(R, P);
    if (Code == tEND) {
      if (!ElsePart.Empty()) TEng::ExecList(C, ElsePart);
      return;
    }
    if (Code == tEMPTY) {
      TEng::SetError(C, u"Error in CASE statement", St, 1);
      return;
    }
    if (Code == tELSE) {
      if (!ElsePart.Empty()) {
        TEng::SetError(C, u"Too many ELSEin CASE statement", St, 28);
        return;
      }
      ++P;
      ElsePart = TEng::ReadStatement(C, R, P, SemiSet);
      continue;
    }
    TSpan Labels = SpanReadUntil(R, P, TokenSet({tLBL}), Stopped);
    if (Stopped != tLBL) {
      TEng::SetError(C, u": expected", St, 29);
      return;
    }
    if (Labels.Empty()) {
      TEng::SetError(C, u"Range defininition expected", St, 29);
      return;
    }
    TSpan Branch = TEng::ReadStatement(C, R, P, SemiSet);
    for (const TSpan& Label : SplitArguments(Labels)) {
      size_t Dots = 0;
      while (Dots < Label.Size() && Label[Dots].Code != tCOMMA2) ++Dots;
      TSpan LowE = Label.Sub(0, Dots);
      TSpan HighE = Dots < Label.Size() ? Label.From(Dots + 1) : LowE;
      TValue Low, High;
      if (!Eval(C, LowE, Low)) {
        TEng::SetError(C, u"Error in expression", LowE, 1);
        return;
      }
      if (Dots < Label.Size()) {
        if (!Eval(C, HighE, High)) {
          TEng::SetError(C, u"Error in expression", HighE, 1);
          return;
        }
      } else {
        High = Low;
      }
      int Cmp;
      if (!CompareCaseValues(Low, High, Cmp)) {
        TEng::SetError(C, u"Invalid typecast in CASE range", Label, 1);
        return;
      }
      if (Cmp > 0) std::swap(Low, High);
      if (Sel.IsString() != Low.IsString()) continue;
      int CL, CH;
      if (CompareCaseValues(Sel, Low, CL) && CL >= 0 && CompareCaseValues(Sel, High, CH) && CH <= 0) {
        TEng::ExecList(C, Branch);
        return;
      }
    }
  }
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
    default: TEng::SetError(C, u"Invalid operator: " + std::u16string(S.Text), St, 9);
  }
}

}  // namespace

void TEngine::CheckStop(TPasCalc& C) {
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
    bool Jumped;
    do {
      Jumped = false;
      Dispatch(C, St, S);
      CheckStop(C);
      if (C.BlockCmd == tEMPTY) break;
      if (C.BlockLevel == 0 && (C.BlockCmd == tBREAK || C.BlockCmd == tCONTINUE)) {
        SetError(C, std::u16string(TokenStr[C.BlockCmd]) + u" outside loop", St, 15);
        break;
      }
      if (C.BlockCmd != tGOTO) break;
      // A GOTO searches this list from its start; when the label is not here
      // it stays pending for the enclosing lists.
      size_t Q = 0;
      for (;;) {
        TSpan Cand = ReadStatement(C, Txt, Q, SemiSet);
        if (Cand.Empty()) break;
        TSplit CS = SpanSplitStatement(Cand);
        if (CS.HasLabel && CS.Label == C.GotoLabel) {
          C.BlockCmd = tEMPTY;
          St = Cand;
          S = CS;
          P = Q;
          Jumped = true;
          break;
        }
      }
    } while (Jumped);
    if (C.BlockCmd != tEMPTY) break;
  }
  --C.BlockLevel;
  if (C.BlockLevel < 0 && C.BlockCmd == tGOTO)
    SetError(C, u"Label " + C.GotoLabel + u" not exist or unreacheble", Txt, 18);
}

void TPasCalc::Exec(const std::u16string& Txt) {
  TEngine::TRunScope Scope(*this);
  std::shared_ptr<const TTokenList> L = TEngine::Decoded(*this, Txt);
  TEngine::ExecList(*this, L->All());
}

}  // namespace corvina::script
