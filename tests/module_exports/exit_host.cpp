// A minimal host process: loads the module, starts it, asks for values from two threads and
// then ends either by unloading the module first or by simply returning from main with the
// module still loaded (the way many hosts end, and the way Windows detaches every DLL at process
// end). Run by the shutdown test as a child process.
//
// exit_host MODULE (unload|return) FILE...
// Exit codes: 0 done, 2 bad arguments, 3 module not loadable, 4 a value was not answered.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;

namespace {

#if defined(_WIN32) && !defined(_WIN64)
#define HOSTCALL __stdcall
#else
#define HOSTCALL
#endif

struct DefaultParams {
  int32_t size;
  uint32_t low, hi;
  char ini[260];
};
using SetDefaultFn = void(HOSTCALL*)(DefaultParams*);
using ValueWFn = int32_t(HOSTCALL*)(const char16_t*, int32_t, int32_t, void*, int32_t, int32_t);

constexpr int32_t ft_stringw = 11;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[2];
  if (mode != "unload" && mode != "return") return 2;
  platform::LibraryHandle lib = platform::LoadLibraryAt(platform::AnsiToUtf16(argv[1]));
  if (lib == nullptr) return 3;
  auto setDefault = reinterpret_cast<SetDefaultFn>(platform::ResolveSymbol(lib, "ContentSetDefaultParams"));
  auto valueW = reinterpret_cast<ValueWFn>(platform::ResolveSymbol(lib, "ContentGetValueW"));
  if (setDefault == nullptr || valueW == nullptr) return 3;

  DefaultParams dps{};
  dps.size = sizeof dps;
  dps.low = 12;
  dps.hi = 2;
  std::strcpy(dps.ini, "contplug.ini");
  setDefault(&dps);

  std::vector<std::u16string> files;
  for (int i = 3; i < argc; ++i) files.push_back(platform::AnsiToUtf16(argv[i]));
  // Field 0 of every file, on the main thread and on a second one, so that two library
  // instances (and the cache) are in use when the process ends.
  bool answered = true;
  auto ask = [&](bool& ok) {
    for (const auto& file : files) {
      alignas(8) char buf[512];
      if (valueW(file.c_str(), 0, 0, buf, sizeof buf, 0) != ft_stringw) ok = false;
    }
  };
  bool otherAnswered = true;
  std::thread other([&] { ask(otherAnswered); });
  ask(answered);
  other.join();
  if (!answered || !otherAnswered) return 4;

  if (mode == "unload") platform::FreeLibraryHandle(lib);
  return 0;
}
