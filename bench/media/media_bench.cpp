// What TMediaLibrary costs on top of the library: opening a file and reading fifteen typical
// parameters through the wrapper against the same calls made directly, and several threads
// reading different files through one TMediaLibrary against threads on their own raw instances.
// Compare the pairs by ratio (time per iteration; items per second for the thread runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace corvina::media {
namespace {

using testsupport::EnvOr;
std::u16string LibraryPath() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_BENCH_MEDIAINFO_DEFAULT); }
std::u16string Fixture(const char16_t* name) {
  return EnvOr("CORVINA_TEST_FIXTURES", CORVINA_BENCH_FIXTURES_DEFAULT) + platform::kPathDelimiter + name;
}

const char16_t* const kFiles[] = {u"movie.mkv", u"song.mp3", u"clip.mp4", u"sound.flac"};

struct Param {
  TMIStreamKind kind;
  const char16_t* name;
};
// What a typical configuration shows in its columns.
const Param kParams[] = {
    {Stream_General, u"Format"},     {Stream_General, u"Duration"},      {Stream_General, u"OverallBitRate"},
    {Stream_General, u"Title"},      {Stream_General, u"Performer"},     {Stream_General, u"Album"},
    {Stream_General, u"FileSize"},   {Stream_Video, u"Format"},          {Stream_Video, u"Width"},
    {Stream_Video, u"Height"},       {Stream_Video, u"FrameRate"},       {Stream_Audio, u"Format"},
    {Stream_Audio, u"Channel(s)"},   {Stream_Audio, u"SamplingRate"},    {Stream_Audio, u"Language"},
};

TMediaLibrary& SharedLibrary() {
  static TMediaLibrary* library = [] {
    auto* l = new TMediaLibrary(LibraryPath());
    if (!l->Loaded()) std::abort();
    return l;
  }();
  return *library;
}

void BM_Wrapper(benchmark::State& state) {
  TMediaLibrary& lib = SharedLibrary();
  std::u16string file = Fixture(kFiles[state.range(0)]);
  state.SetLabel(text::U8(kFiles[state.range(0)]));
  for (auto _ : state) {
    if (!lib.LoadFile(file)) state.SkipWithError("not opened");
    for (const auto& p : kParams) benchmark::DoNotOptimize(lib.GetValue(p.name, p.kind, 0));
  }
}

// The same calls on a raw instance, names prepared once, each answer copied as it must be.
void BM_Direct(benchmark::State& state) {
  SharedLibrary();  // loads the library
  void* handle = MediaInfo_New();
  MIText file = ToMIText(Fixture(kFiles[state.range(0)]));
  std::vector<MIText> names;
  for (const auto& p : kParams) names.push_back(ToMIText(p.name));
  state.SetLabel(text::U8(kFiles[state.range(0)]));
  for (auto _ : state) {
    if (MediaInfo_Open(handle, file.c_str()) == 0) state.SkipWithError("not opened");
    for (size_t i = 0; i < std::size(kParams); ++i)
      benchmark::DoNotOptimize(MIText(MediaInfo_Get(handle, kParams[i].kind, 0, names[i].c_str(), Info_Text, Info_Name)));
  }
  MediaInfo_Delete(handle);
}

// Threads share one TMediaLibrary. Every thread walks all files from its own start, so at any
// moment the threads hold different files and every thread count does the same mix of work.
void BM_WrapperThreads(benchmark::State& state) {
  TMediaLibrary& lib = SharedLibrary();
  std::vector<std::u16string> files;
  for (const char16_t* f : kFiles) files.push_back(Fixture(f));
  size_t next = static_cast<size_t>(state.thread_index());
  for (auto _ : state) {
    if (!lib.LoadFile(files[next++ % files.size()])) state.SkipWithError("not opened");
    for (const auto& p : kParams) benchmark::DoNotOptimize(lib.GetValue(p.name, p.kind, 0));
  }
  state.SetItemsProcessed(state.iterations());
}

// The library's own scaling: each thread on a raw instance of its own.
void BM_DirectThreads(benchmark::State& state) {
  SharedLibrary();
  void* handle = MediaInfo_New();
  std::vector<MIText> files;
  for (const char16_t* f : kFiles) files.push_back(ToMIText(Fixture(f)));
  std::vector<MIText> names;
  for (const auto& p : kParams) names.push_back(ToMIText(p.name));
  size_t next = static_cast<size_t>(state.thread_index());
  for (auto _ : state) {
    if (MediaInfo_Open(handle, files[next++ % files.size()].c_str()) == 0) state.SkipWithError("not opened");
    for (size_t i = 0; i < std::size(kParams); ++i)
      benchmark::DoNotOptimize(MIText(MediaInfo_Get(handle, kParams[i].kind, 0, names[i].c_str(), Info_Text, Info_Name)));
  }
  state.SetItemsProcessed(state.iterations());
  MediaInfo_Delete(handle);
}

// Only the reading of values, without the open that dominates the pairs above.
void BM_WrapperGetOnly(benchmark::State& state) {
  TMediaLibrary& lib = SharedLibrary();
  if (!lib.LoadFile(Fixture(u"movie.mkv"))) state.SkipWithError("not opened");
  for (auto _ : state)
    for (const auto& p : kParams) benchmark::DoNotOptimize(lib.GetValue(p.name, p.kind, 0));
}

void BM_DirectGetOnly(benchmark::State& state) {
  SharedLibrary();
  void* handle = MediaInfo_New();
  std::vector<MIText> names;
  for (const auto& p : kParams) names.push_back(ToMIText(p.name));
  if (MediaInfo_Open(handle, ToMIText(Fixture(u"movie.mkv")).c_str()) == 0) state.SkipWithError("not opened");
  for (auto _ : state)
    for (size_t i = 0; i < std::size(kParams); ++i)
      benchmark::DoNotOptimize(MIText(MediaInfo_Get(handle, kParams[i].kind, 0, names[i].c_str(), Info_Text, Info_Name)));
  MediaInfo_Delete(handle);
}

// On a shared machine the fastest repetition is the steadiest figure of what the code costs.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Wrapper)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Direct)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_WrapperGetOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_DirectGetOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_WrapperThreads)
    ->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_DirectThreads)
    ->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace corvina::media

BENCHMARK_MAIN();
