// Module entry notification: DllMain on Windows, a load/unload constructor pair on Linux.
#include "content/plugin.h"
#ifdef _WIN32
#include "lister/win32/module.h"
#endif
#include "platform/platform.h"

namespace {

void OnProcessAttach() {
  try {
    corvina::content::InitModulePaths();
  } catch (...) {
  }
}

void OnProcessDetach() {
  try {
    corvina::content::FinalizePlugin();
  } catch (...) {
  }
}

}  // namespace

#ifdef _WIN32
// The loader's entry point, declared in plain types (BOOL, HINSTANCE, DWORD, LPVOID) so that no
// OS header is needed outside the platform layer. Reasons: 1 process attach, 0 process detach
// (a non-null reserved pointer: the process is exiting), 3 thread detach.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
  if (reason == 1) {
    corvina::platform::SetModuleInstance(instance);
    OnProcessAttach();
    corvina::lister::win32::OnModuleLoad(instance);
  } else if (reason == 0) {
    corvina::lister::win32::OnModuleUnload(reserved != nullptr);
    OnProcessDetach();
  } else if (reason == 3) {
    corvina::lister::win32::OnThreadDetach();
  }
  return 1;
}
#else
__attribute__((constructor)) static void CorvinaModuleLoad() { OnProcessAttach(); }
__attribute__((destructor)) static void CorvinaModuleUnload() { OnProcessDetach(); }
#endif
