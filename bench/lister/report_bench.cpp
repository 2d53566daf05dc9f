// What opening a report costs against the library alone, and what a view costs once the file is
// open:
// - BM_OpenReport/N: TReport::Open of a fixture as the lister loads it (configuration read, lists,
//   libraries, language, display settings, a library instance, the file parsed, the first view):
//   0 with a configuration without listeroptions (the standard view: the Inform text split into
//   lines), 1 with the bundled sample configuration (its view for the file's extension).
// - BM_RawOpenInform/N: the same file through the library's C interface: 0 a new instance, Open,
//   Inform, Delete (what one lister window does); 1 Open and Inform on a kept instance.
//   Compare BM_OpenReport/0 with BM_RawOpenInform/0 and /1 by ratio (target: 1.1 or less).
// - BM_LibraryObject/N: the report's own TMediaLibrary: 0 made with its instance only (what the
//   report does), 1 also filled with the library's parameter list (CreateFill), which nothing of
//   the report reads.
// - BM_View30Fields: a view of 30 LineAddField calls on the open report of movie.mkv (target:
//   300 microseconds or less).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "config/options.h"
#include "config/paths.h"
#include "lister/cover.h"
#include "lister/draw_backend.h"
#include "lister/gtk2/pixbuf_decoder.h"
#include "lister/report.h"
#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace corvina::lister {
namespace {

using testsupport::EnvOr;
std::u16string LibraryPath() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_BENCH_MEDIAINFO_DEFAULT); }
std::u16string Fixture(const char16_t* name) {
  return EnvOr("CORVINA_TEST_FIXTURES", CORVINA_BENCH_FIXTURES_DEFAULT) + platform::kPathDelimiter + name;
}

const char16_t* const kFiles[] = {u"movie.mkv", u"song.mp3", u"clip.mp4", u"sound.flac"};

// The library keeps ParseSpeed for the whole process and it decides most of a file's cost: every
// benchmark here runs with the sample configuration's value, set by the report's configuration or
// directly.
constexpr const char* kParseSpeed = "0.3";

// A plugin folder holding either a configuration without listeroptions or the sample.
class Folder {
 public:
  explicit Folder(bool sample) {
    FPath = platform::CreateTempDirectory(u"corvina-bench-").value_or(u"") + platform::kPathDelimiter;
    config::SetPaths(config::ComputeModulePaths(FPath + u"Corvina.wlx"));
    config::ResetOptionsForTesting();
    std::string xml;
    if (sample) {
      xml = platform::ReadFileBytes(EnvOr("CORVINA_BENCH_SAMPLE", CORVINA_BENCH_SAMPLE_DEFAULT)).value_or("");
    } else {
      xml = "<Corvina><options><MediaInfoPath>" + text::U8(LibraryPath()) + "</MediaInfoPath><MediaInfoOptions>"
            "<Option name=\"ParseSpeed\">" + std::string(kParseSpeed) + "</Option></MediaInfoOptions></options></Corvina>";
    }
    platform::WriteFileBytes(FPath + u"Corvina.xml", xml);
    media::LoadMediaInfoLibrary(LibraryPath());
  }
  ~Folder() { platform::RemoveTree(FPath); }

 private:
  std::u16string FPath;
};

void BM_OpenReport(benchmark::State& state) {
  Folder folder(state.range(1) != 0);
  TPortableDrawBackend backend;
  auto decoder = gtk2::CreatePixbufDecoder();
  const std::u16string file = Fixture(kFiles[state.range(0)]);
  state.SetLabel(text::U8(kFiles[state.range(0)]) + (state.range(1) ? ", sample views" : ", standard view"));
  size_t lines = 0;
  for (auto _ : state) {
    TOpenResult r = TReport::Open(file, TReportPlatform{&backend, decoder.get()});
    if (r.Status != osShown) {
      state.SkipWithError("not shown");
      return;
    }
    lines = r.Report->Lines().size();
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_OpenReport)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_RawOpenInform(benchmark::State& state) {
  if (!media::LoadMediaInfoLibrary(LibraryPath())) {
    state.SkipWithError("no library");
    return;
  }
  const media::MIText file = media::ToMIText(Fixture(kFiles[state.range(0)]));
  const bool fresh = state.range(1) == 0;
  state.SetLabel(text::U8(kFiles[state.range(0)]) + (fresh ? ", new instance" : ", kept instance"));
  media::MediaInfo_Option(nullptr, L"ParseSpeed", media::ToMIText(text::U16(kParseSpeed)).c_str());
  void* kept = fresh ? nullptr : media::MediaInfo_New();
  for (auto _ : state) {
    void* h = fresh ? media::MediaInfo_New() : kept;
    {
      platform::ScopedUtf8ThreadLocale utf8;
      if (media::MediaInfo_Open(h, file.c_str()) == 0) state.SkipWithError("not opened");
    }
    benchmark::DoNotOptimize(media::FromMIText(media::MediaInfo_Inform(h, 1)));
    if (fresh) media::MediaInfo_Delete(h);
  }
  if (kept != nullptr) media::MediaInfo_Delete(kept);
}
BENCHMARK(BM_RawOpenInform)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_LibraryObject(benchmark::State& state) {
  const bool fill = state.range(0) != 0;
  state.SetLabel(fill ? "with the parameter list" : "instance only");
  for (auto _ : state) {
    auto lib = fill ? media::TMediaLibrary::CreateFill(LibraryPath()) : media::TMediaLibrary::Create(LibraryPath());
    benchmark::DoNotOptimize(lib->GetThreadHandle());
  }
}
BENCHMARK(BM_LibraryObject)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_View30Fields(benchmark::State& state) {
  Folder folder(false);
  TPortableDrawBackend backend;
  TOpenResult r = TReport::Open(Fixture(u"movie.mkv"), TReportPlatform{&backend, nullptr});
  if (r.Status != osShown) {
    state.SkipWithError("not shown");
    return;
  }
  const char* params[] = {"Format", "FileSize", "Duration", "OverallBitRate", "Title", "Encoded_Application",
                          "Format_Version", "FrameRate", "StreamSize", "IsStreamable"};
  std::u16string script = u"LineAddHeader('General');";
  for (const char* kind : {"General", "Video", "Audio"})
    for (const char* p : params)
      script += text::U16(std::string("LineAddField('") + p + "', '" + kind + "', 0);");
  TReport& R = *r.Report;
  for (auto _ : state) {
    R.ClearLines();
    R.RunViewScript(script);
  }
  state.counters["lines"] = double(R.Lines().size());
}
BENCHMARK(BM_View30Fields)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvina::lister

BENCHMARK_MAIN();
