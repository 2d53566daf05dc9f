// Reading ahead, off against the automatic default, as a file manager fills a folder of new
// files: one thread asks every field of every file in name order, each first in the foreground
// (CONTENT_DELAYIFSLOW) and then in the background, with the sample configuration and the cache
// off. Each measurement is a process of its own (this program run with --child), so that no
// session rows or library state carry over and its peak memory is its own; off and automatic
// alternate, and the median of the rounds is compared as a ratio.
//
// The media are made here with ffmpeg, in a temporary folder, and not kept:
//   (a) films: 24 copies of a 20 s 1080p H.264/AAC Matroska film
//   (b) mp3:   200 copies of a 5 s tagged MP3
//   (c) mixed: 12 films and 100 MP3s, interleaved by name
// and, where libfuse3 and /dev/fuse are there, (a) and (b) once more through slow_fs, a FUSE
// passthrough that waits 2 ms in every open and read (a LAN share's round trip).
//
//   read_ahead_bench [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_module.h"
#include "hostapi/contplug.h"
#include "modulehost/module_host.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;

namespace {

const std::string kQuiet = "ffmpeg -nostdin -hide_banner -loglevel error -y ";

void Run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

// threads: "off", "auto" (the option left out) or a number to force.
std::string Config(const std::string& threads) {
  std::string s = platform::ReadFileBytes(text::U16(CORVINA_BENCH_SAMPLE)).value();
  const size_t options = s.find("<options>");
  if (options == std::string::npos) throw std::runtime_error("sample without <options>");
  s.insert(options + 9, std::string("<UseBase>false</UseBase><DebugMode>0</DebugMode><MediaInfoPath>") +
                            CORVINA_BENCH_MEDIAINFO + "</MediaInfoPath>" +
                            (threads == "auto" ? std::string()
                                               : "<ReadAheadThreads>" + (threads == "off" ? std::string("0") : threads) +
                                                     "</ReadAheadThreads>"));
  return s;
}

std::vector<std::u16string> InNameOrder(const std::u16string& folder) {
  auto names = platform::ListFiles(folder);
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return text::AsciiUpper(a) != text::AsciiUpper(b) ? text::AsciiUpper(a) < text::AsciiUpper(b) : a < b;
  });
  for (auto& n : names) n = folder + n;
  return names;
}

long PeakKilobytes() {
  auto status = platform::ReadFileBytes(u"/proc/self/status");
  if (!status) return -1;
  const size_t at = status->find("VmHWM:");
  return at == std::string::npos ? -1 : std::atol(status->c_str() + at + 6);
}

// One measurement: the host's pattern over the folder; prints "ms kilobytes".
int Child(const std::string& threads, const std::u16string& folder) {
  bench::BenchModule m(Config(threads));
  const auto fields = m.host.Fields();
  const auto files = InNameOrder(folder);
  alignas(8) char16_t buffer[1024];
  const auto start = std::chrono::steady_clock::now();
  for (const auto& file : files)
    for (const auto& f : fields) {
      m.host.GetValueW(file, f.Index, 0, buffer, sizeof buffer, hostapi::CONTENT_DELAYIFSLOW);
      m.host.GetValueW(file, f.Index, 0, buffer, sizeof buffer, 0);
    }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.1f %ld\n", ms, PeakKilobytes());
  return 0;
}

struct Result {
  double ms = 0;
  long kb = 0;
};

Result Measure(const std::string& self, const std::string& threads, const std::u16string& folder,
               const std::string& tmp) {
  const std::string out = tmp + "/child.txt";
  Run("'" + self + "' --child " + threads + " '" + text::U8(folder) + "' > '" + out + "'");
  Result r;
  const std::string text = platform::ReadFileBytes(text::U16(out)).value_or("");
  if (std::sscanf(text.c_str(), "%lf %ld", &r.ms, &r.kb) != 2) throw std::runtime_error("child said: " + text);
  return r;
}

Result Median(std::vector<Result> v) {
  std::sort(v.begin(), v.end(), [](const Result& a, const Result& b) { return a.ms < b.ms; });
  return v[v.size() / 2];
}

// Off against the automatic choice and, where given, a forced count (what another kind of drive
// would choose), in alternating rounds.
void Compare(const std::string& self, const std::string& label, const std::u16string& folder, const std::string& tmp,
             int rounds, const std::string& forced = {}) {
  const size_t files = platform::ListFiles(folder).size();
  Measure(self, "off", folder, tmp);  // the files into the system's file cache
  std::vector<std::string> modes = {"off", "auto"};
  if (!forced.empty()) modes.push_back(forced);
  std::vector<std::vector<Result>> results(modes.size());
  for (int i = 0; i < rounds; ++i)
    for (size_t m = 0; m < modes.size(); ++m) results[m].push_back(Measure(self, modes[m], folder, tmp));
  const Result off = Median(results[0]);
  std::printf("%-20s %4zu files  off %7.0f ms (%6.1f ms/file, peak %6ld KB)\n", label.c_str(), files, off.ms,
              off.ms / files, off.kb);
  for (size_t m = 1; m < modes.size(); ++m) {
    const Result r = Median(results[m]);
    std::printf("%-20s %10s  %-9s %7.0f ms (%6.1f ms/file, peak %6ld KB)  speed-up %.2fx  memory %.2fx\n", "", "",
                m == 1 ? "automatic" : ("forced " + modes[m]).c_str(), r.ms, r.ms / files, r.kb, off.ms / r.ms,
                off.kb > 0 ? static_cast<double>(r.kb) / off.kb : 0.0);
  }
  std::fflush(stdout);
}

const char* KindName(platform::DriveKind k) {
  switch (k) {
    case platform::DriveKind::Network: return "network";
    case platform::DriveKind::SeekPenalty: return "seek penalty";
    case platform::DriveKind::Removable: return "removable";
    default: return "fixed";
  }
}

// Copies of one made file under numbered names.
void Copies(const std::string& made, const std::string& folder, const std::string& stem, const std::string& ext,
            int count, int first = 100) {
  for (int i = 0; i < count; ++i)
    platform::CopyFileNoOverwrite(text::U16(made), text::U16(folder + "/" + stem + std::to_string(first + i) + ext));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return Child(argv[2], text::U16(argv[3]));
  int rounds = 3;
  if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
  const std::string self = text::U8(platform::ModuleFileName());

  const std::string tmp = text::U8(platform::CreateTempDirectory(u"corvina-readahead-").value());
  const std::string films = tmp + "/films", mp3 = tmp + "/mp3", mixed = tmp + "/mixed";
  for (const auto& d : {films, mp3, mixed}) platform::CreateDirectoryOneLevel(text::U16(d));
  std::fprintf(stderr, "making the media with ffmpeg in %s ...\n", tmp.c_str());
  Run(kQuiet + "-f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 "
               "-c:v libx264 -preset ultrafast -crf 23 -pix_fmt yuv420p -c:a aac -ac 2 -b:a 128k -shortest '" +
      tmp + "/film.mkv'");
  Run(kQuiet + "-f lavfi -i sine=frequency=330:sample_rate=44100 -t 5 -ac 2 -c:a libmp3lame -q:a 4 "
               "-metadata title='Five seconds' -metadata artist='Corvina' '" + tmp + "/song.mp3'");
  Copies(tmp + "/film.mkv", films, "film", ".mkv", 24);
  Copies(tmp + "/song.mp3", mp3, "song", ".mp3", 200);
  for (int i = 0; i < 12; ++i) {
    Copies(tmp + "/film.mkv", mixed, "item" + std::to_string(100 + i * 10) + "-film", ".mkv", 1, 0);
    for (int k = 1; k < 10 && i * 9 + k <= 100; ++k)
      Copies(tmp + "/song.mp3", mixed, "item" + std::to_string(100 + i * 10 + k) + "-song", ".mp3", 1, 0);
  }
  // Files made just now have a time too close to the clock to be trusted as unchanged (the
  // plugin reads such a file again when asked); a user's folder of new files is minutes old.
  Run("touch -d '2 hours ago' '" + films + "'/* '" + mp3 + "'/* '" + mixed + "'/*");

  // A disk that reports a seek penalty (many virtual disks do) gets one worker automatically;
  // what a local SSD would get is then measured too, forced.
  const unsigned processors = platform::ProcessorCount();
  const std::string fixed = std::to_string(std::min(processors > 1 ? processors - 1 : 0u, 8u));
  const platform::DriveKind local = platform::DriveKindOf(text::U16(tmp));
  const std::string forced = local == platform::DriveKind::Fixed ? std::string() : fixed;
  std::printf("processors %u; drive of %s: %s; median of %d rounds\n", processors, tmp.c_str(), KindName(local),
              rounds);
  Compare(self, "(a) films", text::U16(films + "/"), tmp, rounds, forced);
  Compare(self, "(b) mp3", text::U16(mp3 + "/"), tmp, rounds, forced);
  Compare(self, "(c) mixed", text::U16(mixed + "/"), tmp, rounds, forced);

#ifdef CORVINA_BENCH_SLOW_FS
  const std::string mount = tmp + "/share";
  if (std::system("test -c /dev/fuse") != 0) {
    std::printf("FUSE case skipped: no /dev/fuse\n");
  } else {
    platform::CreateDirectoryOneLevel(text::U16(mount));
    Run("'" CORVINA_BENCH_SLOW_FS "' '" + tmp + "' '" + mount + "' 2000 > '" + tmp + "/slow_fs.log' 2>&1 & echo $! > '" +
        tmp + "/slow_fs.pid'");
    bool mounted = false;
    for (int i = 0; i < 100 && !mounted; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      mounted = platform::FileExists(text::U16(mount + "/film.mkv"));
    }
    if (!mounted) {
      std::printf("FUSE case skipped: slow_fs did not mount (%s)\n",
                  platform::ReadFileBytes(text::U16(tmp + "/slow_fs.log")).value_or("").c_str());
    } else {
      std::printf("through slow_fs (2 ms in every open and read); drive: %s\n",
                  KindName(platform::DriveKindOf(text::U16(mount))));
      Compare(self, "(a) films over FUSE", text::U16(mount + "/films/"), tmp, rounds);
      Compare(self, "(b) mp3 over FUSE", text::U16(mount + "/mp3/"), tmp, rounds);
    }
    std::system(("kill $(cat '" + tmp + "/slow_fs.pid') 2>/dev/null; sleep 0.5; umount '" + mount + "' 2>/dev/null").c_str());
  }
#else
  std::printf("FUSE case skipped: built without libfuse3 (install libfuse3-dev: scripts/install-deps.sh --bench)\n");
#endif
  platform::RemoveTree(text::U16(tmp));
  return 0;
}
