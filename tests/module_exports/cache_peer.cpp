// A host process for the shared-cache test: loads the module, asks field 0 of COUNT files named
// PREFIX0x.flac, PREFIX1x.flac ... in FOLDER, as a file manager listing a folder does, and unloads
// the module. Field 0 must answer the file's name without its extension.
// Exit code: the number of requests answered without that value (at most 100); 101 for bad
// arguments, 102 when the module cannot be loaded. Prints how long the start and the slowest request took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "modulehost/module_host.h"
#include "platform/text.h"

using corvina::text::U16;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: cache_peer MODULE FOLDER PREFIX COUNT\n");
    return 101;
  }
  const std::u16string folder = U16(argv[2]);
  const std::string prefix = argv[3];
  const int count = std::atoi(argv[4]);
  corvina::modulehost::TModuleHost host;
  std::string error;
  if (!host.LoadContentPlugin(U16(argv[1]), error)) {
    std::fprintf(stderr, "cache_peer: %s\n", error.c_str());
    return 102;
  }
  auto started = std::chrono::steady_clock::now();
  host.SetDefaultParams();
  const double startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  int missing = 0;
  double slowest = 0, total = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i) + "x";
    auto start = std::chrono::steady_clock::now();
    corvina::modulehost::TValueResult v = host.Value(folder + U16(name) + u".flac", 0, 0, 2048);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    slowest = std::max(slowest, ms);
    total += ms;
    if (v.Result != 11 || v.Text != name) {
      if (missing < 5) std::fprintf(stderr, "cache_peer: %s: result %d, '%s'\n", name.c_str(), v.Result, v.Text.c_str());
      ++missing;
    }
  }
  host.Unload();
  std::printf("cache_peer %s: start %.1f ms, %d requests, %d without value, slowest %.1f ms, mean %.2f ms\n",
              prefix.c_str(), startMs, count, missing, slowest, count ? total / count : 0.0);
  return std::min(missing, 100);
}
