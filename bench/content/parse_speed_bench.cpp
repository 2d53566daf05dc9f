// MediaInfo's ParseSpeed, set through the configuration's MediaInfoOptions, on big files: the
// time the content plugin takes to read a file (the first field of a file not read last), and
// which of the sample configuration's columns show another value than at the library's default
// (0.5). The media are made here with ffmpeg, in a temporary folder, and not kept:
//   movie.mkv  60 s of 1920x1080 H.264 at 25 frames/s with AAC stereo
//   song.mp3   10 minutes of LAME VBR MP3 (with its Xing header, as encoders write it)
//   song_cbr.mp3  the same at 192 kb/s CBR with no Xing/Info header (an old rip)
//   movie.ts   movie.mkv's streams in MPEG-TS, where durations and bit rates come from scanning
// Each run loads the module again with its own ParseSpeed (the library keeps one value for the
// process, so runs must not share a loaded module).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_module.h"
#include "modulehost/module_host.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;

namespace {

const char* const kSpeeds[] = {"0", "0.3", "0.5", "1"};
const char* const kMedia[] = {"movie.mkv", "song.mp3", "song_cbr.mp3", "movie.ts"};

std::u16string g_mediaDir;  // ends with the delimiter

void MakeMedia() {
  g_mediaDir = platform::CreateTempDirectory(u"corvina-parsespeed-").value() + platform::kPathDelimiter;
  const std::string d = text::U8(g_mediaDir);
  const std::string quiet = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
  const std::string cmds[] = {
      quiet + "-f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
              "-t 60 -c:v libx264 -preset ultrafast -crf 30 -pix_fmt yuv420p -c:a aac -ac 2 -b:a 128k -shortest '" +
          d + "movie.mkv'",
      quiet + "-f lavfi -i sine=frequency=330:sample_rate=44100 -t 600 -ac 2 -c:a libmp3lame -q:a 4 "
              "-metadata title='Ten minutes' '" + d + "song.mp3'",
      quiet + "-f lavfi -i sine=frequency=330:sample_rate=44100 -t 600 -ac 2 -c:a libmp3lame -b:a 192k "
              "-write_xing 0 -id3v2_version 0 '" + d + "song_cbr.mp3'",
      quiet + "-i '" + d + "movie.mkv' -c copy -f mpegts '" + d + "movie.ts'",
  };
  for (const auto& c : cmds)
    if (std::system(c.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + c);
}

// The sample configuration with the cache off and the given ParseSpeed.
std::string Config(const char* speed) {
  std::string s = platform::ReadFileBytes(text::U16(CORVINA_BENCH_SAMPLE)).value();
  size_t options = s.find("<options>");
  if (options == std::string::npos) throw std::runtime_error("sample without <options>");
  // The first element of a name is the one read, so these come before the sample's own.
  s.insert(options + 9, std::string("<UseBase>false</UseBase><DebugMode>0</DebugMode><MediaInfoPath>") +
                            CORVINA_BENCH_MEDIAINFO + "</MediaInfoPath><MediaInfoOptions><Option name='ParseSpeed'>" +
                            speed + "</Option></MediaInfoOptions>");
  return s;
}

// The first field of each file, alternating between two copies so that every request opens one.
void ReadFile(benchmark::State& state) {
  const char* speed = kSpeeds[state.range(0)];
  const std::u16string name = text::U16(kMedia[state.range(1)]);
  bench::BenchModule m(Config(speed));
  const std::u16string copies[] = {g_mediaDir + name, g_mediaDir + u"copy_" + name};
  if (!platform::FileExists(copies[1])) platform::CopyFileNoOverwrite(copies[0], copies[1]);
  char16_t buffer[1024];
  size_t i = 0;
  for (auto _ : state) {
    int32_t r = m.host.GetValueW(copies[i++ % 2], 0, 0, buffer, 1024, 0);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(std::string(kMedia[state.range(1)]) + " ParseSpeed " + speed);
}
BENCHMARK(ReadFile)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}})
    ->ArgNames({"speed", "file"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// Short fixtures where the header alone says too little (MP3 and MP2 without a VBR header, ADTS
// AAC, a Matroska file without default durations): compared, not timed.
const char* const kFixtures[] = {"movie.mkv", "movie.mpg", "song.mp3", "sound.mp2", "tone.aac", "clip.3gp", "hdr.mkv"};

// Every column and unit of the sample for each file and speed; prints those that differ from 0.5.
void CompareColumns() {
  std::vector<std::pair<std::string, std::u16string>> files;
  for (const char* f : kMedia) files.emplace_back(f, g_mediaDir + text::U16(f));
  for (const char* f : kFixtures)
    files.emplace_back(std::string("fixtures/") + f, text::U16(CORVINA_BENCH_FIXTURES) + u"/" + text::U16(f));
  std::map<std::string, std::map<std::string, std::string>> values;  // speed -> "file column" -> value
  for (const char* speed : kSpeeds) {
    bench::BenchModule m(Config(speed));
    for (const auto& [file, path] : files) {
      for (const auto& f : m.host.Fields()) {
        size_t units = f.UnitNames.empty() ? 1 : f.UnitNames.size();
        for (size_t u = 0; u < units; ++u) {
          auto v = m.host.Value(path, f.Index, static_cast<int32_t>(u), 2048);
          std::string key = file + "\t" + f.Name + (f.UnitNames.empty() ? "" : "{" + f.UnitNames[u] + "}");
          bool text = v.Result == 8 || v.Result == 11;
          values[speed][key] = text ? (v.Text.empty() ? "(empty)" : v.Text)
                                    : std::to_string(v.Result) + ":" + std::to_string(v.Number);
        }
      }
    }
  }
  std::fprintf(stderr, "Sample columns whose value differs from ParseSpeed 0.5:\n");
  int differences = 0;
  for (const auto& [key, base] : values["0.5"]) {
    std::string line;
    for (const char* speed : kSpeeds) {
      const std::string& v = values[speed][key];
      if (v != base) line += std::string("  ") + speed + ": " + v;
    }
    if (!line.empty()) {
      ++differences;
      std::fprintf(stderr, "  %s\t0.5: %s%s\n", key.c_str(), base.c_str(), line.c_str());
    }
  }
  if (differences == 0) std::fprintf(stderr, "  none\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeMedia();
  CompareColumns();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::RemoveTree(g_mediaDir.substr(0, g_mediaDir.size() - 1));
  return 0;
}
