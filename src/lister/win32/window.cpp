// The lister window on Windows: ListLoadW's windows and menus, the container's and the list
// box's window procedures, painting, covers, the clipboard and the host's commands. Every rule
// (which line a right click selects, what a key does, what is copied or found, which view runs)
// is the report's; this file turns messages into its calls and paints what it holds.
#include "lister/win32/window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostapi/listplug.h"
#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/win32/gdi_backend.h"
#include "lister/win32/gdiplus.h"
#include "lister/win32/lister_exports.h"
#include "lister/win32/module_state.h"

namespace corvina::lister::win32 {

namespace {

// The point of a mouse message, signed (windowsx.h's macros would clash with the core's names).
int XOf(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
int YOf(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// ---- the registry of live containers -------------------------------------------------------------

std::mutex g_registryLock;
std::unordered_map<HWND, THandles*> g_registry;
std::atomic<uint64_t> g_nextSerial{1};

void Register(THandles* s) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  g_registry[s->wndParent] = s;
}

void Unregister(HWND container) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  g_registry.erase(container);
}

// A window procedure of this module runs as long as one of its windows exists, whether or not
// the host still holds the module: the first window pins it. Releasing a reference from inside
// the module's own window procedure would return into unmapped code, and Total Commander keeps
// its plugins loaded anyway.
void PinModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinModule), &self);
  });
}

// ---- lines and items -------------------------------------------------------------------------------

int32_t ItemCount(HWND listBox) { return static_cast<int32_t>(SendMessageW(listBox, LB_GETCOUNT, 0, 0)); }

// The line of a list box item, checked: the index must be an item and a line, and the item's data
// must be that line (the list box holds only references to the report's lines).
const TListData* LineAt(const THandles& s, int64_t index, ULONG_PTR itemData) {
  const TLines& lines = s.Report->Lines;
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

std::vector<bool> Selection(HWND listBox) {
  int32_t n = ItemCount(listBox);
  std::vector<bool> sel(n > 0 ? static_cast<size_t>(n) : 0);
  for (int32_t i = 0; i < n; ++i) sel[static_cast<size_t>(i)] = SendMessageW(listBox, LB_GETSEL, i, 0) > 0;
  return sel;
}

HBITMAP PictureBitmap(const std::shared_ptr<const TPicture>& p) {
  return p ? reinterpret_cast<HBITMAP>(p->Handle()) : nullptr;
}

// ---- painting ---------------------------------------------------------------------------------------

HBRUSH Brush(const TDrawManagerInfo& info, TDrawType t) { return reinterpret_cast<HBRUSH>(info.BkColor[t]); }
HFONT Font(const TDrawManagerInfo& info, TDrawType t) { return reinterpret_cast<HFONT>(info.Font[t]); }

void FillRectBrush(HDC dc, const RECT& r, HBRUSH brush) {
  if (brush != nullptr) FillRect(dc, &r, brush);
}

// A text in one piece, transparent, vertically centred in the row by the font's height.
void DrawLineText(HDC dc, const RECT& row, const TTextRun& run) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, run.ColorRef);
  ScopedSelect sel(dc, reinterpret_cast<HFONT>(run.Font));
  int y = TDrawManager::TextTop(row.top, row.bottom - row.top, run.FontHeight);
  TextOutW(dc, row.left + run.Left, y, reinterpret_cast<const wchar_t*>(run.Text.data()), static_cast<int>(run.Text.size()));
}

void PaintItem(const THandles& s, const DRAWITEMSTRUCT& dis) {
  if (dis.CtlType != ODT_LISTBOX || dis.hwndItem != s.wnd || dis.itemID == static_cast<UINT>(-1)) return;
  const TListData* line = LineAt(s, dis.itemID, dis.itemData);
  if (line == nullptr) return;  // an item without a line is not painted
  TLinePaint paint = s.Report->DM->PaintLine(line, (dis.itemState & ODS_SELECTED) != 0);
  HDC dc = dis.hDC;
  int saved = SaveDC(dc);
  FillRectBrush(dc, dis.rcItem, reinterpret_cast<HBRUSH>(paint.Background));
  for (int i = 0; i < paint.RunCount; ++i) DrawLineText(dc, dis.rcItem, paint.Runs[i]);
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
  mis.itemHeight = static_cast<UINT>(s.Report->DM->ItemHeight(line, static_cast<int32_t>(mis.itemHeight)));
}

// Hands the report's lines to the list box, with the horizontal extent of the widest value.
void FillListBox(THandles& s) {
  int64_t widest = 0;
  {
    WindowDC dc(s.wnd);
    ScopedSelect sel(dc.Get(), Font(s.Report->DM->DrawInfo, dtInfoText));
    for (const auto& line : s.Report->Lines) {
      SIZE size{};
      if (dc.Get() != nullptr && !line->FData.empty() &&
          GetTextExtentPoint32W(dc.Get(), W(line->FData), static_cast<int>(line->FData.size()), &size))
        widest = std::max<int64_t>(widest, size.cx);
      SendMessageW(s.wnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.get()));
    }
  }
  // Ignored by a list box with extended selection: no line starts selected.
  SendMessageW(s.wnd, LB_SETCURSEL, 0, 0);
  SendMessageW(s.wnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(s.Report->DM->HorizontalExtent(widest)), 0);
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

// The radio mark of the View mode menu where the report's menu model has it.
void MarkCurrentView(THandles& s) {
  int32_t id = s.Report->Menu->CheckedView();
  if (id != 0)
    CheckMenuRadioItem(s.menu_viewmode.Get(), kViewRadioFirst, kViewRadioLast, static_cast<UINT>(id), MF_BYCOMMAND);
}

bool BuildMenus(THandles& s) {
  s.menu_popup = MenuOwner(CreatePopupMenu());
  s.menu_viewmode = MenuOwner(CreatePopupMenu());
  if (!s.menu_popup || !s.menu_viewmode) return false;
  if (!AppendItems(s.menu_viewmode.Get(), s.Report->Menu->ViewMode(), nullptr)) return false;
  return AppendItems(s.menu_popup.Get(), s.Report->Menu->Popup(), s.menu_viewmode.Get());
}

// ---- clipboard, selection, views ---------------------------------------------------------------------

// Replaces the clipboard's contents by a Unicode text, even an empty one. A clipboard another
// program holds open gets nothing; that is not an error for the host.
void PutClipboardText(HWND owner, const std::u16string& text) {
  GlobalOwner mem((text.size() + 1) * sizeof(wchar_t));
  if (mem.Get() == nullptr) return;
  void* p = GlobalLock(mem.Get());
  if (p == nullptr) return;
  std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(mem.Get());
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  if (SetClipboardData(CF_UNICODETEXT, mem.Get()) != nullptr) mem.Release();  // the clipboard owns it
  CloseClipboard();
}

void CopyToClipboard(THandles& s, bool namesAndValues) {
  PutClipboardText(s.wnd, s.Report->CopyText(Selection(s.wnd), namesAndValues));
}

void SelectAll(THandles& s) { SendMessageW(s.wnd, LB_SETSEL, TRUE, -1); }

// By the control's own style: IsWindowVisible also asks its ancestors, which a host may hide.
bool CoverShown(const THandles& s) {
  return s.wndCover != nullptr && (GetWindowLongPtrW(s.wndCover, GWL_STYLE) & WS_VISIBLE) != 0;
}

void HideCover(THandles& s) { ShowWindow(s.wndCover, SW_HIDE); }

void ShowView(THandles& s, int32_t id) {
  // The lines go: nothing of theirs may stay in the list box or the cover control.
  HideCover(s);
  SendMessageW(s.wndCover, STM_SETIMAGE, IMAGE_BITMAP, 0);
  s.EnlargedCopy.Reset();
  SendMessageW(s.wnd, WM_SETREDRAW, FALSE, 0);
  SendMessageW(s.wnd, LB_RESETCONTENT, 0, 0);
  s.Report->ShowView(id);
  MarkCurrentView(s);
  FillListBox(s);
  SendMessageW(s.wnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(s.wnd, nullptr, TRUE);
}

void RunCommand(THandles& s, const TCommand& c) {
  switch (c.Kind) {
    case ckCopyValues: CopyToClipboard(s, false); break;
    case ckCopyAll: CopyToClipboard(s, true); break;
    case ckSelectAll: SelectAll(s); break;
    case ckStandardView:
    case ckView: ShowView(s, c.ViewID); break;
    case ckNone: break;
  }
}

// ---- covers ---------------------------------------------------------------------------------------------

// The cover line under a point and whether the point is on its picture.
const TListImageData* CoverAt(const THandles& s, int x, int y, bool* onPicture) {
  *onPicture = false;
  int32_t item = ItemFromPoint(s.wnd, x, y);
  const TListImageData* cover = AsCover(LineAt(s, item));
  if (cover == nullptr) return nullptr;
  RECT r{};
  if (SendMessageW(s.wnd, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return cover;
  *onPicture = cover->Cover != nullptr && CoverHit(r.left, r.top, TCoverRect{cover->X, cover->Y, cover->W, cover->H}, x, y);
  return cover;
}

void ShowEnlargedCover(THandles& s, const TListImageData& cover) {
  HBITMAP full = PictureBitmap(cover.FullCover);
  if (full == nullptr) return;
  RECT client{};
  GetClientRect(s.wndParent, &client);
  TEnlargedCover fit = FitEnlargedCover(client.right, client.bottom, cover.FullWidth, cover.FullHeight);
  BitmapOwner copy;
  HBITMAP shown = full;
  if (!fit.UseFullCover) {
    copy = StretchBitmap(full, cover.FullWidth, cover.FullHeight, fit.Width, fit.Height);
    if (!copy) return;
    shown = copy.Get();
  }
  SendMessageW(s.wndCover, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown));
  s.EnlargedCopy = std::move(copy);  // the previous copy goes only now that the control let it go
  // The control took the size of its bitmap; centre it as it is.
  RECT rc{};
  GetWindowRect(s.wndCover, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  SetWindowPos(s.wndCover, HWND_TOP, (client.right - w) / 2, (client.bottom - h) / 2, 0, 0, SWP_NOSIZE);
  ShowWindow(s.wndCover, SW_SHOW);
}

void SetCoverCursor(const THandles& s, int x, int y) {
  bool onPicture = false;
  if (CoverAt(s, x, y, &onPicture) == nullptr) return;  // other lines leave the cursor alone
  HCURSOR want = onPicture ? HandCursor() : ArrowCursor();
  if (want != nullptr && GetCursor() != want) SetCursor(want);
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
      if (lp != 0 && s->Report) MeasureItem(*s, *reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    case WM_DRAWITEM:
      if (lp != 0 && s->Report) PaintItem(*s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      HBRUSH brush = s->Report ? Brush(s->Report->DM->DrawInfo, dtBackground) : nullptr;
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
      Unregister(hwnd);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, s->wndParentProc);
      delete s;
      return CallWindowProcW(previous, hwnd, msg, wp, lp);
    }
    default: break;
  }
  return CallWindowProcW(previous, hwnd, msg, wp, lp);
}

LRESULT CALLBACK ListWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  THandles* s = StateOf(hwnd);
  if (s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  WNDPROC previous = reinterpret_cast<WNDPROC>(s->wndProc);
  // The host's quick-view panel is itself a child window; its own lister window is not.
  HWND host = GetParent(s->wndParent);
  bool embedded = host != nullptr && (GetWindowLongPtrW(host, GWL_STYLE) & WS_CHILD) != 0;
  auto mouse = [&](TMouseEvent e, bool onPicture) { return MouseAction(e, CoverShown(*s), embedded, onPicture); };
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (mouse(meMove, false).Action == maCoverCursor) SetCoverCursor(*s, XOf(lp), YOf(lp));
      break;
    }
    case WM_LBUTTONDOWN: {
      bool onPicture = false;
      const TListImageData* cover = nullptr;
      if (!embedded && !CoverShown(*s)) cover = CoverAt(*s, XOf(lp), YOf(lp), &onPicture);
      TMouseDecision d = mouse(meLeftDown, onPicture);
      if (d.Action == maHideCover) HideCover(*s);
      if (d.Action == maShowCover && cover != nullptr) ShowEnlargedCover(*s, *cover);
      if (d.Consume) return 0;
      break;
    }
    case WM_LBUTTONDBLCLK:
      if (mouse(meLeftDouble, false).Consume) return 0;
      break;
    case WM_RBUTTONDOWN: {
      TMouseDecision d = mouse(meRightDown, false);
      if (d.Action == maHideCover) HideCover(*s);
      if (d.Action == maSelectRule) {
        int32_t item = ItemFromPoint(hwnd, XOf(lp), YOf(lp));
        if (item >= 0) {
          std::vector<bool> before = Selection(hwnd);
          std::vector<bool> after = s->Report->RightClickSelection(before, item);
          // Deselections first, then the new selection, as the rule is written.
          for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            if (before[i] && !after[i]) SendMessageW(hwnd, LB_SETSEL, FALSE, static_cast<LPARAM>(i));
          for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            if (!before[i] && after[i]) SendMessageW(hwnd, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
        }
      }
      if (d.Consume) return 0;
      break;
    }
    case WM_CONTEXTMENU: {
      TMouseDecision d = mouse(meContextMenu, false);
      if (d.Action == maHideCover) HideCover(*s);
      if (d.Action == maShowMenu) {
        POINT pt{};
        GetCursorPos(&pt);
        // The chosen command arrives as WM_COMMAND here, after the menu's own loop; the host may
        // have closed the window meanwhile, and then it never arrives.
        TrackPopupMenu(s->menu_popup.Get(), TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
      }
      if (d.Consume) return 0;
      break;
    }
    case WM_KEYDOWN: {
      bool ctrl = GetKeyState(VK_CONTROL) < 0;
      bool alt = GetKeyState(VK_MENU) < 0;
      switch (KeyAction(static_cast<int32_t>(wp), ctrl, alt, embedded)) {
        case kaCloseHost: PostMessageW(host, WM_CLOSE, 0, 0); break;
        case kaCopyValues: CopyToClipboard(*s, false); break;
        case kaCopyAll: CopyToClipboard(*s, true); break;
        case kaPassToHost: PostMessageW(host, WM_KEYDOWN, wp, 0); break;
        case kaNone: break;
      }
      return 0;
    }
    case WM_COMMAND:
      RunCommand(*s, MenuCommand(wp));
      return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      if (mouse(meScroll, false).Consume) return 0;
      break;
    case WM_CTLCOLORSTATIC: {
      // The cover control is the list box's child, so its colour request comes here, not to
      // the container: it gets the same background brush.
      HBRUSH brush = Brush(s->Report->DM->DrawInfo, dtBackground);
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

}  // namespace

// ---- THandles and the registry ----------------------------------------------------------------------

THandles::THandles() : Serial(g_nextSerial.fetch_add(1)), Thread(GetCurrentThreadId()) { CountCreated(Live::State); }

THandles::~THandles() {
  // A submenu is destroyed with the menu it hangs in: take it out first, so each owner destroys
  // exactly its own menu.
  if (menu_popup && menu_viewmode) {
    for (int i = GetMenuItemCount(menu_popup.Get()) - 1; i >= 0; --i)
      if (GetSubMenu(menu_popup.Get(), i) == menu_viewmode.Get()) RemoveMenu(menu_popup.Get(), i, MF_BYPOSITION);
  }
  CountReleased(Live::State);
}

THandles* FindContainer(HWND AWindow) {
  if (AWindow == nullptr) return nullptr;
  THandles* s = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_registryLock);
    auto it = g_registry.find(AWindow);
    if (it == g_registry.end()) return nullptr;
    s = it->second;
  }
  // Its state is touched only on the thread that runs its window procedures.
  if (GetWindowThreadProcessId(AWindow, nullptr) != GetCurrentThreadId()) return nullptr;
  if (reinterpret_cast<THandles*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA)) != s) return nullptr;
  return s;
}

bool StillAlive(HWND AWindow, uint64_t ASerial) {
  THandles* s = FindContainer(AWindow);
  return s != nullptr && s->Serial == ASerial;
}

void ReleaseThreadWindows() {
  DWORD me = GetCurrentThreadId();
  std::vector<std::pair<HWND, THandles*>> mine;
  {
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (const auto& [wnd, s] : g_registry)
      if (s->Thread == me) mine.emplace_back(wnd, s);
  }
  for (auto [wnd, s] : mine) {
    if (IsWindow(wnd) && reinterpret_cast<THandles*>(GetWindowLongPtrW(wnd, GWLP_USERDATA)) == s) {
      DestroyWindow(wnd);  // WM_NCDESTROY releases the state
    } else {
      Unregister(wnd);
      delete s;
    }
  }
}

int LiveContainers() {
  std::lock_guard<std::mutex> lock(g_registryLock);
  return static_cast<int>(g_registry.size());
}

// ---- the exports ------------------------------------------------------------------------------------

void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t) {
  HWND parent = static_cast<HWND>(AParent);
  if (AFileName == nullptr || parent == nullptr || !IsWindow(parent)) return nullptr;
  TReportPlatform platform{&GdiDrawBackend(), GdiPictureDecoder()};
  TOpenResult opened = TReport::Open(std::u16string(AFileName), platform);
  if (opened.Status != osShown || !opened.Report) {
    if (opened.Message) ShowReportMessage(parent, *opened.Message);
    return nullptr;
  }

  auto owned = std::make_unique<THandles>();
  owned->Report = std::move(opened.Report);
  HWND container = CreateWindowExW(WS_EX_COMPOSITED, kContainerClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 300, 300,
                                   parent, nullptr, ModuleInstance(), nullptr);
  if (container == nullptr) return nullptr;  // the state and the report go with `owned`
  PinModule();
  // From here the container owns the state: its WM_NCDESTROY frees it, on every later path.
  THandles* s = owned.release();
  s->wndParent = container;
  SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  s->wndParentProc = SetWindowLongPtrW(container, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentWndProc));
  Register(s);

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
  MarkCurrentView(*s);

  // Filled and fitted while hidden, then shown once, painted by the next pass of the host's
  // message loop (after the host has sized the window): every item added to or move of a
  // visible list box repaints it, which under Wine made a 100-line report open ten times slower,
  // and painting the scroll bars at once cost as much as opening the file.
  FillListBox(*s);
  FitListBox(*s);
  const UINT show = SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(s->wnd, nullptr, 0, 0, 0, 0, show);
  SetWindowPos(container, nullptr, 0, 0, 0, 0, show);
  RedrawWindow(container, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);

  if (opened.Message) {
    // The box runs its own message loop: the window may be gone when it returns.
    uint64_t serial = s->Serial;
    ShowReportMessage(parent, *opened.Message);
    if (!StillAlive(container, serial)) return nullptr;
  }
  return container;
}

void ListCloseWindow(void* AWindow) {
  HWND container = static_cast<HWND>(AWindow);
  if (FindContainer(container) == nullptr) return;
  DestroyWindow(container);  // WM_NCDESTROY releases the state
}

int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t) {
  THandles* s = FindContainer(static_cast<HWND>(AWindow));
  if (s != nullptr && s->wnd != nullptr) RunCommand(*s, HostCommand(ACommand));
  return hostapi::LISTPLUGIN_OK;
}

int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags) {
  HWND container = static_cast<HWND>(AWindow);
  THandles* s = FindContainer(container);
  if (s == nullptr || s->wnd == nullptr || AText == nullptr) return hostapi::LISTPLUGIN_OK;
  TSearchResult found = s->Report->Search(AText, AFlags);
  if (found.Found >= 0) {
    SendMessageW(s->wnd, LB_SETSEL, FALSE, -1);
    SendMessageW(s->wnd, LB_SETSEL, TRUE, found.Found);
    // Brings the line into view.
    SendMessageW(s->wnd, LB_SETCARETINDEX, static_cast<WPARAM>(found.Found), FALSE);
  }
  if (found.Message) {
    uint64_t serial = s->Serial;
    MessageBoxW(container, W(found.Message->Text), W(found.Message->Caption), MB_OK);
    if (!StillAlive(container, serial)) return hostapi::LISTPLUGIN_OK;
    SendMessageW(s->wnd, LB_SETSEL, FALSE, -1);
  }
  return hostapi::LISTPLUGIN_OK;
}

}  // namespace corvina::lister::win32
