// The report's drawing resources and covers under load:
// - BM_SwitchViews: one report of song.mp3 whose three views set fonts and colours of their own
//   (and one a cover); every iteration is one switch through the View mode menu. The counters
//   give the fonts measured after the first round of switches (0 is the requirement) and the
//   growth of the resident set after that round.
// - BM_DisplayOption: a colour setting that repeats eight colours against one that always sets a
//   new colour, the worst a view script can do.
// - BM_CoverPrepare: a cover line from the report's cover cache against a fresh decoding.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "config/options.h"
#include "config/paths.h"
#include "lister/cover.h"
#include "lister/draw_backend.h"
#include "lister/draw_manager.h"
#include "lister/gtk2/pixbuf_decoder.h"
#include "lister/report.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace corvina::lister {
namespace {

using testsupport::EnvOr;
std::u16string Fixture(const char16_t* name) {
  return EnvOr("CORVINA_TEST_FIXTURES", CORVINA_BENCH_FIXTURES_DEFAULT) + platform::kPathDelimiter + name;
}

// The resident set from the kernel's process status ("VmRSS:  1234 kB").
int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      int64_t kb = 0;
      status >> kb;
      return kb * 1024;
    }
  return 0;
}

const char* kViews = R"(<listeroptions><views>
<view name="Full">DisplayOption('HeaderFont', 'Arial', 20, 1); DisplayOption('HeaderBackColor', '$203040');
LineAddHeader('General'); LineAddField('Format'); LineAddField('FileSize'); LineAddField('Duration');
LineAddCover('Cover'); LineAddHeader('Audio'); LineAddField('Format', 'Audio'); LineAddField('BitRate', 'Audio')</view>
<view name="Audio">DisplayOption('InfoFont', 'Verdana', 14, 0); DisplayOption('LineBackColorSecond', '$EEF0FF');
DisplayOption('LineHeight', 22); LineAddHeader('Audio'); LineAddField('Format', 'Audio');
LineAddField('SamplingRate', 'Audio'); LineAddField('Channel(s)', 'Audio')</view>
<view name="Plain">LineAddText('Note', 'nothing of its own'); LineAddField('Title')</view>
</views></listeroptions>)";

class Folder {
 public:
  Folder() {
    FPath = platform::CreateTempDirectory(u"corvina-bench-").value_or(u"") + platform::kPathDelimiter;
    config::SetPaths(config::ComputeModulePaths(FPath + u"Corvina.wlx"));
    config::ResetOptionsForTesting();
    const std::string xml = "<Corvina><options><Formats>MP3</Formats><MediaInfoPath>" +
                            text::U8(EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_BENCH_MEDIAINFO_DEFAULT)) +
                            "</MediaInfoPath></options>" + kViews + "</Corvina>";
    platform::WriteFileBytes(FPath + u"Corvina.xml", xml);
  }
  ~Folder() { platform::RemoveTree(FPath); }

 private:
  std::u16string FPath;
};

void BM_SwitchViews(benchmark::State& state) {
  Folder folder;
  TPortableDrawBackend backend;
  auto decoder = gtk2::CreatePixbufDecoder();
  TOpenResult opened = TReport::Open(Fixture(u"song.mp3"), TReportPlatform{&backend, decoder.get()});
  if (opened.Status != osShown) {
    state.SkipWithError("report not shown");
    return;
  }
  TReport& report = *opened.Report;
  const int32_t views[] = {report.FindViewID(u"Full"), report.FindViewID(u"Audio"), kStandardViewID,
                           report.FindViewID(u"Plain")};
  for (int32_t id : views) report.ShowView(id);  // the first round
  const int64_t measured = backend.Measurements();
  const int64_t resident = ResidentBytes();
  size_t i = 0;
  for (auto _ : state) report.ShowView(views[i++ % 4]);
  state.counters["new_measurements"] = double(backend.Measurements() - measured);
  state.counters["rss_growth_kb"] = double(ResidentBytes() - resident) / 1024;
  state.counters["measured_fonts"] = double(report.Drawing().MeasuredFonts());
}
BENCHMARK(BM_SwitchViews)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_DisplayOption(benchmark::State& state) {
  TPortableDrawBackend backend;
  TDrawManager dm(backend);
  dm.SetDefaults();
  dm.SaveInitialSet();
  const bool distinct = state.range(0) != 0;
  state.SetLabel(distinct ? "a new colour every call" : "eight colours over and over");
  std::vector<std::u16string> args{u"LineBackColor", u""};
  uint32_t n = 0;
  for (auto _ : state) {
    args[1] = text::U16(std::to_string(distinct ? n++ : (n++ & 7)));
    benchmark::DoNotOptimize(dm.DisplayOption(args));
  }
  state.counters["measured_fonts"] = double(dm.MeasuredFonts());
}
BENCHMARK(BM_DisplayOption)->Arg(0)->Arg(1);

void BM_CoverPrepare(benchmark::State& state) {
  auto decoder = gtk2::CreatePixbufDecoder();
  auto bytes = platform::ReadFileBytes(Fixture(u"image.png"));
  if (!decoder || !bytes) {
    state.SkipWithError("no decoder or fixture");
    return;
  }
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string text;
  for (size_t i = 0; i < bytes->size(); i += 3) {
    uint32_t v = uint32_t(uint8_t((*bytes)[i])) << 16;
    if (i + 1 < bytes->size()) v |= uint32_t(uint8_t((*bytes)[i + 1])) << 8;
    if (i + 2 < bytes->size()) v |= uint8_t((*bytes)[i + 2]);
    for (int k = 0; k < 4; ++k)
      text += (k >= 2 && i + k > bytes->size()) ? u'=' : char16_t(alphabet[(v >> (18 - 6 * k)) & 63]);
  }
  const bool cached = state.range(0) != 0;
  state.SetLabel(cached ? "from the report's cache" : "decoded and stretched each time");
  TCoverCache shared(decoder.get());
  for (auto _ : state) {
    if (cached) {
      benchmark::DoNotOptimize(shared.Prepare(text, 255, 300, 3));
    } else {
      TCoverCache fresh(decoder.get());
      benchmark::DoNotOptimize(fresh.Prepare(text, 255, 300, 3));
    }
  }
}
BENCHMARK(BM_CoverPrepare)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvina::lister

BENCHMARK_MAIN();
