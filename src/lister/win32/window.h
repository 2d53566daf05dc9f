// One lister window on Windows (the window half of THandles): the container of class
// "CorvinaWindow" that the host receives, the owner-drawn list box filling it, the static control
// that shows an enlarged cover, the two pop-up menus, and the report whose lines they show.
//
// The state lives from ListLoadW until the container's WM_NCDESTROY, whoever destroys it (the
// host through ListCloseWindow, or by destroying its own window first). Every entry that gets a
// window handle from outside finds the state through the registry of live containers, never by
// trusting the handle's user data alone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "lister/menu_model.h"
#include "lister/report.h"
#include "lister/win32/owners.h"

namespace corvina::lister::win32 {

struct THandles {
  THandles();
  ~THandles();
  THandles(const THandles&) = delete;
  THandles& operator=(const THandles&) = delete;

  LONG_PTR wndProc = 0;        // the list box's previous window procedure
  LONG_PTR wndParentProc = 0;  // the container's previous window procedure
  HWND wnd = nullptr;          // the list box
  MenuOwner menu_popup;
  MenuOwner menu_viewmode;
  HWND wndParent = nullptr;  // the container: the handle the host holds
  HWND wndCover = nullptr;   // the enlarged cover
  std::unique_ptr<TReport> Report;
  // The scaled copy the enlarged display shows when the picture does not fit the window.
  BitmapOwner EnlargedCopy;
  // Tells one window's state from a later one that got the same handle.
  uint64_t Serial = 0;
  DWORD Thread = 0;  // the thread that made the windows and runs their procedures
};

// The state of a live container of this module on the calling thread; null for anything else.
THandles* FindContainer(HWND AWindow);
// Is the container still the one (same serial) after a modal loop?
bool StillAlive(HWND AWindow, uint64_t ASerial);

// A thread of the process ends: its containers go now, state first if the system took the
// windows already (it sends them no WM_NCDESTROY then).
void ReleaseThreadWindows();

// Containers alive in this process (for the tests, through the counters).
int LiveContainers();

}  // namespace corvina::lister::win32
