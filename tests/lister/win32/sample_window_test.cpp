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

}  // namespace
}  // namespace corvina::testing
