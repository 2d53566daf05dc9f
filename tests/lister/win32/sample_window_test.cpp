// Every fixture with every view of the sample configuration, through the window: each view
// switched to from the menu, painted, copied, searched, a cover enlarged where there is one, and
// everything closed without a handle left.
#include <gtest/gtest.h>

#include "lister_host.h"

namespace corvina::testing {
namespace {

TEST(SampleViews, EveryFixtureEveryViewWithoutALeak) {
  ListerModule module(SampleConfig(), true);
  ASSERT_TRUE(module.Loaded());
  HostWindows host;
  MessageBoxWatcher boxes;  // "Not found" for the files a search misses
  const wchar_t* files[] = {L"movie.mkv", L"song.mp3", L"clip.mp4", L"cyrillic.mp3", L"\x0422\x0435\x0441\x0442.mp3",
                            L"sound.wav", L"sound.flac", L"image.png", L"notmedia.mkv"};
  // One round first, so that what the process keeps once (GDI+, the library) is there.
  module.Close(module.Load(host.Lister(), FixturePath(L"song.mp3")));
  std::vector<int> before = module.AllLive();
  int covers = 0;
  for (const wchar_t* file : files) {
    SCOPED_TRACE(Utf8(file));
    HWND w = module.Load(host.Lister(), FixturePath(file));
    ASSERT_NE(w, nullptr);
    MoveWindow(w, 0, 0, 700, 560, TRUE);
    HWND lb = ListBoxOf(w);
    HWND cover = CoverOf(lb);
    auto menu = OpenContextMenu(lb);
    ASSERT_EQ(menu.size(), 5u);
    ASSERT_FALSE(menu[2].items.empty());
    for (const auto& view : menu[2].items) {
      if (view.separator) continue;
      SCOPED_TRACE(Utf8(view.text));
      SendMessageW(lb, WM_COMMAND, view.id, 0);
      int n = ItemCount(lb);
      ASSERT_GT(n, 0);
      Snapshot shot(lb);
      EXPECT_GT(shot.CountNot({0, 0, shot.Width(), shot.Height()}, 0), 0);
      module.SendCommand(w, 3);  // select all, copy names and values
      SetClipboardText(L"sentinel");
      PressKey(lb, 'C', true, true);
      std::wstring all = ClipboardText();
      EXPECT_NE(all, L"sentinel");
      EXPECT_GT(all.size(), 10u);
      module.Search(w, L"a", 1);
      // The cover lines: the tallest rows; a click on the picture shows it, the next hides it.
      for (int i = 0; i < n && i < 40; ++i) {
        RECT r = ItemRect(lb, i);
        if (ItemHeight(lb, i) < 100 || r.bottom > 560) continue;
        SendMessageW(lb, LB_SETTOPINDEX, 0, 0);
        for (int x = 1; x < 700 && !IsWindowVisible(cover); x += 8) LeftClick(lb, x, r.top + ItemHeight(lb, i) / 2);
        if (IsWindowVisible(cover)) {
          ++covers;
          LeftClick(lb, 1, 1);
          EXPECT_FALSE(IsWindowVisible(cover));
        }
      }
    }
    module.Close(w);
  }
  EXPECT_GT(covers, 0);  // the MP3 and MP4 pictures in the views that show them
  EXPECT_EQ(module.AllLive(), before);
}

// The sample with the bundled language file, in the language of its Language option: the menu,
// the lines the list box holds (as its copy gives them) and the search's message.
TEST(SampleViews, TheWindowShowsTheUsersLanguage) {
  struct Case {
    const char* language;
    const wchar_t *copyItem, *viewItem, *notFound, *lines;
  } cases[] = {
      {"DEU", L"Werte kopieren\tStrg+C", L"Ansicht", L"Nicht gefunden",
       L"movie.mkv\r\nTitel : Corvina test movie\r\nContainer : Matroska, 11.3 KiB\r\nDauer : 1 s 21 ms\r\n"
       L"Video : AVC, 320x240, 25.000 FPS\r\nAudio 1 : AAC, 1 Kanal, 48.0 kHz, Englisch\r\n"
       L"Audio 2 : AAC, 1 Kanal, 48.0 kHz, Deutsch\r\n"},
      {"JPN", L"\u5024\u3092\u30b3\u30d4\u30fc\tCtrl+C", L"\u8868\u793a", L"\u898b\u3064\u304b\u308a\u307e\u305b\u3093",
       L"movie.mkv\r\n\u30bf\u30a4\u30c8\u30eb : Corvina test movie\r\n"
       L"\u30b3\u30f3\u30c6\u30ca\u30fc : Matroska, 11.3 KiB\r\n"
       L"\u518d\u751f\u6642\u9593 : 1 \u79d2 21 \u30df\u30ea\u79d2\r\n"
       L"\u30d3\u30c7\u30aa : AVC, 320x240, 25.000 FPS\r\n"
       L"\u97f3\u58f0 1 : AAC, 1 \u30c1\u30e3\u30f3\u30cd\u30eb, 48.0 kHz, \u82f1\u8a9e\r\n"
       L"\u97f3\u58f0 2 : AAC, 1 \u30c1\u30e3\u30f3\u30cd\u30eb, 48.0 kHz, \u30c9\u30a4\u30c4\u8a9e\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    std::string config = SampleConfig();
    const std::string unset = "<Language></Language>";
    const size_t at = config.find(unset);
    ASSERT_NE(at, std::string::npos);
    config.replace(at, unset.size(), std::string("<Language>") + c.language + "</Language>");
    ListerModule module(config, true);
    ASSERT_TRUE(module.Loaded());
    ASSERT_TRUE(CopyFileW(SampleLanguageFile().c_str(), (module.Dir() + L"\\Corvina.lng").c_str(), FALSE));
    HostWindows host;
    MessageBoxWatcher boxes;
    HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
    ASSERT_NE(w, nullptr);
    HWND lb = ListBoxOf(w);
    auto menu = OpenContextMenu(lb);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].text, c.copyItem);
    EXPECT_EQ(menu[2].text, c.viewItem);
    module.SendCommand(w, 3);  // select all, copy names and values
    SetClipboardText(L"sentinel");
    PressKey(lb, 'C', true, true);
    EXPECT_EQ(ClipboardText(), c.lines);
    module.Search(w, L"no such text", 1);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, c.notFound);
    module.Close(w);
  }
}

}  // namespace
}  // namespace corvina::testing
