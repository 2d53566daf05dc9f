// Cost of compiling and running typical column formulas, the way the content
// plugin runs them: inputs set, compiled form executed, Output read.
#include <benchmark/benchmark.h>

#include <string>

#include "script/pascalc.h"

using namespace corvina::script;

namespace {

const char16_t* const Formulas[] = {
    u"Output := Width + ' x ' + Height",
    u"Output := Format('%s kbps, %s Hz', Bitrate / 1000, SamplingRate)",
    u"IF Channels = '2' THEN Output := 'Stereo' ELSE CASE Channels OF '1': Output := 'Mono'; "
    u"'6': Output := '5.1'; ELSE Output := Channels + ' channels'; END",
    u"S := 0; FOR I := 1 TO 100 DO S := S + I; Output := S",
    u"FUNCTION FACT(N); IF N <= 1 THEN RESULT := 1 ELSE RESULT := N * FACT(N - 1); Output := FACT(10)",
    // A heavy column: every character of a list of 33 audio languages, each code mapped.
    u"S := Languages + '|'; Output := ''; W := ''; N := 0; FOR I := 1 TO LEN(S) DO BEGIN C := S[I]; "
    u"IF C = '|' THEN BEGIN N := N + 1; CASE W OF 'en': W := 'English'; 'de': W := 'German'; "
    u"'fr': W := 'French'; '': W := '?'; END; IF Output <> '' THEN Output := Output + ', '; "
    u"Output := Output + W; W := ''; END ELSE W := W + C; END; Output := Format('%s (%s)', Output, N)",
};
const char* const Names[] = {"concatenation", "format_call", "if_case", "loop_100", "recursion_10", "heavy_column"};

// A small placeholder formatter standing in for the plugin's own: each %s
// takes the next argument's text.
bool Format(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() < 2) return false;
  std::u16string Fmt = P[0].Value.ToText(), Out;
  int32_t Next = 1;
  for (size_t I = 0; I < Fmt.size(); ++I) {
    if (Fmt[I] == u'%' && I + 1 < Fmt.size() && Fmt[I + 1] == u's') {
      if (Next < P.Count()) Out += P[Next++].Value.ToText();
      ++I;
    } else {
      Out += Fmt[I];
    }
  }
  R.Value = TValue(std::move(Out));
  return true;
}

bool Len(TPasCalc&, TVarList& P, TVar& R) {
  if (P.Count() != 1) return false;
  R.Value = TValue::Integer(static_cast<int32_t>(P[0].Value.ToText().size()));
  return true;
}

void SetInputs(TPasCalc& C) {
  C.SetValue(u"Languages", TValue(u"en|de||fr|es|it|ja|ru|pt|nl|sv|pl|cs|hu|fi|da|no|en|de|fr|es|it|ja|ru|pt|nl|sv|pl|cs|hu|fi|da|no"));
  C.SetValue(u"Width", TValue(u"1920"));
  C.SetValue(u"Height", TValue(u"1080"));
  C.SetValue(u"Bitrate", TValue(u"320000"));
  C.SetValue(u"SamplingRate", TValue(u"44100"));
  C.SetValue(u"Channels", TValue(u"6"));
  C.SetValue(u"Output", TValue(u""));
}

void BM_Parse(benchmark::State& State) {
  TPasCalc C;
  std::u16string Source = Formulas[State.range(0)];
  for (auto _ : State) benchmark::DoNotOptimize(C.Parse(Source));
  State.SetLabel(Names[State.range(0)]);
}

void BM_ExecuteCompiled(benchmark::State& State) {
  TPasCalc C;
  C.SetFunction(u"Format", Format);
  C.SetFunction(u"LEN", Len);
  const std::u16string Compiled = C.Parse(Formulas[State.range(0)]);
  SetInputs(C);
  TVar Out;
  for (auto _ : State) {
    C.SetValue(u"Output", TValue(u""));
    if (!C.Execute(Compiled)) State.SkipWithError("script failed");
    C.VarByName(u"Output", Out);
    benchmark::DoNotOptimize(Out);
  }
  State.counters["steps"] = static_cast<double>(C.Steps());
  State.SetLabel(Names[State.range(0)]);
}

// Source text given again and again: the parse cache answers.
void BM_ExecuteSource(benchmark::State& State) {
  TPasCalc C;
  C.SetFunction(u"Format", Format);
  C.SetFunction(u"LEN", Len);
  const std::u16string Source = Formulas[State.range(0)];
  SetInputs(C);
  TVar Out;
  for (auto _ : State) {
    C.SetValue(u"Output", TValue(u""));
    if (!C.Execute(Source)) State.SkipWithError("script failed");
    C.VarByName(u"Output", Out);
    benchmark::DoNotOptimize(Out);
  }
  State.SetLabel(Names[State.range(0)]);
}

// Several formulas in turn on one interpreter, as the columns of one file.
void BM_ExecuteColumnsInTurn(benchmark::State& State) {
  TPasCalc C;
  C.SetFunction(u"Format", Format);
  std::u16string Compiled[5];
  for (int I = 0; I < 3; ++I) Compiled[I] = C.Parse(Formulas[I]);
  SetInputs(C);
  TVar Out;
  for (auto _ : State) {
    for (int I = 0; I < 3; ++I) {
      C.SetValue(u"Output", TValue(u""));
      C.Execute(Compiled[I]);
      C.VarByName(u"Output", Out);
      benchmark::DoNotOptimize(Out);
    }
  }
}

// How long a script that never ends holds its host thread under the default limits.
void BM_EndlessLoopToTheLimit(benchmark::State& State) {
  TPasCalc C;
  const std::u16string Compiled = C.Parse(u"X := 0; while 1 = 1 do X := X + 1;");
  for (auto _ : State)
    if (C.Execute(Compiled) || C.ErrCode != StepLimitErrorCode) State.SkipWithError("not stopped by the step limit");
  State.counters["steps"] = static_cast<double>(C.Steps());
}

}  // namespace

BENCHMARK(BM_Parse)->DenseRange(0, 5);
BENCHMARK(BM_ExecuteCompiled)->DenseRange(0, 5);
BENCHMARK(BM_ExecuteSource)->DenseRange(0, 5);
BENCHMARK(BM_ExecuteColumnsInTurn);
BENCHMARK(BM_EndlessLoopToTheLimit)->Unit(benchmark::kMillisecond);
