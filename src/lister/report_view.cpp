// The lister window's controller: the sequences every window layer runs, and the registry of the
// windows alive.
#include "lister/report_view.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "hostapi/listplug.h"
#include "platform/platform.h"

namespace corvina::lister {

namespace {

// ---- the registry ---------------------------------------------------------------------------------

struct TEntry {
  TReportView* View;
  uint32_t Thread;  // the thread that made the window and runs its events
};

// The lock serves a layer whose windows a thread's end takes (its loader notification runs on
// that thread while others may open windows).
std::mutex g_lock;
std::unordered_map<void*, TEntry> g_views;
std::atomic<uint64_t> g_nextSerial{1};

void Register(void* AHandle, TReportView* AView) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_views[AHandle] = TEntry{AView, platform::CurrentThreadId()};
}

void Unregister(void* AHandle, const TReportView* AView) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_views.find(AHandle);
  if (it != g_views.end() && it->second.View == AView) g_views.erase(it);
}

}  // namespace

TReportView* FindReportView(void* AHandle) {
  if (AHandle == nullptr) return nullptr;
  TReportView* view = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_views.find(AHandle);
    if (it == g_views.end()) return nullptr;
    // A view is touched only on the thread that runs its window's events.
    if (it->second.Thread != platform::CurrentThreadId()) return nullptr;
    view = it->second.View;
  }
  return view->Window().Reachable() ? view : nullptr;
}

bool ReportViewAlive(void* AHandle, uint64_t ASerial) {
  TReportView* view = FindReportView(AHandle);
  return view != nullptr && view->Serial() == ASerial;
}

std::vector<TReportView*> ReportViewsOfThisThread() {
  const uint32_t me = platform::CurrentThreadId();
  std::vector<TReportView*> mine;
  std::lock_guard<std::mutex> lock(g_lock);
  for (const auto& [handle, entry] : g_views)
    if (entry.Thread == me) mine.push_back(entry.View);
  return mine;
}

int ReportViewCount() {
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<int>(g_views.size());
}

// ---- the view -------------------------------------------------------------------------------------

TReportView::TReportView(std::unique_ptr<TReport> AReport, TReportWindow& AWindow, void* AHandle)
    : FReport(std::move(AReport)), FWindow(AWindow), FHandle(AHandle), FSerial(g_nextSerial.fetch_add(1)) {
  FSelected.assign(FReport->Lines().size(), false);
  Register(FHandle, this);
}

TReportView::~TReportView() { Unregister(FHandle, this); }

void TReportView::Show() {
  FWindow.MarkView(FReport->Menu().CheckedView());
  FWindow.TakeLines();
}

const TListData* TReportView::Line(int32_t ALine) const {
  if (ALine < 0 || static_cast<size_t>(ALine) >= FReport->Lines().size()) return nullptr;
  return FReport->Lines()[static_cast<size_t>(ALine)].get();
}

// ---- selection ----

bool TReportView::Selected(int32_t ALine) const {
  return ALine >= 0 && static_cast<size_t>(ALine) < FSelected.size() && FSelected[static_cast<size_t>(ALine)];
}

const std::vector<bool>& TReportView::Selection() {
  std::vector<bool> fromWindow;
  if (FWindow.ReadSelection(fromWindow)) {
    fromWindow.resize(FReport->Lines().size(), false);
    FSelected = std::move(fromWindow);
  }
  return FSelected;
}

void TReportView::SetSelected(int32_t ALine, bool ASelected) {
  if (ALine < 0) {
    std::fill(FSelected.begin(), FSelected.end(), ASelected);
  } else if (static_cast<size_t>(ALine) < FSelected.size()) {
    FSelected[static_cast<size_t>(ALine)] = ASelected;
  } else {
    return;
  }
  FWindow.SetLineSelected(ALine, ASelected);
}

void TReportView::SelectByClick(int32_t ALine, TModifiers AModifiers) {
  if (Line(ALine) == nullptr) return;
  if (AModifiers.Shift && FAnchor >= 0 && static_cast<size_t>(FAnchor) < FSelected.size()) {
    if (!AModifiers.Ctrl) std::fill(FSelected.begin(), FSelected.end(), false);
    for (int32_t i = std::min(FAnchor, ALine); i <= std::max(FAnchor, ALine); ++i) FSelected[static_cast<size_t>(i)] = true;
  } else if (AModifiers.Ctrl) {
    FSelected[static_cast<size_t>(ALine)] = !FSelected[static_cast<size_t>(ALine)];
    FAnchor = ALine;
  } else {
    std::fill(FSelected.begin(), FSelected.end(), false);
    FSelected[static_cast<size_t>(ALine)] = true;
    FAnchor = ALine;
  }
  FWindow.Invalidate();
}

// ---- commands ----

void TReportView::CopyToClipboard(bool ANamesAndValues) {
  FWindow.PutClipboardText(FReport->CopyText(Selection(), ANamesAndValues));
}

void TReportView::ShowView(int32_t AID) {
  // The lines go: nothing of theirs may stay shown.
  FShownCover = nullptr;
  FWindow.HideEnlargedCover();
  FWindow.DropLines();
  FReport->ShowView(AID);
  FSelected.assign(FReport->Lines().size(), false);
  FAnchor = -1;
  FWindow.MarkView(FReport->Menu().CheckedView());
  FWindow.TakeLines();
}

void TReportView::Command(const TCommand& ACommand) {
  switch (ACommand.Kind) {
    case ckCopyValues: CopyToClipboard(false); break;
    case ckCopyAll: CopyToClipboard(true); break;
    case ckSelectAll: SetSelected(-1, true); break;
    case ckStandardView:
    case ckView: ShowView(ACommand.ViewID); break;
    case ckNone: break;
  }
}

void TReportView::Search(std::u16string_view AText, int32_t AFlags) {
  TSearchResult found = FReport->Search(AText, AFlags);
  if (Line(found.Found) != nullptr) {
    SetSelected(-1, false);
    SetSelected(found.Found, true);
    FWindow.ScrollToLine(found.Found);
  }
  if (found.Message) {
    void* handle = FHandle;
    const uint64_t serial = FSerial;
    FWindow.ShowMessage(*found.Message);
    if (!ReportViewAlive(handle, serial)) return;
    SetSelected(-1, false);
  }
}

// ---- keys and mouse ----

TKeyAction TReportView::KeyDown(TKey AKey, TModifiers AModifiers) {
  const TKeyAction action = KeyAction(AKey, AModifiers.Ctrl, AModifiers.Alt, FWindow.Embedded());
  if (action == kaCopyValues) CopyToClipboard(false);
  if (action == kaCopyAll) CopyToClipboard(true);
  return action;
}

const TListImageData* TReportView::CoverAt(int32_t AX, int32_t AY, bool& AOnPicture) {
  AOnPicture = false;
  const TLineHit hit = FWindow.LineAt(AX, AY);
  const TListImageData* cover = AsCover(Line(hit.Line));
  if (cover == nullptr) return nullptr;
  AOnPicture = cover->Cover != nullptr &&
               CoverHit(hit.RowLeft, hit.RowTop, TCoverRect{cover->X, cover->Y, cover->W, cover->H}, AX, AY);
  return cover;
}

void TReportView::ShowEnlargedCover(const TListImageData& ACover) {
  if (!ACover.FullCover) return;
  const TClientSize client = FWindow.ClientSize();
  const TEnlargedCover fit = FitEnlargedCover(client.Width, client.Height, ACover.FullWidth, ACover.FullHeight, ACover.W, ACover.H);
  if (FWindow.ShowEnlargedCover(ACover, fit)) FShownCover = &ACover;
}

void TReportView::HideCover() {
  if (FShownCover == nullptr) return;
  FShownCover = nullptr;
  FWindow.HideEnlargedCover();
}

void TReportView::MouseMove(int32_t AX, int32_t AY) {
  if (MouseAction(meMove, CoverShown(), FWindow.Embedded(), false).Action != maCoverCursor) return;
  bool onPicture = false;
  if (CoverAt(AX, AY, onPicture) == nullptr) return;  // other lines leave the cursor alone
  FWindow.SetCursor(onPicture ? csHand : csArrow);
}

bool TReportView::LeftButtonDown(int32_t AX, int32_t AY) {
  const bool embedded = FWindow.Embedded();
  bool onPicture = false;
  const TListImageData* cover = nullptr;
  if (!embedded && !CoverShown()) cover = CoverAt(AX, AY, onPicture);
  const TMouseDecision d = MouseAction(meLeftDown, CoverShown(), embedded, onPicture);
  if (d.Action == maHideCover) HideCover();
  if (d.Action == maShowCover && cover != nullptr) ShowEnlargedCover(*cover);
  return d.Consume;
}

bool TReportView::LeftDoubleClick() { return MouseAction(meLeftDouble, CoverShown(), FWindow.Embedded(), false).Consume; }

bool TReportView::RightButtonDown(int32_t AX, int32_t AY) {
  const TMouseDecision d = MouseAction(meRightDown, CoverShown(), FWindow.Embedded(), false);
  if (d.Action == maHideCover) HideCover();
  if (d.Action == maSelectRule) {
    const int32_t line = FWindow.LineAt(AX, AY).Line;
    if (Line(line) != nullptr) {
      const std::vector<bool> before = Selection();
      const std::vector<bool> after = FReport->RightClickSelection(before, line);
      // Deselections first, then the new selection, as the rule is written.
      for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] && !after[i]) SetSelected(static_cast<int32_t>(i), false);
      for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (!before[i] && after[i]) SetSelected(static_cast<int32_t>(i), true);
    }
  }
  return d.Consume;
}

bool TReportView::ContextMenu() {
  const TMouseDecision d = MouseAction(meContextMenu, CoverShown(), FWindow.Embedded(), false);
  if (d.Action == maHideCover) HideCover();
  if (d.Action == maShowMenu) FWindow.ShowContextMenu();
  return d.Consume;
}

bool TReportView::Scroll() { return MouseAction(meScroll, CoverShown(), FWindow.Embedded(), false).Consume; }

// ---- the exports ----------------------------------------------------------------------------------

void* OpenReportWindow(const std::u16string& AFileName, const TReportPlatform& APlatform,
                       const std::function<void(const TReportMessage&)>& AShowHostMessage,
                       const std::function<TReportView*(std::unique_ptr<TReport>)>& AMakeWindow) {
  TOpenResult opened = TReport::Open(AFileName, APlatform);
  if (opened.Status != osShown || !opened.Report) {
    if (opened.Message) AShowHostMessage(*opened.Message);
    return nullptr;
  }
  TReportView* view = AMakeWindow(std::move(opened.Report));
  if (view == nullptr) return nullptr;
  void* handle = view->Handle();
  if (opened.Message) {
    // The box runs its own message loop: the window may be gone when it returns.
    const uint64_t serial = view->Serial();
    AShowHostMessage(*opened.Message);
    if (!ReportViewAlive(handle, serial)) return nullptr;
  }
  return handle;
}

void CloseReportWindow(void* AHandle) {
  if (TReportView* view = FindReportView(AHandle)) view->Window().Destroy();
}

int32_t SendReportCommand(void* AHandle, int32_t ACommand) {
  if (TReportView* view = FindReportView(AHandle)) view->Command(HostCommand(ACommand));
  return hostapi::LISTPLUGIN_OK;
}

int32_t SearchReport(void* AHandle, const char16_t* AText, int32_t AFlags) {
  TReportView* view = FindReportView(AHandle);
  if (view != nullptr && AText != nullptr) view->Search(AText, AFlags);
  return hostapi::LISTPLUGIN_OK;
}

}  // namespace corvina::lister
