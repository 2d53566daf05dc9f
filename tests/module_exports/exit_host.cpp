// A minimal host process: loads the module, starts it, asks for values from two threads and
// then ends either by unloading the module first or by simply returning from main with the
// module still loaded (the way many hosts end, and the way Windows detaches every DLL at process
// end). Run by the shutdown test as a child process.
//
// exit_host MODULE (unload|return) [--double=LIBRARY] FILE...
// --double: the module uses the MediaInfo stand-in at LIBRARY (which opens no file): the values
// are asked but not checked, and after an unload every instance it made must be deleted.
// Exit codes: 0 done, 2 bad arguments, 3 module not loadable, 4 a value was not answered,
// 5 the unload left instances of the stand-in behind.
#include <string>
#include <thread>
#include <vector>

#include "hostapi/contplug.h"
#include "hostapi/plugcall.h"
#include "modulehost/module_host.h"
#include "platform/platform.h"

using namespace corvina;

namespace {
// Never destroyed: its destructor would unload the module, which "return" must not do.
modulehost::TModuleHost* g_host = nullptr;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[2];
  if (mode != "unload" && mode != "return") return 2;
  g_host = new modulehost::TModuleHost;
  std::string error;
  if (!g_host->LoadContentPlugin(platform::AnsiToUtf16(argv[1]), error)) return 3;
  g_host->SetDefaultParams();

  int first = 3;
  const std::string doubleOption = "--double=";
  std::string doublePath;
  if (std::string(argv[first]).rfind(doubleOption, 0) == 0) doublePath = argv[first++] + doubleOption.size();
  const bool checked = doublePath.empty();
  std::vector<std::u16string> files;
  for (int i = first; i < argc; ++i) files.push_back(platform::AnsiToUtf16(argv[i]));
  if (files.empty()) return 2;
  // Field 0 of every file, on the main thread and on a second one, so that two library
  // instances (and the cache) are in use when the process ends.
  auto ask = [&](bool& ok) {
    for (const auto& file : files) {
      alignas(8) char buf[512];
      if (g_host->GetValueW(file, 0, 0, buf, sizeof buf, 0) != hostapi::ft_stringw) ok = false;
    }
  };
  bool answered = true, otherAnswered = true;
  std::thread other([&] { ask(otherAnswered); });
  ask(answered);
  other.join();
  if (checked && (!answered || !otherAnswered)) return 4;

  if (mode == "unload") {
    delete g_host;
    g_host = nullptr;
    if (!checked) {
      // The stand-in stays loaded (the module never unloads the library); ask it.
      using CountFn = int(DCPCALL*)();
      platform::LibraryHandle lib = platform::FindLoadedLibrary(platform::AnsiToUtf16(doublePath));
      auto made = reinterpret_cast<CountFn>(platform::ResolveSymbol(lib, "Double_NewCalls"));
      auto deleted = reinterpret_cast<CountFn>(platform::ResolveSymbol(lib, "Double_DeleteCalls"));
      if (made == nullptr || deleted == nullptr || made() == 0 || made() != deleted()) return 5;
    }
  }
  return 0;
}
