// Module entry notification: DllMain on Windows, a load/unload constructor pair on Linux.
#include "content/plugin.h"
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
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    corvina::platform::SetModuleInstance(instance);
    OnProcessAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    OnProcessDetach();
  }
  return TRUE;
}
#else
__attribute__((constructor)) static void CorvinaModuleLoad() { OnProcessAttach(); }
__attribute__((destructor)) static void CorvinaModuleUnload() { OnProcessDetach(); }
#endif
