// The cache notices a file edited in place: a tag editor rewrites the title inside the tag's
// padding, so the size stays; the file's modification time, kept beside the cached row, tells.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "db/database.h"
#include "plugin_fixture.h"

using namespace corvina;
using corvina::testing::PluginFolder;

namespace {

constexpr int64_t kSecond = 10000000LL;  // in file-time units (100 ns)

std::string Config() {
  return "<?xml version='1.0'?><corvina><options><UseBase>true</UseBase><Formats>MP3</Formats>" +
         corvina::testing::LibraryOptions() +
         "</options><sources><source name='Title' field='Title'/></sources>"
         "<columns><column name='Title'>Title</column></columns></corvina>";
}

class CacheTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.Write(u"Corvina.xml", Config());
    song_ = f_.Path(u"song.mp3");
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"song.mp3", song_));
    t0_ = platform::CurrentFileTime() - 3600 * kSecond;
    ASSERT_TRUE(corvina::testing::SetModifiedTime(song_, t0_));
  }
  // One host session: the title as the file list shows it.
  std::string Title() {
    EXPECT_TRUE(f_.Load());
    EXPECT_EQ(f_.SetDefaultParams(), "");
    std::string title = f_.Value(song_, 0);
    f_.Unload();
    return title;
  }
  // The tag editor: the nine letters of the title rewritten in place, then the file's time set.
  void Retitle(const std::string& from, const std::string& to, int64_t time) {
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = platform::ReadFileBytes(song_).value();
    size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    ASSERT_TRUE(platform::WriteFileBytes(song_, bytes));
    ASSERT_TRUE(corvina::testing::SetModifiedTime(song_, time));
  }
  // Runs SQL on the cache file with a connection of the test's own.
  void Sql(const std::string& sql) {
    db::Database d(db::Library::Load(corvina::testing::SqliteLibrary()), text::U8(f_.Path(u"base.db")));
    d.Execute(sql);
  }

  PluginFolder f_;
  std::u16string song_;
  int64_t t0_ = 0;
};

}  // namespace

// Same size, a newer time and then an older one (a file put back from a backup): each is read
// again, and the refreshed row serves the next session by itself.
TEST_F(CacheTimes, EditInPlaceIsNoticedWhicheverWayTheTimeMoves) {
  EXPECT_EQ(Title(), "Test Song");
  Retitle("Test Song", "Best Song", t0_ + 10 * kSecond);
  EXPECT_EQ(Title(), "Best Song");
  Retitle("Best Song", "Rest Song", t0_ - 86400 * kSecond);
  EXPECT_EQ(Title(), "Rest Song");
  // Content changed again but the time put back: only the cache can answer the old title now.
  Retitle("Rest Song", "Zest Song", t0_ - 86400 * kSecond);
  EXPECT_EQ(Title(), "Rest Song");
}

// A cache from before the times (no side table): its row is trusted once, as it always was, and
// gets its time then; the next edit is noticed. A row written later by an older build that
// knows no times (an entry of another size) is trusted the same way.
TEST_F(CacheTimes, OlderCacheIsTrustedOnceThenWatched) {
  EXPECT_EQ(Title(), "Test Song");
  Sql("DROP TABLE file_times;");
  Retitle("Test Song", "Best Song", t0_ + 10 * kSecond);
  EXPECT_EQ(Title(), "Test Song");  // trusted: an older build showed the same
  Retitle("Best Song", "Rest Song", t0_ + 20 * kSecond);
  EXPECT_EQ(Title(), "Rest Song");  // watched since

  Sql("UPDATE file_times SET Size = Size + 1;");
  Retitle("Rest Song", "Zest Song", t0_ + 30 * kSecond);
  EXPECT_EQ(Title(), "Rest Song");
  Retitle("Zest Song", "Jest Song", t0_ + 40 * kSecond);
  EXPECT_EQ(Title(), "Jest Song");
}

// A file system that keeps whole seconds (or two, FAT): two edits within one second leave one
// time. A file read within two seconds of its time is not trusted by that time: its row is
// written without one, and the next request reads the file again.
// The first read must come within those two seconds on a busy machine too: the time is the next
// whole second (at least two seconds to go), and a first read that came later than that is
// tried again with the next edits.
TEST_F(CacheTimes, TwoEditsWithinOneSecond) {
  const std::vector<std::string> titles = {"Test Song", "Best Song", "Rest Song", "Zest Song", "Jest Song", "Nest Song"};
  bool seen = false;
  for (size_t at = 0; at + 2 < titles.size() && !seen; ++at) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t time = (platform::CurrentFileTime() / kSecond + 1) * kSecond;
    Retitle(titles[at], titles[at + 1], time);
    EXPECT_EQ(Title(), titles[at + 1]);
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(2)) continue;  // too late to tell
    Retitle(titles[at + 1], titles[at + 2], time);  // the second edit, the same time
    EXPECT_EQ(Title(), titles[at + 2]);
    seen = true;
  }
  EXPECT_TRUE(seen) << "no first read came within two seconds of the file's time";
}

// A file_times table that something else made, without the columns this build uses: the cache
// file stays in use (its rows serve without times, as in an older build's file) instead of the
// whole cache moving to memory in every session; corvina cache leaves that table alone too.
TEST_F(CacheTimes, ForeignFileTimesTableLeavesTheCacheInUse) {
  EXPECT_EQ(Title(), "Test Song");
  Sql("DROP TABLE file_times; CREATE TABLE file_times (Note TEXT); INSERT INTO file_times VALUES ('kept');");
  // A change the cache cannot notice: the title still shown comes from the cached row.
  std::string bytes = platform::ReadFileBytes(song_).value();
  bytes.replace(bytes.find("Test Song"), 9, "Best Song");
  ASSERT_TRUE(corvina::testing::ReplaceKeepingTime(song_, bytes));
  EXPECT_EQ(Title(), "Test Song");
  db::Database d(db::Library::Load(corvina::testing::SqliteLibrary()), text::U8(f_.Path(u"base.db")));
  db::Statement q = d.Prepare("SELECT Note FROM file_times;");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text(0), "kept");
}
