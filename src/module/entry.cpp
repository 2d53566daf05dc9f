// Module entry notification: DllMain on Windows, a load/unload constructor pair on Linux.
//
// The end of the module comes in two kinds that must be told apart: a real unload (the host
// calls dlclose / FreeLibrary and goes on running), after which everything can be released, and
// the end of the process with the module still loaded (a host returning from main, and on
// Windows every DLL at process end), when the MediaInfo library's own statics may be destroyed
// already and nothing may call into it or into SQLite.
#include <atomic>

#include "content/plugin.h"
#ifdef _WIN32
#include "lister/win32/module.h"
#endif
#include "platform/platform.h"

namespace {

using corvina::content::ModuleEnd;

void OnProcessAttach() {
  try {
    corvina::content::InitModulePaths();
  } catch (...) {
  }
}

void OnProcessDetach(ModuleEnd how) {
  try {
    corvina::content::FinalizePlugin(how);
  } catch (...) {
  }
}

}  // namespace

#ifdef _WIN32
// The loader's entry point, declared in plain types (BOOL, HINSTANCE, DWORD, LPVOID) so that no
// OS header is needed outside the platform layer. Reasons: 1 process attach, 0 process detach,
// 3 thread detach. At process detach the loader passes a non-null lpReserved when the process
// is ending (every other thread has been stopped by then) and null for FreeLibrary.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
  if (reason == 1) {
    corvina::platform::SetModuleInstance(instance);
    OnProcessAttach();
    corvina::lister::win32::OnModuleLoad(instance);
  } else if (reason == 0) {
    corvina::lister::win32::OnModuleUnload(reserved != nullptr);
    OnProcessDetach(reserved != nullptr ? ModuleEnd::ProcessTerminated : ModuleEnd::Unload);
  } else if (reason == 3) {
    corvina::lister::win32::OnThreadDetach();
  }
  return 1;
}
#else
namespace {

// Set by an exit handler of this module. glibc runs a module's destructor functions in two
// different places, and the order of the two relative to this handler tells them apart:
// - exit(): all exit handlers of the process run first (this one among them), and only then
//   does the loader call the destructor functions of every module still loaded; the flag is set.
// - dlclose(): the loader calls this module's destructor functions first and only after them
//   the module's exit handlers (through __cxa_finalize, which the C runtime's own entry at the
//   start of the destructor array calls last); the flag is still clear.
// The handler is registered for this module's own __dso_handle, so that a dlclose runs it and
// never leaves it behind pointing into unmapped code. (That is what glibc's atexit does in a
// shared object, but a sanitizer's atexit may register for the program instead: say it here.)
std::atomic<bool> g_processExiting{false};

void MarkProcessExiting(void*) { g_processExiting.store(true); }

}  // namespace

extern "C" int __cxa_atexit(void (*handler)(void*), void* arg, void* dso);
extern "C" void* __dso_handle __attribute__((visibility("hidden")));

__attribute__((constructor)) static void CorvinaModuleLoad() {
  __cxa_atexit(MarkProcessExiting, nullptr, &__dso_handle);
  OnProcessAttach();
}
__attribute__((destructor)) static void CorvinaModuleUnload() {
  OnProcessDetach(g_processExiting.load() ? ModuleEnd::ProcessExit : ModuleEnd::Unload);
}
#endif
