// The lister window as a user drives it: keys with Ctrl and Alt, clicks at item coordinates, the
// context menu, the clipboard, the host's commands and search, the painted pixels and covers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lister_host.h"

namespace corvina::testing {
namespace {

// Colours the pixels are checked against (configuration order: red in the high byte).
const char kDisplay[] =
    "<HeaderHeight>30</HeaderHeight><Header2Height>24</Header2Height><LineHeight>20</LineHeight>"
    "<CoverLineHeight>100</CoverLineHeight>"
    "<HeaderBackColor>$203040</HeaderBackColor><Header2BackColor>$405060</Header2BackColor>"
    "<LineBackColor>$E0F0E0</LineBackColor><LineBackColorSecond>$E0E0F0</LineBackColorSecond>"
    "<BackColor>$FFFFF0</BackColor><CoverLineBackColor>$102010</CoverLineBackColor>"
    "<HighlightBackColor>$800000</HighlightBackColor><HighlightTextColor>$FFFFFF</HighlightTextColor>";

std::string Views() {
  std::string many;
  for (int i = 0; i < 60; ++i) many += "LineAddText('Line', '" + std::to_string(i) + "');";
  return "<view name='Short' extensions='mkv'><![CDATA["
         "LineAddHeader('General'); LineAddField('Format'); LineAddField('Title');"
         "LineAddHeader('Video', 2); LineAddField('Width', 'Video');"
         "]]></view>"
         "<view name='Cover' extensions='mp3'><![CDATA[LineAddHeader('Tags'); LineAddField('Title'); "
         "LineAddCover('Cover');" +
         many + "]]></view>";
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : module_(ListerConfig(kDisplay, Views(), "<AutoViewMode>true</AutoViewMode>")) {}

  HWND Open(const wchar_t* file, bool embedded = false) {
    HWND parent = embedded ? host_.Panel() : host_.Lister();
    HWND w = module_.Load(parent, FixturePath(file));
    if (w == nullptr) return nullptr;
    RECT rc{};
    GetClientRect(parent, &rc);
    MoveWindow(w, 0, 0, rc.right, rc.bottom, TRUE);
    windows_.push_back(w);
    return ListBoxOf(w);
  }
  ~WindowTest() override {
    for (HWND w : windows_) module_.Close(w);
  }
  POINT Mid(HWND lb, int item, int x = 5) {
    RECT r = ItemRect(lb, item);
    return {r.left + x, (r.top + r.bottom) / 2};
  }

  ListerModule module_;
  HostWindows host_;
  std::vector<HWND> windows_;
};

TEST_F(WindowTest, CopiesTheSelectionByKeysMenuAndHost) {
  HWND lb = Open(L"movie.mkv");
  ASSERT_NE(lb, nullptr);
  ASSERT_EQ(ItemCount(lb), 5);
  const std::wstring values = L"Matroska\r\nCorvina test movie\r\n320 pixel\r\n";
  const std::wstring all =
      L"General\r\nFormat : Matroska\r\nTitle : Corvina test movie\r\nVideo\r\nWidth : 320 pixel\r\n";
  module_.SendCommand(GetParent(lb), 3);  // lc_selectall
  EXPECT_EQ(SelectedItems(lb).size(), 5u);

  struct Case {
    const char* what;
    std::function<void()> act;
    std::wstring want;
  } cases[] = {
      {"Ctrl+C", [&] { PressKey(lb, 'C', true); }, values},
      {"Ctrl+Alt+C", [&] { PressKey(lb, 'C', true, true); }, all},
      {"C alone", [&] { PressKey(lb, 'C'); }, L"sentinel"},
      {"Alt+C", [&] { PressKey(lb, 'C', false, true); }, L"sentinel"},
      {"lc_copy", [&] { module_.SendCommand(GetParent(lb), 1); }, values},
      {"lc_newparams", [&] { module_.SendCommand(GetParent(lb), 2); }, L"sentinel"},
      {"menu 1001", [&] { SendMessageW(lb, WM_COMMAND, 1001, 0); }, values},
      {"menu 1002", [&] { SendMessageW(lb, WM_COMMAND, 1002, 0); }, all},
      {"menu 1003", [&] { SendMessageW(lb, WM_COMMAND, 1003, 0); }, L"sentinel"},
  };
  for (const auto& c : cases) {
    SetClipboardText(L"sentinel");
    c.act();
    EXPECT_EQ(ClipboardText(), c.want) << c.what;
  }

  // Nothing selected: an empty text replaces the clipboard's.
  SelectOnly(lb, {});
  SetClipboardText(L"sentinel");
  PressKey(lb, 'C', true);
  EXPECT_EQ(ClipboardText(), L"");

  // A clipboard another window holds open gets nothing, and nothing breaks.
  SelectOnly(lb, {1});
  SetClipboardText(L"sentinel");
  ASSERT_TRUE(OpenClipboard(host_.Lister()));
  PressKey(lb, 'C', true);
  module_.SendCommand(GetParent(lb), 1);
  CloseClipboard();
  EXPECT_EQ(ClipboardText(), L"sentinel");
  PressKey(lb, 'C', true);
  EXPECT_EQ(ClipboardText(), L"Matroska\r\n");
}

TEST_F(WindowTest, KeysGoToTheHostAsInALister) {
  HWND lb = Open(L"movie.mkv");
  HWND embedded = Open(L"movie.mkv", true);
  ASSERT_TRUE(lb && embedded);
  host_.TakePosted();
  struct Case {
    const char* what;
    HWND target;
    UINT vk;
    HWND host;
    UINT msg;  // 0: nothing reaches the host
  } cases[] = {
      {"Escape closes the lister", lb, VK_ESCAPE, host_.Lister(), WM_CLOSE},
      {"Escape goes to the panel", embedded, VK_ESCAPE, host_.Panel(), WM_KEYDOWN},
      {"N is swallowed", lb, 'N', nullptr, 0},
      {"N is swallowed embedded", embedded, 'N', nullptr, 0},
      {"other keys go to the host", lb, VK_F3, host_.Lister(), WM_KEYDOWN},
      {"arrows too", embedded, VK_DOWN, host_.Panel(), WM_KEYDOWN},
  };
  for (const auto& c : cases) {
    PressKey(c.target, c.vk);
    auto posted = host_.TakePosted();
    if (c.msg == 0) {
      EXPECT_TRUE(posted.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u) << c.what;
    EXPECT_EQ(posted[0].wnd, c.host) << c.what;
    EXPECT_EQ(posted[0].msg, c.msg) << c.what;
    EXPECT_EQ(posted[0].wp, c.msg == WM_KEYDOWN ? c.vk : 0u) << c.what;
    EXPECT_EQ(posted[0].lp, 0) << c.what;
  }
  // The list box has no keyboard navigation of its own.
  SelectOnly(lb, {1});
  PressKey(lb, VK_DOWN);
  EXPECT_EQ(SelectedItems(lb), std::vector<int>{1});
}

TEST_F(WindowTest, RightClickKeepsOrReplacesTheSelection) {
  HWND lb = Open(L"song.mp3");  // header, title, cover, then lines
  ASSERT_NE(lb, nullptr);
  ASSERT_GT(ItemCount(lb), 10);
  SelectOnly(lb, {1, 2, 3, 4});
  POINT p = Mid(lb, 3);
  RightClick(lb, p.x, p.y);
  EXPECT_EQ(SelectedItems(lb), (std::vector<int>{1, 2, 3, 4}));
  p = Mid(lb, 6);
  RightClick(lb, p.x, p.y);
  // The selected cover line stays; everything else gives way to the clicked line.
  EXPECT_EQ(SelectedItems(lb), (std::vector<int>{2, 6}));
  // Below the last line: nothing changes.
  RECT rc{};
  GetClientRect(lb, &rc);
  SendMessageW(lb, LB_SETTOPINDEX, ItemCount(lb) - 1, 0);
  RightClick(lb, 5, rc.bottom - 2);
  EXPECT_EQ(SelectedItems(lb), (std::vector<int>{2, 6}));
}

TEST_F(WindowTest, ContextMenuAndViewModes) {
  HWND lb = Open(L"movie.mkv");
  ASSERT_NE(lb, nullptr);
  auto menu = OpenContextMenu(lb);
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].id, 1001u);
  EXPECT_EQ(menu[0].text, L"Copy values\tCtrl+C");
  EXPECT_EQ(menu[1].id, 1002u);
  EXPECT_EQ(menu[1].text, L"Copy names and values\tCtrl+Alt+C");
  EXPECT_TRUE(menu[2].popup);
  EXPECT_EQ(menu[2].text, L"View");
  EXPECT_TRUE(menu[3].separator);
  EXPECT_EQ(menu[4].id, 11000u);
  EXPECT_EQ(menu[4].text, L"MediaInfoLib - v23.04");
  EXPECT_TRUE(menu[4].disabled);
  const auto& views = menu[2].items;
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].id, 10001u);
  EXPECT_EQ(views[0].text, L"Short");
  EXPECT_EQ(views[1].id, 10002u);
  EXPECT_EQ(views[2].id, 10000u);
  EXPECT_EQ(views[2].text, L"MediaInfo report");
  EXPECT_TRUE(views[0].checked && views[0].radio);
  EXPECT_FALSE(views[1].checked || views[2].checked);

  // Views switch by WM_COMMAND, the mark follows.
  struct Case {
    UINT id;
    int checkedIndex;
  } cases[] = {{10002, 1}, {10000, 2}, {10001, 0}, {10999, 0}};
  for (const auto& c : cases) {
    SendMessageW(lb, WM_COMMAND, c.id, 0);
    auto now = OpenContextMenu(lb);
    ASSERT_EQ(now.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(now[2].items[i].checked, i == c.checkedIndex) << c.id << " " << i;
  }
  SendMessageW(lb, WM_COMMAND, 10002, 0);
  EXPECT_EQ(ItemCount(lb), 62);  // the film has no cover
  SendMessageW(lb, WM_COMMAND, 10000, 0);
  EXPECT_GT(ItemCount(lb), 30);  // the library's own report
}

TEST_F(WindowTest, SearchSelectsTheLineOrSaysNotFound) {
  HWND lb = Open(L"movie.mkv");
  ASSERT_NE(lb, nullptr);
  HWND w = GetParent(lb);
  MessageBoxWatcher boxes;
  EXPECT_EQ(module_.Search(w, L"MATROSKA", 1), 0);
  EXPECT_EQ(SelectedItems(lb), std::vector<int>{1});
  EXPECT_EQ(module_.Search(w, L"o", 0), 0);  // continues below: "Corvina test movie"
  EXPECT_EQ(SelectedItems(lb), std::vector<int>{2});
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(module_.Search(w, L"matroska", 0), 0);
  auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, L"Not found");
  EXPECT_EQ(shown[0].text, L"matroska");
  EXPECT_FALSE(shown[0].hasIcon);
  EXPECT_EQ(shown[0].owner, GetAncestor(w, GA_ROOT));  // a child's box belongs to its top-level window
  EXPECT_TRUE(SelectedItems(lb).empty());
  // After "Not found" the next search starts at the top.
  EXPECT_EQ(module_.Search(w, L"matroska", 0), 0);
  EXPECT_EQ(SelectedItems(lb), std::vector<int>{1});
}

TEST_F(WindowTest, HostClosesTheWindowWhileNotFoundShows) {
  HWND lb = Open(L"movie.mkv");
  ASSERT_NE(lb, nullptr);
  HWND w = GetParent(lb);
  MessageBoxWatcher boxes([&] { host_.PostAction([&] { module_.Close(w); }); });
  EXPECT_EQ(module_.Search(w, L"no such text", 1), 0);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(module_.Live(pkContainers), 0);
  EXPECT_EQ(module_.Live(pkState), 0);
  windows_.clear();
}

TEST_F(WindowTest, PaintsLinesByTypeAndSelection) {
  HWND lb = Open(L"movie.mkv");
  ASSERT_NE(lb, nullptr);
  SelectOnly(lb, {2});
  Snapshot shot(lb);
  int right = shot.Width() - 4;
  struct Case {
    int item;
    uint32_t rgb;
  } cases[] = {{0, 0x203040}, {1, 0xE0F0E0}, {2, 0x800000}, {3, 0x405060}, {4, 0xE0F0E0}};
  for (const auto& c : cases) EXPECT_EQ(shot.At(right, Mid(lb, c.item).y), c.rgb) << c.item;
  // Below the last line the list's background.
  EXPECT_EQ(shot.At(right, ItemRect(lb, 4).bottom + 5), 0xFFFFF0u);
  // Texts: the header's text (white on the default) starts at its margin; the value at 300.
  RECT header = ItemRect(lb, 0);
  EXPECT_EQ(shot.CountNot({header.left, header.top, header.left + 5, header.bottom}, 0x203040), 0);
  EXPECT_GT(shot.CountNot({header.left + 5, header.top, header.left + 60, header.bottom}, 0x203040), 0);
  RECT line = ItemRect(lb, 1);
  EXPECT_GT(shot.CountNot({line.left + 300, line.top, line.left + 380, line.bottom}, 0xE0F0E0), 0);
  EXPECT_EQ(shot.CountNot({line.left + 200, line.top, line.left + 300, line.bottom}, 0xE0F0E0), 0);
  // The selected line's texts are in the highlight text colour.
  RECT sel = ItemRect(lb, 2);
  bool white = false;
  for (int x = sel.left + 300; x < sel.left + 400 && !white; ++x)
    for (int y = sel.top; y < sel.bottom && !white; ++y) white = shot.At(x, y) == 0xFFFFFF;
  EXPECT_TRUE(white);
}

TEST_F(WindowTest, CoverPaintsEnlargesAndHides) {
  HWND lb = Open(L"song.mp3");
  ASSERT_NE(lb, nullptr);
  HWND w = GetParent(lb);
  HWND cover = CoverOf(lb);
  ASSERT_EQ(ItemHeight(lb, 2), 100);
  // The picture: at the value column, 3 pixels down, 94 pixels square (row 100 minus 2 x 3).
  RECT row = ItemRect(lb, 2);
  Snapshot shot(lb);
  RECT pic{row.left + 300, row.top + 3, row.left + 394, row.top + 97};
  EXPECT_GT(shot.CountNot(pic, 0x102010), 94 * 94 / 2);
  EXPECT_EQ(shot.CountNot({row.left + 200, row.top, row.left + 299, row.bottom}, 0x102010), 0);
  EXPECT_EQ(shot.CountNot({row.left + 395, row.top, row.left + 500, row.bottom}, 0x102010), 0);
  EXPECT_EQ(shot.CountNot({row.left + 300, row.top, row.left + 394, row.top + 3}, 0x102010), 0);

  // A click beside the picture does nothing; on it the enlarged picture shows, centred.
  LeftClick(lb, row.left + 298, row.top + 50);
  EXPECT_FALSE(IsWindowVisible(cover));
  LeftClick(lb, row.left + 340, row.top + 50);
  ASSERT_TRUE(IsWindowVisible(cover));
  RECT client{}, rc{};
  GetClientRect(w, &client);
  GetWindowRect(cover, &rc);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&rc), 2);
  // The 64-pixel picture fits at its own size, but the row shows it 94 pixels square: the click
  // enlarges it to that at least.
  EXPECT_EQ(rc.right - rc.left, 94);
  EXPECT_EQ(rc.bottom - rc.top, 94);
  EXPECT_EQ(rc.left, (client.right - 94) / 2);
  EXPECT_EQ(rc.top, (client.bottom - 94) / 2);

  // While it shows, the wheel and the scroll bar do not move the list; a right click only hides.
  int top = static_cast<int>(SendMessageW(lb, LB_GETTOPINDEX, 0, 0));
  SendMessageW(lb, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-WHEEL_DELTA * 3)) << 16, 0);
  SendMessageW(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), top);
  // The button goes down (the selection stays), then comes up with a context-menu request.
  SelectOnly(lb, {1});
  POINT p = Mid(lb, 4);
  RightClick(lb, p.x, p.y);
  EXPECT_TRUE(IsWindowVisible(cover));
  EXPECT_EQ(SelectedItems(lb), std::vector<int>{1});
  SendMessageW(lb, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lb), -1);
  EXPECT_FALSE(IsWindowVisible(cover));
  SendMessageW(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), top);
  SendMessageW(lb, LB_SETTOPINDEX, 0, 0);

  // Shown again, the next left click hides it and is consumed (no selection change).
  LeftClick(lb, row.left + 340, row.top + 50);
  ASSERT_TRUE(IsWindowVisible(cover));
  p = Mid(lb, 5);
  LeftClick(lb, p.x, p.y);
  EXPECT_FALSE(IsWindowVisible(cover));
  EXPECT_EQ(SelectedItems(lb), std::vector<int>{1});

  // In a window too low for it the picture would be scaled down to fit a square of the smaller
  // client side minus 20 (60 pixels), but never below the row's copy it was clicked on: 94 square,
  // centred, its top above the client's.
  MoveWindow(w, 0, 0, 360, 80, TRUE);
  SendMessageW(lb, LB_SETTOPINDEX, 2, 0);
  row = ItemRect(lb, 2);
  ASSERT_EQ(row.top, 0);
  LeftClick(lb, row.left + 340, row.top + 50);
  ASSERT_TRUE(IsWindowVisible(cover));
  GetWindowRect(cover, &rc);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&rc), 2);
  GetClientRect(w, &client);
  EXPECT_EQ(rc.right - rc.left, 94);
  EXPECT_EQ(rc.bottom - rc.top, 94);
  EXPECT_EQ(rc.left, (client.right - 94) / 2);
  EXPECT_EQ(rc.top, (client.bottom - 94) / 2);
  LeftClick(lb, 5, 5);
  EXPECT_FALSE(IsWindowVisible(cover));
}

TEST_F(WindowTest, CursorOverThePicture) {
  HWND lb = Open(L"song.mp3");
  ASSERT_NE(lb, nullptr);
  RECT row = ItemRect(lb, 2);
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(nullptr);
  SendMessageW(lb, WM_MOUSEMOVE, 0, MAKELPARAM(row.left + 340, row.top + 50));
  EXPECT_EQ(GetCursor(), hand);
  SendMessageW(lb, WM_MOUSEMOVE, 0, MAKELPARAM(row.left + 100, row.top + 50));
  EXPECT_EQ(GetCursor(), arrow);
  SetCursor(nullptr);
  POINT p = Mid(lb, 1);
  SendMessageW(lb, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(GetCursor(), nullptr);  // other lines leave it alone
}

TEST_F(WindowTest, EmbeddedClickOnThePictureDoesNothingSpecial) {
  HWND lb = Open(L"song.mp3", true);
  ASSERT_NE(lb, nullptr);
  RECT row = ItemRect(lb, 2);
  LeftClick(lb, row.left + 340, row.top + 50);
  EXPECT_FALSE(IsWindowVisible(CoverOf(lb)));
}

TEST_F(WindowTest, MessagesOnAnEmptyListAndOutsideTheItems) {
  HWND lb = Open(L"movie.mkv");
  ASSERT_NE(lb, nullptr);
  SendMessageW(lb, LB_RESETCONTENT, 0, 0);  // a list box without items, as during a switch
  Snapshot shot(lb);
  RightClick(lb, 5, 5);
  LeftClick(lb, 5, 5);
  SendMessageW(lb, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  PressKey(lb, 'C', true);
  EXPECT_EQ(ClipboardText(), L"");
  // Item messages naming no item of the report.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.itemID = static_cast<UINT>(-1);
  dis.hwndItem = lb;
  dis.hDC = GetDC(lb);
  SendMessageW(GetParent(lb), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  dis.itemID = 7;
  dis.itemData = 0x1234;
  SendMessageW(GetParent(lb), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  ReleaseDC(lb, dis.hDC);
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, 0, 3, 0, 17, 0x1234};
  SendMessageW(GetParent(lb), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  EXPECT_EQ(mis.itemHeight, 17u);
  // A view switch fills it again.
  SendMessageW(lb, WM_COMMAND, 10001, 0);
  EXPECT_EQ(ItemCount(lb), 5);
}

}  // namespace
}  // namespace corvina::testing
