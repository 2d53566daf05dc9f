// The lister window on Windows: the window primitives of the report's controller (TReportView)
// in Win32, ListLoadW's windows and menus, the container's and the list box's window procedures,
// and painting. Every rule and sequence (which line a right click selects, what a key does, what
// is copied or found, which view runs, when the enlarged cover shows) is the controller's; this
// file turns messages into its calls and paints what it holds.
#include "lister/win32/window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/win32/gdi_backend.h"
#include "lister/win32/gdiplus.h"
#include "lister/win32/lister_exports.h"
#include "lister/win32/module_state.h"
#include "platform/platform.h"

namespace corvina::lister::win32 {

namespace {

// The point of a mouse message, signed (windowsx.h's macros would clash with the core's names).
int XOf(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
int YOf(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// ---- lines and items -------------------------------------------------------------------------------

int32_t ItemCount(HWND listBox) { return static_cast<int32_t>(SendMessageW(listBox, LB_GETCOUNT, 0, 0)); }

// The line of a list box item, checked: the index must be an item and a line, and the item's data
// must be that line (the list box holds only references to the report's lines).
const TListData* LineAt(const THandles& s, int64_t index, ULONG_PTR itemData) {
  const TLines& lines = s.View->Report().Lines();
  if (index < 0 || index >= static_cast<int64_t>(lines.size())) return nullptr;
  const TListData* line = lines[static_cast<size_t>(index)].get();
  return reinterpret_cast<ULONG_PTR>(line) == itemData ? line : nullptr;
}

const TListData* LineAt(const THandles& s, int64_t index) {
  if (index < 0 || index >= ItemCount(s.wnd)) return nullptr;
  LRESULT data = SendMessageW(s.wnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (data == LB_ERR) return nullptr;
  return LineAt(s, index, static_cast<ULONG_PTR>(data));
}

// The item under a point of the list box's client area; -1 when the point is outside the items.
int32_t ItemFromPoint(HWND listBox, int x, int y) {
  LRESULT r = SendMessageW(listBox, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
  if (HIWORD(r) != 0) return -1;
  int32_t index = LOWORD(r);
  return index < ItemCount(listBox) ? index : -1;
}

HBITMAP PictureBitmap(const std::shared_ptr<const TPicture>& p) {
  return p ? reinterpret_cast<HBITMAP>(p->Handle()) : nullptr;
}

// ---- painting ---------------------------------------------------------------------------------------

// The window's brush of the report's background colour.
HBRUSH BackgroundBrush(THandles& s) { return s.Gdi.Brush(s.View->Report().Drawing().DrawInfo.BkColor[dtBackground]); }

void FillRectBrush(HDC dc, const RECT& r, HBRUSH brush) {
  if (brush != nullptr) FillRect(dc, &r, brush);
}

// A text in one piece, transparent, vertically centred in the row by the font's height.
void DrawLineText(THandles& s, HDC dc, const RECT& row, const TTextRun& run) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorRef(run.Color));
  ScopedSelect sel(dc, s.Gdi.Font(*run.Font));
  int y = TDrawManager::TextTop(row.top, row.bottom - row.top, run.FontHeight);
  TextOutW(dc, row.left + run.Left, y, reinterpret_cast<const wchar_t*>(run.Text.data()), static_cast<int>(run.Text.size()));
}

void PaintItem(THandles& s, const DRAWITEMSTRUCT& dis) {
  if (dis.CtlType != ODT_LISTBOX || dis.hwndItem != s.wnd || dis.itemID == static_cast<UINT>(-1)) return;
  const TListData* line = LineAt(s, dis.itemID, dis.itemData);
  if (line == nullptr) return;  // an item without a line is not painted
  TLinePaint paint = s.View->Report().Drawing().PaintLine(line, (dis.itemState & ODS_SELECTED) != 0);
  HDC dc = dis.hDC;
  int saved = SaveDC(dc);
  if (paint.Fill) FillRectBrush(dc, dis.rcItem, s.Gdi.Brush(paint.Background));
  for (int i = 0; i < paint.RunCount; ++i) DrawLineText(s, dc, dis.rcItem, paint.Runs[i]);
  if (paint.DrawCover) {
    const TListImageData* cover = AsCover(line);
    DrawBitmap(dc, PictureBitmap(cover->Cover), dis.rcItem.left + paint.CoverLeft, dis.rcItem.top + paint.CoverTop);
  }
  RestoreDC(dc, saved);
}

void MeasureItem(const THandles& s, MEASUREITEMSTRUCT& mis) {
  if (mis.CtlType != ODT_LISTBOX) return;
  // Items are added in the order of the lines, so the item's index is its line's index.
  const TListData* line = LineAt(s, mis.itemID, mis.itemData);
  mis.itemHeight = static_cast<UINT>(s.View->Report().Drawing().ItemHeight(line, static_cast<int32_t>(mis.itemHeight)));
}

// Hands the report's lines to the list box, with the horizontal extent of the widest value.
void FillListBox(THandles& s) {
  const TReport& report = s.View->Report();
  int64_t widest = 0;
  {
    WindowDC dc(s.wnd);
    ScopedSelect sel(dc.Get(), s.Gdi.Font(report.Drawing().DrawInfo.Font[dtInfoText]));
    for (const auto& line : report.Lines()) {
      SIZE size{};
      if (dc.Get() != nullptr && !line->FData.empty() &&
          GetTextExtentPoint32W(dc.Get(), W(line->FData), static_cast<int>(line->FData.size()), &size))
        widest = std::max<int64_t>(widest, size.cx);
      SendMessageW(s.wnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.get()));
    }
  }
  // Ignored by a list box with extended selection: no line starts selected.
  SendMessageW(s.wnd, LB_SETCURSEL, 0, 0);
  SendMessageW(s.wnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(report.Drawing().HorizontalExtent(widest)), 0);
}

// ---- menus -------------------------------------------------------------------------------------------

bool AppendItems(HMENU menu, const std::vector<TMenuItem>& items, HMENU viewMode) {
  for (const TMenuItem& item : items) {
    BOOL ok = FALSE;
    switch (item.Kind) {
      case mkString:
        ok = AppendMenuW(menu, MF_STRING | (item.Disabled ? MF_GRAYED : 0), static_cast<UINT_PTR>(item.ID), W(item.Text));
        break;
      case mkSeparator: ok = AppendMenuW(menu, MF_SEPARATOR, static_cast<UINT_PTR>(item.ID), nullptr); break;
      case mkPopup: ok = AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(viewMode), W(item.Text)); break;
    }
    if (!ok) return false;
  }
  return true;
}

bool BuildMenus(THandles& s) {
  s.menu_popup = MenuOwner(CreatePopupMenu());
  s.menu_viewmode = MenuOwner(CreatePopupMenu());
  if (!s.menu_popup || !s.menu_viewmode) return false;
  const TMenuModel& menu = s.View->Report().Menu();
  if (!AppendItems(s.menu_viewmode.Get(), menu.ViewMode(), nullptr)) return false;
  return AppendItems(s.menu_popup.Get(), menu.Popup(), s.menu_viewmode.Get());
}

// ---- window procedures ------------------------------------------------------------------------------

THandles* StateOf(HWND wnd) { return reinterpret_cast<THandles*>(GetWindowLongPtrW(wnd, GWLP_USERDATA)); }

void FitListBox(const THandles& s) {
  RECT client{};
  GetClientRect(s.wndParent, &client);
  MoveWindow(s.wnd, 0, 0, client.right, client.bottom, TRUE);
}

LRESULT CALLBACK ParentWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  THandles* s = StateOf(hwnd);
  if (s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  WNDPROC previous = reinterpret_cast<WNDPROC>(s->wndParentProc);
  switch (msg) {
    case WM_SIZE:
      if (s->wnd != nullptr) FitListBox(*s);
      return 0;
    case WM_MEASUREITEM:
      if (lp != 0 && s->View) MeasureItem(*s, *reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    case WM_DRAWITEM:
      if (lp != 0 && s->View) PaintItem(*s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      HBRUSH brush = s->View ? BackgroundBrush(*s) : nullptr;
      if (brush != nullptr) return reinterpret_cast<LRESULT>(brush);
      break;
    }
    case WM_SETFOCUS:
      // The host focuses the window it was given; the keys belong to the list box.
      if (s->wnd != nullptr) SetFocus(s->wnd);
      return 0;
    case WM_NCDESTROY: {
      // Last message of the container, after its children are gone: the state goes with it,
      // whoever destroyed the window.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, s->wndParentProc);
      delete s;
      return CallWindowProcW(previous, hwnd, msg, wp, lp);
    }
    default: break;
  }
  return CallWindowProcW(previous, hwnd, msg, wp, lp);
}

TKey KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_ESCAPE: return kyEscape;
    case 'C': return kyC;
    case 'N': return kyN;
    default: return kyOther;
  }
}

LRESULT CALLBACK ListWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  THandles* s = StateOf(hwnd);
  if (s == nullptr || !s->View) return DefWindowProcW(hwnd, msg, wp, lp);
  WNDPROC previous = reinterpret_cast<WNDPROC>(s->wndProc);
  TReportView& view = *s->View;
  switch (msg) {
    case WM_MOUSEMOVE:
      view.MouseMove(XOf(lp), YOf(lp));
      break;
    case WM_LBUTTONDOWN:
      if (view.LeftButtonDown(XOf(lp), YOf(lp))) return 0;
      break;
    case WM_LBUTTONDBLCLK:
      if (view.LeftDoubleClick()) return 0;
      break;
    case WM_RBUTTONDOWN:
      if (view.RightButtonDown(XOf(lp), YOf(lp))) return 0;
      break;
    case WM_CONTEXTMENU:
      if (view.ContextMenu()) return 0;
      break;
    case WM_KEYDOWN: {
      const TModifiers mods{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0, GetKeyState(VK_SHIFT) < 0};
      const TKeyAction action = view.KeyDown(KeyOf(wp), mods);
      HWND host = GetParent(s->wndParent);
      if (action == kaCloseHost) PostMessageW(host, WM_CLOSE, 0, 0);
      if (action == kaPassToHost) PostMessageW(host, WM_KEYDOWN, wp, 0);
      return 0;
    }
    case WM_COMMAND:
      view.Command(MenuCommand(static_cast<int32_t>(LOWORD(wp))));
      return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      if (view.Scroll()) return 0;
      break;
    case WM_CTLCOLORSTATIC: {
      // The cover control is the list box's child, so its colour request comes here, not to
      // the container: it gets the same background brush.
      HBRUSH brush = BackgroundBrush(*s);
      if (brush != nullptr) return reinterpret_cast<LRESULT>(brush);
      break;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, s->wndProc);
      s->wnd = nullptr;
      s->wndCover = nullptr;
      return CallWindowProcW(previous, hwnd, msg, wp, lp);
    default: break;
  }
  return CallWindowProcW(previous, hwnd, msg, wp, lp);
}

UINT MessageBoxIcon(TMessageIcon icon) {
  switch (icon) {
    case miStop: return MB_ICONHAND;
    case miInformation: return MB_ICONASTERISK;
    case miNone: break;
  }
  return 0;
}

void ShowReportMessage(HWND owner, const TReportMessage& m) {
  MessageBoxW(owner, W(m.Text), W(m.Caption), MB_OK | MessageBoxIcon(m.Icon));
}

TReportView* MakeWindow(HWND parent, std::unique_ptr<TReport> report) {
  auto owned = std::make_unique<THandles>();
  HWND container = CreateWindowExW(WS_EX_COMPOSITED, kContainerClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 300, 300,
                                   parent, nullptr, ModuleInstance(), nullptr);
  if (container == nullptr) return nullptr;  // the state and the report go with `owned`
  // A window procedure of this module runs as long as one of its windows exists, whether or not
  // the host still holds the module: the first window pins it. Releasing a reference from inside
  // the module's own window procedure would return into unmapped code, and Total Commander keeps
  // its plugins loaded anyway.
  platform::PinModule();
  // From here the container owns the state: its WM_NCDESTROY frees it, on every later path.
  THandles* s = owned.release();
  s->wndParent = container;
  s->View = std::make_unique<TReportView>(std::move(report), *s, container);
  SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  s->wndParentProc = SetWindowLongPtrW(container, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentWndProc));

  // Placed provisionally: WM_SIZE fits it to the container.
  s->wnd = CreateWindowExW(0, L"ListBox", L"", WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWVARIABLE | LBS_EXTENDEDSEL,
                           0, 300, 1500, 500, container, nullptr, ModuleInstance(), nullptr);
  if (s->wnd != nullptr)
    s->wndCover = CreateWindowExW(0, L"static", L"", WS_CHILD | SS_BITMAP, 0, 0, 300, 300, s->wnd, nullptr,
                                  ModuleInstance(), nullptr);
  if (s->wnd == nullptr || s->wndCover == nullptr || !BuildMenus(*s)) {
    DestroyWindow(container);
    return nullptr;
  }
  SetWindowLongPtrW(s->wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  s->wndProc = SetWindowLongPtrW(s->wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListWndProc));

  // Filled and fitted while hidden, then shown once, painted by the next pass of the host's
  // message loop (after the host has sized the window): every item added to or move of a
  // visible list box repaints it, which under Wine made a 100-line report open ten times slower,
  // and painting the scroll bars at once cost as much as opening the file.
  s->View->Show();
  FitListBox(*s);
  const UINT show = SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(s->wnd, nullptr, 0, 0, 0, 0, show);
  SetWindowPos(container, nullptr, 0, 0, 0, 0, show);
  RedrawWindow(container, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return s->View.get();
}

}  // namespace

// ---- the window primitives ----------------------------------------------------------------------------

THandles::THandles() { CountCreated(Live::State); }

THandles::~THandles() {
  // A submenu is destroyed with the menu it hangs in: take it out first, so each owner destroys
  // exactly its own menu.
  if (menu_popup && menu_viewmode) {
    for (int i = GetMenuItemCount(menu_popup.Get()) - 1; i >= 0; --i)
      if (GetSubMenu(menu_popup.Get(), i) == menu_viewmode.Get()) RemoveMenu(menu_popup.Get(), i, MF_BYPOSITION);
  }
  CountReleased(Live::State);
}

void THandles::DropLines() {
  SendMessageW(wndCover, STM_SETIMAGE, IMAGE_BITMAP, 0);
  EnlargedCopy.Reset();
  SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
  FRedrawOff = true;
  SendMessageW(wnd, LB_RESETCONTENT, 0, 0);
}

void THandles::TakeLines() {
  FillListBox(*this);
  if (FRedrawOff) {
    FRedrawOff = false;
    SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(wnd, nullptr, TRUE);
  }
}

void THandles::Invalidate() { InvalidateRect(wnd, nullptr, TRUE); }

// Brings the line into view.
void THandles::ScrollToLine(int32_t ALine) { SendMessageW(wnd, LB_SETCARETINDEX, static_cast<WPARAM>(ALine), FALSE); }

void THandles::SetLineSelected(int32_t ALine, bool ASelected) {
  SendMessageW(wnd, LB_SETSEL, ASelected ? TRUE : FALSE, static_cast<LPARAM>(ALine));
}

// The list box selects on the user's clicks (and a host may select in it): its marks are the
// selection.
bool THandles::ReadSelection(std::vector<bool>& ASelected) {
  const int32_t n = ItemCount(wnd);
  ASelected.assign(n > 0 ? static_cast<size_t>(n) : 0, false);
  for (int32_t i = 0; i < n; ++i) ASelected[static_cast<size_t>(i)] = SendMessageW(wnd, LB_GETSEL, i, 0) > 0;
  return true;
}

TLineHit THandles::LineAt(int32_t AX, int32_t AY) {
  const int32_t item = ItemFromPoint(wnd, AX, AY);
  if (win32::LineAt(*this, item) == nullptr) return {};
  RECT r{};
  if (SendMessageW(wnd, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return {};
  return {item, r.left, r.top};
}

void THandles::SetCursor(TCursorShape AShape) {
  HCURSOR want = AShape == csHand ? HandCursor() : ArrowCursor();
  if (want != nullptr && GetCursor() != want) ::SetCursor(want);
}

void THandles::ShowContextMenu() {
  POINT pt{};
  GetCursorPos(&pt);
  // The chosen command arrives as WM_COMMAND at the list box, after the menu's own loop; the host
  // may have closed the window meanwhile, and then it never arrives.
  TrackPopupMenu(menu_popup.Get(), TPM_RIGHTBUTTON, pt.x, pt.y, 0, wnd, nullptr);
}

void THandles::MarkView(int32_t AID) {
  if (AID != 0)
    CheckMenuRadioItem(menu_viewmode.Get(), kViewRadioFirst, kViewRadioLast, static_cast<UINT>(AID), MF_BYCOMMAND);
}

// Replaces the clipboard's contents by a Unicode text, even an empty one. A clipboard another
// program holds open gets nothing; that is not an error for the host.
void THandles::PutClipboardText(const std::u16string& AText) {
  GlobalOwner mem((AText.size() + 1) * sizeof(wchar_t));
  if (mem.Get() == nullptr) return;
  void* p = GlobalLock(mem.Get());
  if (p == nullptr) return;
  std::memcpy(p, AText.c_str(), (AText.size() + 1) * sizeof(char16_t));
  GlobalUnlock(mem.Get());
  if (!OpenClipboard(wnd)) return;
  EmptyClipboard();
  if (SetClipboardData(CF_UNICODETEXT, mem.Get()) != nullptr) mem.Release();  // the clipboard owns it
  CloseClipboard();
}

void THandles::ShowMessage(const TReportMessage& AMessage) { ShowReportMessage(wndParent, AMessage); }

TClientSize THandles::ClientSize() {
  RECT client{};
  GetClientRect(wndParent, &client);
  return {client.right, client.bottom};
}

bool THandles::ShowEnlargedCover(const TListImageData& ACover, const TEnlargedCover& AFit) {
  HBITMAP full = PictureBitmap(ACover.FullCover);
  if (full == nullptr) return false;
  BitmapOwner copy;
  HBITMAP shown = full;
  if (!AFit.UseFullCover) {
    copy = StretchBitmap(full, ACover.FullWidth, ACover.FullHeight, AFit.Width, AFit.Height);
    if (!copy) return false;
    shown = copy.Get();
  }
  SendMessageW(wndCover, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown));
  EnlargedCopy = std::move(copy);  // the previous copy goes only now that the control let it go
  // The control took the size of its bitmap; centre it as it is.
  const TClientSize client = ClientSize();
  RECT rc{};
  GetWindowRect(wndCover, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  SetWindowPos(wndCover, HWND_TOP, (client.Width - w) / 2, (client.Height - h) / 2, 0, 0, SWP_NOSIZE);
  ShowWindow(wndCover, SW_SHOW);
  return true;
}

void THandles::HideEnlargedCover() { ShowWindow(wndCover, SW_HIDE); }

// The host's quick-view panel is itself a child window; its own lister window is not.
bool THandles::Embedded() {
  HWND host = GetParent(wndParent);
  return host != nullptr && (GetWindowLongPtrW(host, GWL_STYLE) & WS_CHILD) != 0;
}

// Only while the container still holds this state and its list box exists.
bool THandles::Reachable() { return wnd != nullptr && StateOf(wndParent) == this; }

void THandles::Destroy() { DestroyWindow(wndParent); }  // WM_NCDESTROY releases the state

// ---- the thread's end ---------------------------------------------------------------------------------

void ReleaseThreadWindows() {
  for (TReportView* view : ReportViewsOfThisThread()) {
    // Every view of this module's registry is one of these windows'.
    auto* s = static_cast<THandles*>(&view->Window());
    HWND container = s->wndParent;
    if (IsWindow(container) && StateOf(container) == s) {
      DestroyWindow(container);  // WM_NCDESTROY releases the state
    } else {
      delete s;
    }
  }
}

int LiveContainers() { return ReportViewCount(); }

// ---- the exports ------------------------------------------------------------------------------------

void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t) {
  HWND parent = static_cast<HWND>(AParent);
  if (AFileName == nullptr || parent == nullptr || !IsWindow(parent)) return nullptr;
  return OpenReportWindow(
      AFileName, TReportPlatform{&GdiDrawBackend(), GdiPictureDecoder()},
      [parent](const TReportMessage& m) { ShowReportMessage(parent, m); },
      [parent](std::unique_ptr<TReport> report) { return MakeWindow(parent, std::move(report)); });
}

void ListCloseWindow(void* AWindow) { CloseReportWindow(AWindow); }

int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t) { return SendReportCommand(AWindow, ACommand); }

int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags) {
  return SearchReport(AWindow, AText, AFlags);
}

}  // namespace corvina::lister::win32
