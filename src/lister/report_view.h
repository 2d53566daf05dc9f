// The one controller of a lister window, whatever the toolkit: the report it shows, the
// selection and its anchor, the enlarged cover's state, the sequences of the host's exports
// (open, command, search, close) and of the user's keys and mouse buttons, and the registry of
// the windows alive. A window layer implements TReportWindow (a handful of primitives: items,
// selection marks, invalidation, scrolling, the cursor, the menu, the clipboard, message boxes,
// the enlarged picture) and forwards its events here; it decides nothing itself.
//
// Everything here runs on the thread that made the window (the host's user-interface thread).
// A primitive that runs a modal loop (ShowMessage) may see the host close the window: the
// sequences here check with the registry before they touch the view again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lister/cover.h"
#include "lister/menu_model.h"
#include "lister/report.h"

namespace corvina::lister {

enum TCursorShape : uint8_t { csArrow, csHand };

struct TClientSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The line under a point and the top left corner of its row, in the coordinates of the window's
// mouse events; Line -1 for a point on no line.
struct TLineHit {
  int32_t Line = -1;
  int32_t RowLeft = 0;
  int32_t RowTop = 0;
};

// What the controller asks of a window. Lines are the report's, by index.
class TReportWindow {
 public:
  virtual ~TReportWindow() = default;

  // The report's lines are about to be replaced: nothing of the old ones (items, rows, the
  // enlarged picture) may stay in the window.
  virtual void DropLines() = 0;
  // The report's lines are the window's rows now (its items, their heights, the horizontal
  // extent); the window shows them from the top, none selected.
  virtual void TakeLines() = 0;
  // Repaint what the controller's state shows (selection marks, the enlarged cover).
  virtual void Invalidate() = 0;
  // Scroll so that the line is in view.
  virtual void ScrollToLine(int32_t ALine) = 0;
  // The selection mark of a line changed (ALine -1: of every line).
  virtual void SetLineSelected(int32_t ALine, bool ASelected) = 0;
  // A toolkit whose list selects on the user's own clicks (the Win32 list box) reports that
  // selection, one entry per line; false where the controller's selection is the only one.
  virtual bool ReadSelection(std::vector<bool>& ASelected) { return false; }
  virtual TLineHit LineAt(int32_t AX, int32_t AY) = 0;
  virtual void SetCursor(TCursorShape AShape) = 0;
  // The context menu at the mouse pointer; its choice comes back as Command(MenuCommand(id)).
  virtual void ShowContextMenu() = 0;
  // The radio mark of the View mode submenu on the item AID (0: on none).
  virtual void MarkView(int32_t AID) = 0;
  virtual void PutClipboardText(const std::u16string& AText) = 0;
  // A modal message box owned by this window; the host may close the window meanwhile.
  virtual void ShowMessage(const TReportMessage& AMessage) = 0;
  // The area the enlarged cover is centred in.
  virtual TClientSize ClientSize() = 0;
  // Shows the cover's picture enlarged as AFit says (FitEnlargedCover); false, and nothing
  // shown, when it could not be made.
  virtual bool ShowEnlargedCover(const TListImageData& ACover, const TEnlargedCover& AFit) = 0;
  virtual void HideEnlargedCover() = 0;
  // In the host's quick-view panel rather than in a lister window of its own.
  virtual bool Embedded() = 0;
  // May the host's exports act on this window now (on its thread, while it is whole)?
  virtual bool Reachable() { return true; }
  // Destroys the window; its destruction releases the view (ListCloseWindow).
  virtual void Destroy() = 0;
};

class TReportView {
 public:
  // Registers the view under AHandle (what the host holds) until it is destroyed. AWindow
  // outlives the view (it owns it).
  TReportView(std::unique_ptr<TReport> AReport, TReportWindow& AWindow, void* AHandle);
  ~TReportView();
  TReportView(const TReportView&) = delete;
  TReportView& operator=(const TReportView&) = delete;

  // The window is made and its menus built: marks the current view and hands it the lines.
  void Show();

  const TReport& Report() const { return *FReport; }
  TReportWindow& Window() const { return FWindow; }
  void* Handle() const { return FHandle; }
  // Tells this view from a later one whose window got the same handle.
  uint64_t Serial() const { return FSerial; }

  // ---- selection ----
  bool Selected(int32_t ALine) const;
  // A click on a line where the toolkit has no list of its own: the line alone, Ctrl toggles it,
  // Shift selects the range from the anchor (Ctrl+Shift adds it).
  void SelectByClick(int32_t ALine, TModifiers AModifiers);

  // ---- the host's requests ----
  // A menu choice (MenuCommand) or a ListSendCommand (HostCommand).
  void Command(const TCommand& ACommand);
  // ListSearchTextW: the line found becomes the only selected one and comes into view; "Not
  // found" is shown and leaves nothing selected.
  void Search(std::u16string_view AText, int32_t AFlags);

  // ---- the user's input; each answers whether the event is consumed ----
  // The keyboard table; the copies are done here. Answers what is left to the window:
  // kaCloseHost or kaPassToHost for the host window, anything else is done.
  TKeyAction KeyDown(TKey AKey, TModifiers AModifiers);
  void MouseMove(int32_t AX, int32_t AY);
  bool LeftButtonDown(int32_t AX, int32_t AY);
  bool LeftDoubleClick();
  bool RightButtonDown(int32_t AX, int32_t AY);
  bool ContextMenu();
  bool Scroll();

  // ---- the enlarged cover ----
  bool CoverShown() const { return FShownCover != nullptr; }
  // The cover line whose picture is shown enlarged; null while none is.
  const TListImageData* ShownCover() const { return FShownCover; }

 private:
  const TListData* Line(int32_t ALine) const;
  const std::vector<bool>& Selection();
  void SetSelected(int32_t ALine, bool ASelected);
  void CopyToClipboard(bool ANamesAndValues);
  void ShowView(int32_t AID);
  const TListImageData* CoverAt(int32_t AX, int32_t AY, bool& AOnPicture);
  void ShowEnlargedCover(const TListImageData& ACover);
  void HideCover();

  std::unique_ptr<TReport> FReport;
  TReportWindow& FWindow;
  void* FHandle;
  uint64_t FSerial;
  std::vector<bool> FSelected;  // one entry per line
  int32_t FAnchor = -1;         // where a Shift+click range starts
  const TListImageData* FShownCover = nullptr;
};

// ---- the registry of live windows -----------------------------------------------------------------

// The view of a live window of this module, where the host may act on it now; null for anything
// else (null, a closed window, a window that is not ours).
TReportView* FindReportView(void* AHandle);
// Is the window still the one (same serial) after a modal loop?
bool ReportViewAlive(void* AHandle, uint64_t ASerial);
// The views made on the calling thread, for a layer whose windows a thread's end takes.
std::vector<TReportView*> ReportViewsOfThisThread();
// Windows alive in this process (for the tests).
int ReportViewCount();

// ---- the host's exports, for every window layer ---------------------------------------------------

// ListLoadW: opens the report of AFileName; when it is not shown, shows its message (if any) with
// AShowHostMessage and answers null. Otherwise AMakeWindow makes the window around the report
// (and the view, which it owns and has Show()n) and answers the view, or null when the window
// could not be made; a message the report asked for is then shown, and the window's handle
// answered unless the host closed it meanwhile.
void* OpenReportWindow(const std::u16string& AFileName, const TReportPlatform& APlatform,
                       const std::function<void(const TReportMessage&)>& AShowHostMessage,
                       const std::function<TReportView*(std::unique_ptr<TReport>)>& AMakeWindow);
void CloseReportWindow(void* AHandle);
int32_t SendReportCommand(void* AHandle, int32_t ACommand);
int32_t SearchReport(void* AHandle, const char16_t* AText, int32_t AFlags);

}  // namespace corvina::lister
