// Procedures, functions and includes: running a whole script, collecting its
// declarations and included texts, and calling script procedures.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "script/engine.h"

namespace corvina::script {

namespace {

// Bounds how many parsed texts FIncludes holds; reaching it empties the whole map. Lists still in
// use survive that, since their users hold shared pointers.
constexpr size_t IncludeCacheLimit = 64;
// Views a literal, which lasts as long as the program, so a token built from it needs no owner for
// its text.
const std::u16string_view SemiText = u";";

// Separators go between entries and not after the last: {A, B} gives "A\r\nB", and an empty list
// gives empty text. SplitLines turns such text back into names.
std::u16string JoinLines(const std::vector<std::u16string>& Lines) {
  std::u16string R;
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I) R += u"\r\n";
    R += Lines[I];
  }
  return R;
}

// Takes CR LF, a lone CR or a lone LF as one line end. A line end that closes the text adds no
// empty entry, but a blank line inside does: "A\n\nB" gives A, an empty entry and B.
std::vector<std::u16string> SplitLines(std::u16string_view S) {
  std::vector<std::u16string> R;
  size_t I = 0;
  while (I < S.size()) {
    size_t J = I;
    while (J < S.size() && S[J] != u'\r' && S[J] != u'\n') ++J;
    R.emplace_back(S.substr(I, J - I));
    if (J < S.size() && S[J] == u'\r') ++J;
    if (J < S.size() && S[J] == u'\n') ++J;
    I = J;
  }
  return R;
}

bool IsValidUtf8(std::string_view S) {
  size_t I = 0;
  while (I < S.size()) {
    unsigned char B = static_cast<unsigned char>(S[I]);
    size_t Len = B < 0x80 ? 1 : (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : (B & 0xF8) == 0xF0 ? 4 : 0;
    if (Len == 0 || I + Len > S.size()) return false;
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    uint32_t Cp = Len == 1 ? B : B & (0x7F >> Len);
    for (size_t K = 1; K < Len; ++K) {
      unsigned char Cont = static_cast<unsigned char>(S[I + K]);
      if ((Cont & 0xC0) != 0x80) return false;
      Cp = Cp << 6 | (Cont & 0x3F);
    }
    static constexpr uint32_t MinForLen[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Well-formed bytes can still be no valid character: overlong forms, surrogates and values
    // past 0x10FFFF are refused. C0 80, for instance, decodes to 0, below the 0x80 that a two-byte
    // form must reach.
    if (Cp < MinForLen[Len] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return false;
    I += Len;
  }
  return true;
}

// A text file as UTF-16 (with its byte order mark), UTF-8, or else ISO 8859-1.
std::u16string DecodeFileBytes(const std::string& B) {
  auto U = [&](size_t I) { return static_cast<unsigned char>(B[I]); };
  if (B.size() >= 2 && ((U(0) == 0xFF && U(1) == 0xFE) || (U(0) == 0xFE && U(1) == 0xFF))) {
    bool Little = U(0) == 0xFF;
    std::u16string R;
    // Starts past the byte order mark and reads whole pairs; an odd byte at the end is dropped.
    for (size_t I = 2; I + 1 < B.size(); I += 2)
      R += static_cast<char16_t>(Little ? U(I) | U(I + 1) << 8 : U(I) << 8 | U(I + 1));
    return R;
  }
  std::string_view V(B);
  // The mark settles the encoding, so malformed bytes after it become U+FFFD and do not send the
  // file to the ISO 8859-1 fallback.
  if (V.size() >= 3 && U(0) == 0xEF && U(1) == 0xBB && U(2) == 0xBF) return Utf8ToText(V.substr(3));
  // Without a mark the whole file must be valid UTF-8; one bad sequence makes every byte be read
  // as ISO 8859-1. A lone E9 before a space thus becomes U+00E9.
  if (IsValidUtf8(V)) return Utf8ToText(V);
  std::u16string L;
  L.reserve(B.size());
  for (size_t I = 0; I < B.size(); ++I) L += static_cast<char16_t>(U(I));
  return L;
}

// Error is set just when the result is false, and Text just when it is true.
bool ReadTextFile(const std::u16string& Name, std::u16string& Text, int& Error) {
  std::filesystem::path Path(Name);
  std::error_code Ec;
  // Checked first because some systems let a stream open a directory. The overload with an error
  // code does not throw; if the query fails, the open below reports the problem.
  if (std::filesystem::is_directory(Path, Ec)) {
    Error = static_cast<int>(std::errc::is_a_directory);
    return false;
  }
  // Cleared so that a value left by an earlier call is not reported as the reason for this
  // failure. A stream need not set errno, hence the fallback code.
  errno = 0;
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    Error = errno != 0 ? errno : static_cast<int>(std::errc::no_such_file_or_directory);
    return false;
  }
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  Text = DecodeFileBytes(Bytes);
  return true;
}

void AppendTokens(TTokenList& M, TSpan S) { M.Toks.insert(M.Toks.end(), S.B, S.E); }

}  // namespace

// ---- collecting declarations ----

// PROCEDURE or FUNCTION name ( formals ) [anything] ; body
bool TEngine::Declare(TPasCalc& C, TSpan T, size_t& P, TSpan St, const std::shared_ptr<const TTokenList>& Owner) {
  const int32_t Kind = St[0].Code;
  size_t I = 1;
  std::u16string_view Name = I < St.Size() ? St[I].Text : std::u16string_view();
  if (NextCode(St, I) != tVR) {
    SetError(C, u"Invalid procedure name", St, 4);
    return false;
  }
  // Must come before AddProc, which refuses a duplicate silently and whose result is not looked at
  // below.
  if (C.ProcList.ProcIndex(Name) >= 0) {
    SetError(C, u"Duplicate procedure name", St, 24);
    return false;
  }
  if (NextCode(St, I) != tLBR) {
    SetError(C, u"( expected", St, 2);
    return false;
  }
  auto Code = std::make_shared<TProcCode>();
  // Each pass takes a formal name and then a comma or the closing bracket. The brackets are
  // required even without formals: "()" leaves the list empty.
  for (;;) {
    std::u16string_view Text = I < St.Size() ? St[I].Text : std::u16string_view();
    int32_t Tok = NextCode(St, I);
    if (Tok == tRBR) break;
    if (Tok != tVR) {
      SetError(C, u"Invalid function call", St, 7);
      return false;
    }
    Code->Formals.emplace_back(Text);
    Tok = NextCode(St, I);
    if (Tok == tRBR) break;
    if (Tok != tCOMMA) {
      SetError(C, u"Invalid function call", St, 7);
      return false;
    }
  }
  // The body is the statement after the header; anything between ")" and
  // ";" (a result type) is ignored.
  Code->Body = ReadStatement(C, T, P, TokenSet({tSEMI}));
  // Body is a span over the tokens of T, so the procedure must share ownership of the list that
  // holds them.
  Code->Owner = Owner;
  TProcedure Proc;
  Proc.Name = Name;
  Proc.Body = EncodeSpan(Code->Body);
  Proc.Params = JoinLines(Code->Formals);
  Proc.Result = Kind == tFUNCT;
  Proc.Code = std::move(Code);
  C.ProcList.AddProc(Proc);
  return true;
}

// The compiled text named by a USES or INCLUDE statement; null on error.
std::shared_ptr<const TTokenList> TEngine::LoadInclude(TPasCalc& C, TSpan St) {
  const int32_t Kind = St[0].Code;
  const TSpan Rest = St.From(1);
  TValue V;
  // The file name is an expression, evaluated while declarations are collected. Execute has run no
  // statement of the script by then, so an assignment in the script cannot supply the name.
  if (!Evaluate(C, Rest, V)) {
    FailCompiled(C, u"Invalid filename \"", Rest, St, 1,
                 u"\" in " + std::u16string(TokenStr[Kind]) + u" statement");
    return nullptr;
  }
  const std::u16string Name = V.ToText();
  std::u16string Text;
  // An empty text from the host is not an error here: it is parsed like any other and adds
  // nothing.
  if (C.OnGetInclude) {
    Text = C.OnGetInclude(C, Name);
  } else {
    int Error = 0;
    if (!ReadTextFile(Name, Text, Error)) {
      FailCompiled(C, u"Can't open file \"", Rest, St, 25, u"\", error code " + IntToText(Error));
      return nullptr;
    }
  }
  // The key is the text and not its name, so changed content is parsed anew and equal texts under
  // two names share one list. The text itself is still fetched each time.
  auto It = C.FIncludes.find(Text);
  if (It != C.FIncludes.end()) return It->second;
  if (C.FIncludes.size() >= IncludeCacheLimit) C.FIncludes.clear();
  std::shared_ptr<const TTokenList> Sub = DecodeTokens(ParseText(Text));
  C.FIncludes.emplace(std::move(Text), Sub);
  return Sub;
}

// Sorts the statements of T: declarations go to ProcList, included texts are collected
// recursively, and the rest is appended to M in order. Failure shows in C.ErrCode, as there is no
// result. Pure is shared by all levels and turns false at the first USES or INCLUDE.
void TEngine::Collect(TPasCalc& C, TSpan T, TTokenList& M, const std::shared_ptr<const TTokenList>& Owner,
                      bool& Pure) {
  if (!NestingOk(C, T)) return;
  size_t P = 0;
  for (;;) {
    TSpan St = ReadStatement(C, T, P, TokenSet({tSEMI}));
    // Texts that include each other many times over are bounded by the run's steps.
    if (St.Empty() || C.ErrCode != 0 || !Step(C, St)) break;
    const int32_t Kind = St[0].Code;
    if (Kind == tPROC || Kind == tFUNCT) {
      // P is passed by reference: Declare reads the body from T as well, so the loop goes on after
      // the body.
      if (!Declare(C, T, P, St, Owner)) return;
    } else if (Kind == tUSES || Kind == tINCLUDE) {
      Pure = false;
      std::shared_ptr<const TTokenList> Sub = LoadInclude(C, St);
      if (!Sub) return;
      if (Kind == tUSES) {
        // USES takes just the declarations; the other statements land in a list that is dropped.
        // The procedures stay usable because each holds Sub as its Owner.
        auto Discarded = std::make_unique<TTokenList>();
        Collect(C, Sub->All(), *Discarded, Sub, Pure);
      } else {
        Collect(C, Sub->All(), M, Sub, Pure);
        // M now has copies of Sub's tokens, so it keeps Sub alive even if the include cache is
        // emptied.
        M.Keep.push_back(Sub);
      }
    } else {
      AppendTokens(M, St);
      // Ends every collected statement, so the last one of an included text cannot run into what
      // follows the INCLUDE.
      M.Toks.push_back({tSEMI, SemiText, 0});
    }
  }
}

// Clears the error record, the block state and the procedures, but not VarList or FuncList:
// variables from an earlier run are still there.
bool TPasCalc::Execute(const std::u16string& S) {
  BlockLevel = -1;
  BlockCmd = tEMPTY;
  Stop = false;
  ErrCode = 0;
  ErrMsg.clear();
  ErrLine.clear();
  ProcList.ClearAll();

  // Must exist before collecting starts, since the nesting and step checks measure from what it
  // sets. In a run started inside another it changes nothing, so both share one budget.
  TEngine::TRunScope Scope(*this);
  std::shared_ptr<const TTokenList> Prog;
  if (S.find(TokenMarker) != std::u16string::npos) {
    Prog = TEngine::Decoded(*this, S);
  } else {
    if (S != LastString) {
      LastParsed = Parse(S);
      LastString = S;
    }
    Prog = TEngine::Decoded(*this, LastParsed);
  }

  // A script without uses/include collects the same way every run: keep it.
  std::shared_ptr<const TTokenList> Main;
  if (std::shared_ptr<const TCollected> Done = Prog->Collected) {
    // The cached code has no Owner, so each run gets its own copies that hold Prog; the bodies
    // then outlive a clearing of the decoded cache.
    for (const TProcedure& P : Done->Procs) {
      TProcedure Copy = P;
      auto Code = std::make_shared<TProcCode>(*P.Code);
      Code->Owner = Prog;
      Copy.Code = std::move(Code);
      ProcList.AddProc(Copy);
    }
    Main = Done->Main;
    // Charges the steps stored with the cached result, so skipping the collection does not make it
    // free.
    TEngine::Step(*this, Main->All(), Done->Steps);
  } else {
    auto M = std::make_shared<TTokenList>();
    bool Pure = true;
    TEngine::Collect(*this, Prog->All(), *M, Prog, Pure);
    Main = M;
    // A failed collection is not kept: replaying it would give a partial program without its
    // error.
    if (Pure && ErrCode == 0) {
      auto Done2 = std::make_shared<TCollected>();
      Done2->Steps = FSteps;
      for (int32_t I = 0; I < ProcList.Count(); ++I) {
        TProcedure P = ProcList[I];
        auto Code = std::make_shared<TProcCode>(*P.Code);
        Code->Owner.reset();  // the cache lives inside Prog: no cycle
        P.Code = std::move(Code);
        Done2->Procs.push_back(std::move(P));
      }
      Done2->Main = Main;
      Prog->Collected = std::move(Done2);
    }
  }
  TEngine::ExecList(*this, Main->All());
  return ErrCode == 0;
}

// ---- calling a script procedure ----

namespace {

// Binds the arguments to the formals in order; a later argument sees the
// formals bound before it.
CORVINA_NOINLINE bool BindArguments(TPasCalc& C, std::u16string_view N, const TProcCode& Code,
                                    const std::vector<TSpan>& Args, TSpan Line) {
  if (Args.size() != Code.Formals.size()) {
    TEngine::Fail(C, u"Wrong parameters amount, procedure ", N, Line, 7);
    return false;
  }
  for (size_t I = 0; I < Args.size(); ++I) {
    TVar Bound{Code.Formals[I], TValue()};
    if (!TEngine::Evaluate(C, Args[I], Bound.Value)) {
      TEngine::FailCompiled(C, u"Invalid expression in function params: ", Args[I], Line, 7);
      return false;
    }
    if (!TEngine::CopyStep(C, Bound.Value, Line)) return false;
    // Replaces a caller's variable of the same name; CallProcedure holds the old value in Saved.
    if (!C.SetVar(Bound)) {
      TEngine::Fail(C, u"Duplicate variable name: ", Bound.Name, Line, 24);
      return false;
    }
  }
  return true;
}

// After the body: undoes its changes to variables except what reaches the
// caller through by-reference arguments and a function's RESULT.
CORVINA_NOINLINE bool FinishCall(TPasCalc& C, std::u16string_view N, const TProcCode& Code, bool IsFunction,
                                 const std::vector<TSpan>& Args, TVarList& Saved, TValue& R, TSpan Line) {
  bool Failed = false;
  // EXIT ends this procedure alone, so it is cleared and the caller goes on. A BREAK, CONTINUE or
  // GOTO still pending here found no target in the body and may not act on the caller's loops or
  // labels.
  if (C.BlockCmd == tEXIT) {
    C.BlockCmd = tEMPTY;
  } else if (C.BlockCmd == tBREAK || C.BlockCmd == tCONTINUE) {
    TEngine::Fail(C, TokenStr[C.BlockCmd], u" outside loop", Code.Body, 15);
    Failed = true;
  } else if (C.BlockCmd == tGOTO) {
    TEngine::Fail(C, u"Label ", C.GotoLabel, Code.Body, 18, u" not exist or unreacheble");
    Failed = true;
  }
  TVarList Local = std::move(C.VarList);
  // Copied and not moved, because a missing RESULT below needs Saved once more.
  C.VarList = Saved;
  if (Failed) return false;
  for (size_t I = 0; I < Args.size(); ++I) {
    int32_t LI = Local.VarIndex(Code.Formals[I]);
    if (LI < 0) continue;
    // An argument counts as by-reference when its text is a plain name: X or ARR[3] is written
    // back, X+1 is not. Targets are written in argument order, so with formals A and B a call P(X,
    // X) leaves X with the final value of B.
    std::u16string Target = SpanToText(Args[I], false);
    if (!IsValidName(Target)) continue;
    int32_t TI = C.VarList.VarIndex(Target);
    if (TI >= 0) C.VarList[TI].Value = Local[LI].Value;
  }
  if (IsFunction) {
    int32_t RI = Local.VarIndex(u"RESULT");
    if (RI < 0) {
      TEngine::Fail(C, u"Function must return result : ", N, Line, 26);
      // Also undoes the by-reference values written just above, so this failure leaves the
      // caller's variables as they were.
      C.VarList = std::move(Saved);
      return false;
    }
    R = Local[RI].Value;
  }
  return true;
}

// Units of text held by the variables.
CORVINA_NOINLINE size_t HeldText(const TVarList& L) {
  size_t N = 0;
  for (const TVar& V : L)
    if (V.Value.IsString()) N += V.Value.AsString().size();
  return N;
}

CORVINA_NOINLINE std::shared_ptr<const TProcCode> CodeOf(TPasCalc& C, const TProcedure& Proc) {
  if (Proc.Code) return Proc.Code;
  // A record made by a host: decode its body and parameters.
  auto Built = std::make_shared<TProcCode>();
  // Owner comes first, as Body is a span into its tokens. The result is not stored in the record;
  // repeated calls rely on the decoded cache.
  Built->Owner = TEngine::Decoded(C, Proc.Body);
  Built->Body = Built->Owner->All();
  Built->Formals = SplitLines(Proc.Params);
  return Built;
}

}  // namespace

bool TEngine::CallProcedure(TPasCalc& C, std::u16string_view N, const std::vector<TSpan>& Args,
                            TValue& R, TSpan Line) {
  const int32_t PI = C.ProcList.ProcIndex(N);
  if (PI < 0) {
    Fail(C, u"Unknown procedure: ", N, Line, 8);
    return false;
  }
  // Held for the call: a native function may change the procedure list.
  const std::shared_ptr<const TProcCode> Code = CodeOf(C, C.ProcList[PI]);
  // Read before the body runs, as PI may no longer fit the list afterwards.
  const bool IsFunction = C.ProcList[PI].Result;
  // The variables are copied for the call and back after it: deep calls over long texts hold
  // many copies at once.
  if (!Step(C, Line, 1 + 2 * TextSteps(HeldText(C.VarList)))) return false;
  TVarList Saved = C.VarList;
  if (!BindArguments(C, N, *Code, Args, Line)) {
    // Some formals may already be bound when a later argument fails.
    C.VarList = std::move(Saved);
    return false;
  }
  if (IsFunction) {
    // Drops a RESULT inherited from the caller, which FinishCall would otherwise take for this
    // function's own. It follows the binding so that an argument such as RESULT + 1 can still read
    // the caller's value.
    int32_t RI = C.VarList.VarIndex(u"RESULT");
    if (RI >= 0) C.VarList.Delete(RI);
  }
  ExecList(C, Code->Body);
  // Reached even when the body stopped on an error, since this is what puts the caller's variables
  // back.
  return FinishCall(C, N, *Code, IsFunction, Args, Saved, R, Line);
}

}  // namespace corvina::script
