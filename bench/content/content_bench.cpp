// The content plugin as a host drives it, against MediaInfo called directly.
//
// - Direct/Read: MediaInfo_Open + one MediaInfo_Get per source, straight on the library.
// - Module/FirstField: ContentGetValueW of a file not read last (the module opens it and reads
//   every source), files alternating so nothing is reused.
// - Module/NextField: further fields of the file just read (the values are reused).
// - Module/CacheHit: files alternating with the cache on and every file already stored.
// - Module/Threads: several host threads, each on its own files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_module.h"
#include "media/mediainfo_dll.h"
#include "modulehost/module_host.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;

namespace {

struct SourceDef {
  const char16_t* name;
  const char16_t* field;
  int kind;
};
// Fifteen sources, as a typical configuration has.
const SourceDef kSources[] = {
    {u"Format", u"Format", 0},        {u"Duration", u"Duration", 0},  {u"BitRate", u"OverallBitRate", 0},
    {u"Title", u"Title", 0},          {u"Artist", u"Performer", 0},   {u"Album", u"Album", 0},
    {u"FileSize", u"FileSize", 0},    {u"VFormat", u"Format", 1},     {u"Width", u"Width", 1},
    {u"Height", u"Height", 1},        {u"FrameRate", u"FrameRate", 1}, {u"AFormat", u"Format", 2},
    {u"Channels", u"Channel(s)", 2},  {u"Rate", u"SamplingRate", 2},  {u"Lang", u"Language", 2},
};
const char* kKinds[] = {"General", "Video", "Audio"};

std::u16string Fixtures() { return text::U16(CORVINA_BENCH_FIXTURES); }
const std::vector<std::u16string> kFiles = {u"movie.mkv", u"song.mp3", u"clip.mp4", u"sound.flac"};

std::string Config(bool useBase) {
  std::string s = "<corvina><options><UseBase>" + std::string(useBase ? "true" : "false") +
                  "</UseBase><MemoryBase>true</MemoryBase><MediaInfoPath>" CORVINA_BENCH_MEDIAINFO
                  "</MediaInfoPath><SqlitePath>" CORVINA_BENCH_SQLITE "</SqlitePath></options><sources>";
  for (const auto& src : kSources)
    s += "<source name='" + text::U8(src.name) + "' field='" + text::U8(src.field) + "' context='" + kKinds[src.kind] + "'/>";
  s += "</sources><columns>";
  for (const auto& src : kSources) s += "<column name='" + text::U8(src.name) + "'>" + text::U8(src.name) + "</column>";
  s += "<column name='Res' type='template'>Width x Height</column>";
  s += "<column name='Script' type='script'>if Width &lt;&gt; '' then Output := Width + 'x' + Height;</column>";
  s += "</columns></corvina>";
  return s;
}

// One loaded copy of the module in its own plugin folder, with copies of the fixtures.
// The module with `copies` copies of the fixtures in its folder.
struct LoadedModule : bench::BenchModule {
  std::vector<std::u16string> files;

  explicit LoadedModule(bool useBase, int copies = 1) : BenchModule(Config(useBase)) {
    for (int c = 0; c < copies; ++c)
      for (const auto& f : kFiles) {
        std::u16string target = dir + text::U16(std::to_string(c)) + u"_" + f;
        platform::CopyFileNoOverwrite(Fixtures() + u"/" + f, target);
        files.push_back(target);
      }
  }
  int32_t Ask(const std::u16string& file, int32_t field) {
    alignas(8) char buf[2048];
    return host.GetValueW(file, field, 0, buf, sizeof buf, 0);
  }
};

void DirectRead(benchmark::State& state) {
  media::LoadMediaInfoLibrary(text::U16(CORVINA_BENCH_MEDIAINFO));
  void* h = media::MediaInfo_New();
  std::vector<media::MIText> files;
  for (const auto& f : kFiles) files.push_back(media::ToMIText(Fixtures() + u"/" + f));
  std::vector<media::MIText> params;
  for (const auto& s : kSources) params.push_back(media::ToMIText(s.field));
  size_t i = 0;
  for (auto _ : state) {
    const auto& file = files[i++ % files.size()];
    media::MediaInfo_Open(h, file.c_str());
    for (size_t k = 0; k < params.size(); ++k) {
      // Copied as the wrapper copies, so both sides pay for keeping the text.
      std::u16string v = media::FromMIText(media::MediaInfo_Get(h, kSources[k].kind, 0, params[k].c_str(), 1, 0));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void ModuleFirstField(benchmark::State& state) {
  LoadedModule m(false);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.Ask(m.files[i++ % m.files.size()], 0));
  state.SetItemsProcessed(state.iterations());
}

void ModuleNextField(benchmark::State& state) {
  LoadedModule m(false);
  const int32_t fields = static_cast<int32_t>(std::size(kSources)) + 2;
  m.Ask(m.files[0], 0);
  int32_t f = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.Ask(m.files[0], f++ % fields));
  state.SetItemsProcessed(state.iterations());
}

void ModuleCacheHit(benchmark::State& state) {
  LoadedModule m(true);
  // The copies were made just now: the cache does not trust a time so close to the clock (a second
  // change within the file system's resolution could keep it) and reads such a file again, so they
  // are stored once they are older than that.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (const auto& f : m.files) m.Ask(f, 0);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.Ask(m.files[i++ % m.files.size()], 0));
  state.SetItemsProcessed(state.iterations());
}

LoadedModule* g_shared = nullptr;
void ModuleThreads(benchmark::State& state) {
  if (state.thread_index() == 0) g_shared = new LoadedModule(false, state.threads());
  // Wait for thread 0's set-up: Google Benchmark starts every thread's loop together.
  size_t base = 0, i = 0;
  for (auto _ : state) {
    if (i == 0) base = static_cast<size_t>(state.thread_index()) * kFiles.size();
    benchmark::DoNotOptimize(g_shared->Ask(g_shared->files[base + (i++ % kFiles.size())], 0));
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete g_shared;
    g_shared = nullptr;
  }
}

}  // namespace

BENCHMARK(DirectRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModuleFirstField)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModuleNextField)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModuleCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModuleThreads)->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
