// Module-wide values of the window layer: the container class, the cursors, the instance.
#include "lister/win32/module.h"

#include "lister/win32/module_state.h"
#include "lister/win32/window.h"

namespace corvina::lister::win32 {

namespace {
HINSTANCE g_instance = nullptr;
HCURSOR g_hand = nullptr;
HCURSOR g_arrow = nullptr;
bool g_registered = false;
}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }
HCURSOR HandCursor() { return g_hand; }
HCURSOR ArrowCursor() { return g_arrow; }

bool RegisterListerClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC;
  // Each window's behaviour comes from ParentWndProc, installed after creation.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = g_instance;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = kContainerClass;
  return RegisterClassExW(&wc) != 0;
}

void OnModuleLoad(void* instance) {
  g_instance = static_cast<HINSTANCE>(instance);
  g_registered = RegisterListerClass();
  // Shared system cursors: never destroyed.
  g_hand = LoadCursorW(nullptr, IDC_HAND);
  g_arrow = LoadCursorW(nullptr, IDC_ARROW);
}

void OnThreadDetach() {
  try {
    ReleaseThreadWindows();
  } catch (...) {
  }
}

void OnModuleUnload(bool processExit) {
  if (processExit || g_instance == nullptr) return;
  if (g_registered) UnregisterClassW(kContainerClass, g_instance);
  g_registered = false;
}

}  // namespace corvina::lister::win32
