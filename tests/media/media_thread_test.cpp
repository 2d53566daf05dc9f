// TMediaLibrary used from several threads: one instance per thread, options, and parsing in
// parallel without the wrapper's lock in the way.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "media_test_env.h"

namespace corvina::media {
namespace {

using testing::Fixture;
using testing::MediaInfoPath;
using testing::UseLibrary;
using text::U8;

class Threads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(UseLibrary(MediaInfoPath())) << U8(MediaInfoPath()); }
};

// Runs fn on a new thread and waits for it.
template <typename Fn>
void OnOtherThread(Fn fn) {
  std::thread t(fn);
  t.join();
}

TEST_F(Threads, EachThreadGetsItsOwnInstanceAndFileName) {
  TMediaLibrary lib(MediaInfoPath());
  uintptr_t mine = lib.GetThreadHandle();
  ASSERT_NE(mine, 0u);
  lib.SetThreadFileName(u"main.mkv");
  uintptr_t theirs = 0;
  std::u16string theirFirstName = u"unset";
  OnOtherThread([&] {
    theirFirstName = lib.GetThreadFileName();  // a thread that never used the object
    theirs = lib.GetThreadHandle();
    lib.SetThreadFileName(u"other.mkv");
  });
  EXPECT_EQ(theirFirstName, u"");
  EXPECT_NE(theirs, 0u);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(lib.GetThreadHandle(), mine);
  EXPECT_EQ(lib.GetThreadFileName(), u"main.mkv");
}

TEST_F(Threads, FileOpenedOnOneThreadIsNotSeenOnAnother) {
  TMediaLibrary lib(MediaInfoPath());
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  OnOtherThread([&] {
    EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0), u"");
    EXPECT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  });
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0), u"Matroska");
}

TEST_F(Threads, FileOptionsBelongToOneInstanceOtherOptionsToTheProcess) {
  TMediaLibrary lib(MediaInfoPath());
  ASSERT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  ASSERT_EQ(lib.Option(u"File_KeepInfo_Get", u""), u"0");
  // Loading the library made base64 covers the process's setting; switched off here to watch
  // another thread switch it on.
  lib.Option(u"Cover_Data", u"");
  ASSERT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  ASSERT_EQ(lib.GetValue(u"Cover_Data", Stream_General, 0), u"");
  OnOtherThread([&] {
    lib.Option(u"File_KeepInfo", u"1");
    EXPECT_EQ(lib.Option(u"File_KeepInfo_Get", u""), u"1");
    lib.Option(u"Cover_Data", u"base64");
  });
  EXPECT_EQ(lib.Option(u"File_KeepInfo_Get", u""), u"0");
  // Cover_Data is the library's global setting: this thread's instance sees it too.
  ASSERT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  std::u16string cover = lib.GetValue(u"Cover_Data", Stream_General, 0);
  EXPECT_EQ(cover.size(), 1080u);
  EXPECT_EQ(cover.rfind(u"/9j/", 0), 0u);
}

TEST_F(Threads, ThreadsParseDifferentFilesAtOnce) {
  struct Expect {
    const char16_t* file;
    TMIStreamKind kind;
    const char16_t* param;
    const char16_t* value;
  };
  const Expect expects[] = {
      {u"movie.mkv", Stream_Audio, u"Language", u"en|de"},
      {u"song.mp3", Stream_General, u"Title", u"Test Song"},
      {u"clip.mp4", Stream_Video, u"Width", u"160"},
      {u"Тест.mp3", Stream_General, u"Title", u"Тест"},
  };
  TMediaLibrary lib(MediaInfoPath());
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(expects); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 15; ++round) {
        // Each thread walks the files from its own start, so every file is open on some thread
        // while the others parse.
        const Expect& e = expects[(t + static_cast<size_t>(round)) % std::size(expects)];
        if (!lib.LoadFile(Fixture(e.file)) || lib.GetValue(e.param, e.kind, -1) != e.value) ++mismatches;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// The stand-in's open returns only once two threads are inside it at the same time: it fails
// when the wrapper holds its lock while the library parses.
TEST(ThreadsDouble, OpenIsNotSerializedByTheWrapper) {
  ASSERT_TRUE(UseLibrary(testing::RendezvousDoublePath()));
  auto setNewResult = reinterpret_cast<void(CORVINA_MEDIAINFO_CALL*)(intptr_t)>(
      platform::ResolveSymbol(MediaInfoLibraryHandle(), "Double_SetNewResult"));
  ASSERT_NE(setNewResult, nullptr);
  setNewResult(testing::kGiveInstances);
  {
    TMediaLibrary lib(testing::RendezvousDoublePath());
    bool opened[2] = {false, false};
    std::thread a([&] { opened[0] = lib.LoadFile(u"a"); });
    std::thread b([&] { opened[1] = lib.LoadFile(u"b"); });
    a.join();
    b.join();
    EXPECT_TRUE(opened[0]);
    EXPECT_TRUE(opened[1]);
  }
  UnloadMediaInfoLibrary();
}

}  // namespace
}  // namespace corvina::media
