// The lister window through the module's exports, as Total Commander opens and closes it: the
// windows it makes, the messages it shows, what happens to handles it is given that are not its
// own, and that closing (by any path) frees every handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "lister_host.h"

namespace corvina::testing {
namespace {

const char kViews[] =
    "<view name='Short' extensions='mkv'><![CDATA["
    "LineAddHeader('General'); LineAddField('Format'); LineAddField('FileSize');"
    "LineAddHeader('Video', 2); LineAddField('Width', 'Video');"
    "]]></view>"
    "<view name='Tags'><![CDATA[LineAddHeader('Tags'); LineAddField('Title'); LineAddCover('Cover');]]></view>";

std::string ShortConfig(const std::string& options = "<AutoViewMode>true</AutoViewMode>") {
  return ListerConfig("<HeaderHeight>30</HeaderHeight><Header2Height>24</Header2Height><LineHeight>18</LineHeight>"
                      "<CoverLineHeight>100</CoverLineHeight>",
                      kViews, options);
}

std::wstring ClassOf(HWND w) {
  wchar_t name[64] = {0};
  GetClassNameW(w, name, 63);
  return name;
}

TEST(ListerWindow, MakesTheContainerListBoxAndCoverControl) {
  ListerModule module(ShortConfig());
  ASSERT_TRUE(module.Loaded());
  HostWindows host;
  HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ClassOf(w), L"CorvinaWindow");
  EXPECT_EQ(GetParent(w), host.Lister());
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE), WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_COMPOSITED);

  HWND lb = ListBoxOf(w);
  ASSERT_NE(lb, nullptr);
  LONG_PTR lbStyle = GetWindowLongPtrW(lb, GWL_STYLE);
  // (The scroll bar styles come and go with the need for them.)
  LONG_PTR want = WS_CHILD | LBS_OWNERDRAWVARIABLE | LBS_EXTENDEDSEL | WS_VISIBLE;
  EXPECT_EQ(lbStyle & want, want);
  EXPECT_FALSE(lbStyle & LBS_HASSTRINGS);
  HWND cover = CoverOf(lb);
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(GetWindowLongPtrW(cover, GWL_STYLE) & SS_BITMAP);
  EXPECT_FALSE(IsWindowVisible(cover));
  // One state in both windows' pointer-sized user data.
  EXPECT_NE(GetWindowLongPtrW(w, GWLP_USERDATA), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), GetWindowLongPtrW(lb, GWLP_USERDATA));

  // WM_SIZE fits the list box to the container.
  MoveWindow(w, 0, 0, 640, 480, TRUE);
  RECT rc{};
  GetWindowRect(lb, &rc);
  EXPECT_EQ(rc.right - rc.left, 640);
  EXPECT_EQ(rc.bottom - rc.top, 480);

  // The view chosen by extension: header, two lines, sub-header, one line; heights by type.
  ASSERT_EQ(ItemCount(lb), 5);
  int heights[] = {30, 18, 18, 24, 18};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ItemHeight(lb, i), heights[i]) << i;
  EXPECT_TRUE(SelectedItems(lb).empty());  // no line starts selected
  // The horizontal extent reaches past the value column.
  EXPECT_GT(SendMessageW(lb, LB_GETHORIZONTALEXTENT, 0, 0), 300);

  module.Close(w);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(module.Live(pkContainers), 0);
}

TEST(ListerWindow, DefaultHeightsComeFromTheFonts) {
  ListerModule module(ListerConfig("", kViews, "<DefaultViewMode>short</DefaultViewMode>"));
  HostWindows host;
  HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
  ASSERT_NE(w, nullptr);
  HWND lb = ListBoxOf(w);
  ASSERT_EQ(ItemCount(lb), 5);
  // Ay of the default fonts on the screen, plus 2.
  auto ay = [](int size, bool bold) {
    HFONT f = CreateFontW(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH,
                          L"Courier New");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{};
    GetTextExtentPoint32W(dc, L"Ay", 2, &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(f);
    return static_cast<int>(s.cy) + 2;
  };
  EXPECT_EQ(ItemHeight(lb, 0), ay(17, true));
  EXPECT_EQ(ItemHeight(lb, 1), std::max(ay(13, true), ay(13, false)));
  EXPECT_EQ(ItemHeight(lb, 3), ay(15, true));
  module.Close(w);
}

TEST(ListerWindow, DeclinesAndFailsWithTheirMessages) {
  struct Case {
    const char* what;
    std::string config;
    const wchar_t* file;
    bool opens;
    const wchar_t* caption;  // null: no message
    const wchar_t* text;
    bool icon;
  } cases[] = {
      {"no extension", ShortConfig(), L"noext", false, nullptr, nullptr, false},
      {"extension not in Formats", ShortConfig(), L"image.pngx", false, nullptr, nullptr, false},
      {"broken configuration", "<corvina><options>", L"movie.mkv", false, L"Error", L"Error reading configuration file!",
       false},
      {"no MediaInfo",
       "<corvina><options><MediaInfoPath>Z:\\nowhere\\MediaInfo.dll</MediaInfoPath></options></corvina>", L"movie.mkv",
       false, L"Corvina: Error!", L"Can't find MediaInfo.dll", true},
      {"default view unknown", ShortConfig("<DefaultViewMode>Nope</DefaultViewMode>"), L"movie.mkv", true, L"Corvina",
       L"There is no view named:\"Nope\"\r\n\r\nMediaInfo's own report is shown instead.", true},
      {"not a media file", ShortConfig(), L"notmedia.mkv", true, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListerModule module(c.config);
    HostWindows host;
    std::vector<int> before = module.AllLive();
    MessageBoxWatcher boxes;
    HWND w = module.Load(host.Lister(), FixturePath(c.file));
    EXPECT_EQ(w != nullptr, c.opens);
    auto shown = boxes.Boxes();
    if (c.caption == nullptr) {
      EXPECT_TRUE(shown.empty());
    } else if (shown.size() != 1) {
      ADD_FAILURE() << shown.size() << " message boxes";
    } else {
      EXPECT_EQ(shown[0].caption, c.caption);
      EXPECT_EQ(shown[0].text, c.text);
      EXPECT_EQ(shown[0].hasIcon, c.icon);
      EXPECT_EQ(shown[0].owner, host.Lister());
    }
    if (w != nullptr) {
      EXPECT_GT(ItemCount(ListBoxOf(w)), 0);
      module.Close(w);
    }
    // Declined or failed half-way: nothing of it stays.
    EXPECT_EQ(module.AllLive(), before);
  }
}

TEST(ListerWindow, OpensNamesOutsideTheAnsiCodePage) {
  ListerModule module(ShortConfig());
  HostWindows host;
  HWND w = module.Load(host.Lister(), FixturePath(L"\x0422\x0435\x0441\x0442.mp3"));
  ASSERT_NE(w, nullptr);
  EXPECT_GT(ItemCount(ListBoxOf(w)), 3);
  module.Close(w);
  // The 8-bit entry takes names in the ANSI code page.
  HWND a = module.LoadAnsi(host.Lister(), Utf8(FixturePath(L"song.mp3")));
  ASSERT_NE(a, nullptr);
  module.Close(a);
}

TEST(ListerWindow, HandlesThatAreNotALiveContainerAreLeftAlone) {
  ListerModule module(ShortConfig());
  HostWindows host;
  HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
  ASSERT_NE(w, nullptr);
  HWND lb = ListBoxOf(w);
  HWND others[] = {nullptr, host.Lister(), host.Panel(), lb, GetDesktopWindow(), reinterpret_cast<HWND>(0x12345678)};
  MessageBoxWatcher boxes;
  for (HWND o : others) {
    module.Close(o);
    EXPECT_EQ(module.SendCommand(o, 3), 0);
    EXPECT_EQ(module.Search(o, L"x", 1), 0);
  }
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(IsWindow(host.Lister()));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(SelectedItems(lb).empty());
  module.Close(w);
  module.Close(w);  // twice
  EXPECT_EQ(module.SendCommand(w, 3), 0);
  EXPECT_EQ(module.Search(w, L"x", 1), 0);
  EXPECT_EQ(module.Live(pkContainers), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(ListerWindow, StateGoesWithTheWindowWhoeverDestroysIt) {
  ListerModule module(ShortConfig());
  std::vector<int> before = module.AllLive();
  {
    HostWindows host;  // destroys its windows, and so the plugin's, without ListCloseWindow
    HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(module.Live(pkContainers), 1);
    EXPECT_EQ(module.Live(pkState), 1);
  }
  EXPECT_EQ(module.AllLive(), before);

  // A thread that ends with its window open.
  HWND fromThread = nullptr;
  std::thread t([&] {
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    fromThread = module.Load(parent, FixturePath(L"song.mp3"));
    EXPECT_NE(fromThread, nullptr);
  });
  t.join();
  // The system destroyed the thread's windows; the plugin's state went with them.
  EXPECT_FALSE(IsWindow(fromThread));
  EXPECT_EQ(module.AllLive(), before);
}

TEST(ListerWindow, ModuleStaysWhileItsWindowLives) {
  HostWindows host;
  ListerModule module(ShortConfig());
  HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
  ASSERT_NE(w, nullptr);
  module.Unload();  // the host lets go of the module early
  HWND lb = ListBoxOf(w);
  MoveWindow(w, 0, 0, 500, 400, TRUE);
  SendMessageW(lb, LB_SETSEL, TRUE, -1);
  Snapshot shot(lb);  // paints through the module's code
  EXPECT_GT(shot.Width(), 0);
  DestroyWindow(host.Lister());  // and the window goes with its host
  EXPECT_FALSE(IsWindow(w));
}

TEST(ListerWindow, TwoHundredOpenAndCloseCyclesLeaveNoHandle) {
  ListerModule module(ShortConfig("<DefaultViewMode>Tags</DefaultViewMode>"));
  HostWindows host;
  // One round first, so that what the process keeps once (GDI+, the library) is there.
  HWND first = module.Load(host.Lister(), FixturePath(L"song.mp3"));
  ASSERT_NE(first, nullptr);
  module.Close(first);
  std::vector<int> before = module.AllLive();
  for (int i = 0; i < 200; ++i) {
    HWND w = module.Load(host.Lister(), FixturePath(i % 2 ? L"song.mp3" : L"movie.mkv"));
    ASSERT_NE(w, nullptr) << i;
    MoveWindow(w, 0, 0, 640, 480, TRUE);
    Snapshot shot(ListBoxOf(w));
    // The window makes its fonts and brushes as it paints, and holds them until it closes.
    if (i == 0) {
      EXPECT_GT(module.Live(pkFont), 0);
      EXPECT_GT(module.Live(pkBrush), 0);
      EXPECT_GT(module.Live(pkMenu), 0);
    }
    module.Close(w);
  }
  EXPECT_EQ(module.AllLive(), before);
}

}  // namespace
}  // namespace corvina::testing
