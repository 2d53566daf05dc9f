// Owners of the window system's resources: one small RAII type per kind of handle (GDI objects,
// device contexts and what is selected into them, menus, windows, COM streams, GDI+ sessions),
// so that no early return or failed step can leak one.
//
// Every owner counts the handles it holds in a per-kind counter. GetGuiResources answers 0
// under Wine, so these counters are how the tests see that closing a window frees everything.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace corvina::lister::win32 {

enum class Live : int { Brush, Font, Bitmap, DC, Menu, Window, Stream, GdiPlus, Global, State, Count };

// Handles of a kind held right now by the owners of this module.
int LiveCount(Live kind);
void CountCreated(Live kind);
void CountReleased(Live kind);

// A GDI object (brush, font, bitmap) deleted with DeleteObject. Never holds a stock object.
template <class H, Live K>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H h) : FHandle(h) {
    if (FHandle != nullptr) CountCreated(K);
  }
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& o) noexcept : FHandle(std::exchange(o.FHandle, nullptr)) {}
  GdiObject& operator=(GdiObject&& o) noexcept {
    if (this != &o) {
      Reset();
      FHandle = std::exchange(o.FHandle, nullptr);
    }
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  H Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }
  // Hands the object over to someone who deletes it (the host); it is no longer counted here.
  H Release() {
    if (FHandle != nullptr) CountReleased(K);
    return std::exchange(FHandle, nullptr);
  }
  void Reset(H h = nullptr) {
    if (FHandle != nullptr) {
      DeleteObject(FHandle);
      CountReleased(K);
    }
    FHandle = h;
    if (FHandle != nullptr) CountCreated(K);
  }

 private:
  H FHandle = nullptr;
};

using BrushOwner = GdiObject<HBRUSH, Live::Brush>;
using FontOwner = GdiObject<HFONT, Live::Font>;
using BitmapOwner = GdiObject<HBITMAP, Live::Bitmap>;

// The device context of a window (or of the screen for a null window), released on destruction.
class WindowDC {
 public:
  explicit WindowDC(HWND wnd) : FWnd(wnd), FDC(GetDC(wnd)) {
    if (FDC != nullptr) CountCreated(Live::DC);
  }
  ~WindowDC() {
    if (FDC != nullptr) {
      ReleaseDC(FWnd, FDC);
      CountReleased(Live::DC);
    }
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HWND FWnd;
  HDC FDC;
};

// A memory device context compatible with another (or with the screen), deleted on destruction.
class MemoryDC {
 public:
  explicit MemoryDC(HDC compatible) : FDC(CreateCompatibleDC(compatible)) {
    if (FDC != nullptr) CountCreated(Live::DC);
  }
  ~MemoryDC() {
    if (FDC != nullptr) {
      DeleteDC(FDC);
      CountReleased(Live::DC);
    }
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC;
};

// An object selected into a device context for one scope; the previous one comes back after.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ obj) : FDC(dc), FPrevious(dc != nullptr && obj != nullptr ? SelectObject(dc, obj) : nullptr) {}
  ~ScopedSelect() {
    if (FPrevious != nullptr && FPrevious != HGDI_ERROR) SelectObject(FDC, FPrevious);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FPrevious;
};

// A pop-up menu. DestroyMenu also destroys the pop-ups attached to it, so a submenu is detached
// from its parent (Detach) before both owners go.
class MenuOwner {
 public:
  MenuOwner() = default;
  explicit MenuOwner(HMENU m) : FMenu(m) {
    if (FMenu != nullptr) CountCreated(Live::Menu);
  }
  ~MenuOwner() { Reset(); }
  MenuOwner(MenuOwner&& o) noexcept : FMenu(std::exchange(o.FMenu, nullptr)) {}
  MenuOwner& operator=(MenuOwner&& o) noexcept {
    if (this != &o) {
      Reset();
      FMenu = std::exchange(o.FMenu, nullptr);
    }
    return *this;
  }
  MenuOwner(const MenuOwner&) = delete;
  MenuOwner& operator=(const MenuOwner&) = delete;
  HMENU Get() const { return FMenu; }
  explicit operator bool() const { return FMenu != nullptr; }
  void Reset() {
    if (FMenu != nullptr) {
      DestroyMenu(FMenu);
      CountReleased(Live::Menu);
      FMenu = nullptr;
    }
  }

 private:
  HMENU FMenu = nullptr;
};

// A COM interface pointer released on destruction (IStream here).
template <class I>
class ComOwner {
 public:
  ComOwner() = default;
  explicit ComOwner(I* p) : FPtr(p) {
    if (FPtr != nullptr) CountCreated(Live::Stream);
  }
  ~ComOwner() {
    if (FPtr != nullptr) {
      FPtr->Release();
      CountReleased(Live::Stream);
    }
  }
  ComOwner(const ComOwner&) = delete;
  ComOwner& operator=(const ComOwner&) = delete;
  I* Get() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }

 private:
  I* FPtr = nullptr;
};

// Movable global memory, freed unless handed over (to the clipboard, which then owns it).
class GlobalOwner {
 public:
  explicit GlobalOwner(SIZE_T bytes) : FMem(GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (FMem != nullptr) CountCreated(Live::Global);
  }
  ~GlobalOwner() {
    if (FMem != nullptr) {
      GlobalFree(FMem);
      CountReleased(Live::Global);
    }
  }
  GlobalOwner(const GlobalOwner&) = delete;
  GlobalOwner& operator=(const GlobalOwner&) = delete;
  HGLOBAL Get() const { return FMem; }
  HGLOBAL Release() {
    if (FMem != nullptr) CountReleased(Live::Global);
    return std::exchange(FMem, nullptr);
  }

 private:
  HGLOBAL FMem;
};

}  // namespace corvina::lister::win32
