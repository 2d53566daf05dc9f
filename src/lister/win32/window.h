// One lister window on Windows: the container of class "CorvinaWindow" that the host receives,
// the owner-drawn list box filling it, the static control that shows an enlarged cover, the two
// pop-up menus, and the report's controller (TReportView), for which this is the window.
//
// The state lives from ListLoadW until the container's WM_NCDESTROY, whoever destroys it (the
// host through ListCloseWindow, or by destroying its own window first). Every entry that gets a
// window handle from outside finds the state through the controller's registry of live windows,
// never by trusting the handle's user data alone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "lister/report_view.h"
#include "lister/win32/gdi_backend.h"
#include "lister/win32/owners.h"

namespace corvina::lister::win32 {

class THandles final : public TReportWindow {
 public:
  THandles();
  ~THandles() override;
  THandles(const THandles&) = delete;
  THandles& operator=(const THandles&) = delete;

  LONG_PTR wndProc = 0;        // the list box's previous window procedure
  LONG_PTR wndParentProc = 0;  // the container's previous window procedure
  HWND wnd = nullptr;          // the list box
  MenuOwner menu_popup;
  MenuOwner menu_viewmode;
  HWND wndParent = nullptr;  // the container: the handle the host holds
  HWND wndCover = nullptr;   // the enlarged cover
  std::unique_ptr<TReportView> View;
  // The scaled copy the enlarged display shows when the picture does not fit the window.
  BitmapOwner EnlargedCopy;
  // The fonts and brushes painted with, made from the report's values.
  TGdiObjects Gdi;

  void DropLines() override;
  void TakeLines() override;
  void Invalidate() override;
  void ScrollToLine(int32_t ALine) override;
  void SetLineSelected(int32_t ALine, bool ASelected) override;
  bool ReadSelection(std::vector<bool>& ASelected) override;
  TLineHit LineAt(int32_t AX, int32_t AY) override;
  void SetCursor(TCursorShape AShape) override;
  void ShowContextMenu() override;
  void MarkView(int32_t AID) override;
  void PutClipboardText(const std::u16string& AText) override;
  void ShowMessage(const TReportMessage& AMessage) override;
  TClientSize ClientSize() override;
  bool ShowEnlargedCover(const TListImageData& ACover, const TEnlargedCover& AFit) override;
  void HideEnlargedCover() override;
  bool Embedded() override;
  bool Reachable() override;
  void Destroy() override;

 private:
  bool FRedrawOff = false;  // the list box paints nothing while its items are replaced
};

// A thread of the process ends: its containers go now, state first if the system took the
// windows already (it sends them no WM_NCDESTROY then).
void ReleaseThreadWindows();

// Containers alive in this process (for the tests, through the counters).
int LiveContainers();

}  // namespace corvina::lister::win32
