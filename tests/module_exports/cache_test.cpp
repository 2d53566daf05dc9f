// The value cache through the real exports when its database is locked by another connection,
// shared by two host processes, overwritten while in use, or switched while threads ask: every
// request still answers the file's value, and no row is lost to a busy database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "db/database.h"
#include "plugin_fixture.h"

using namespace corvina;
using corvina::testing::PluginFolder;
using text::U16;
using text::U8;

namespace {

constexpr int32_t ft_nosuchfield = -1;

// Field 0 is the file's name without its extension: a value every file has, and tells apart.
std::string Config(const std::string& options) {
  return "<?xml version='1.0' encoding='UTF-8'?><corvina><options><UseBase>true</UseBase><Formats>MKV,MP3,MP4,FLAC,PNG</Formats>" + options +
         corvina::testing::LibraryOptions() +
         "</options><sources><source name='Name' field='FileName'/><source name='Format' field='Format'/>"
         "<source name='Width' field='Width' context='Video'/><source name='Height' field='Height' context='Video'/>"
         "</sources><columns><column name='Name'>Name</column><column name='Format'>Format</column>"
         "<column name='Resolution' type='template'>Width x Height</column></columns></corvina>";
}

const char* kFellBack = "In-memory database created so far.";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Cache : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_THROW(lib_ = db::Library::Load(corvina::testing::SqliteLibrary())); }

  void Start(PluginFolder& f, const std::string& options = "<DebugMode>1</DebugMode>") {
    f.Write(u"Corvina.xml", Config(options));
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(f.SetDefaultParams(), "");
  }
  // A copy of a fixture under another name.
  static std::u16string Media(PluginFolder& f, const char16_t* fixture, const std::u16string& as) {
    std::u16string target = f.Path(as);
    if (!platform::FileExists(target)) {
      EXPECT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + fixture, target)) << U8(as);
      EXPECT_TRUE(corvina::testing::AgeFile(target));
    }
    return target;
  }
  std::string DbPath(PluginFolder& f) { return U8(f.Path(u"base.db")); }
  // The names stored in the database file, read by a connection of the test's own.
  std::multiset<std::string> StoredNames(PluginFolder& f) {
    std::multiset<std::string> names;
    db::Database d(lib_, DbPath(f));
    db::Statement q = d.Prepare("SELECT [Name] FROM files;");
    while (q.Step()) names.insert(q.Text(0));
    return names;
  }

  std::shared_ptr<db::Library> lib_;
};

}  // namespace

// Another connection holds a write transaction: only the lock for writing (IMMEDIATE), or every
// reader shut out too (EXCLUSIVE); from before the module starts, or from while it runs. Each
// request answers from MediaInfo, the set-up keeps the file instead of moving to memory, and the
// rows that could not be written are written once the lock is gone.
TEST_F(Cache, LockedDatabaseCostsNoValueAndNoRow) {
  struct Case {
    const char* begin;
    bool atStart;
  } cases[] = {
      {"BEGIN IMMEDIATE; INSERT INTO files (FileName) VALUES ('held');", false},
      {"BEGIN EXCLUSIVE;", false},
      {"BEGIN IMMEDIATE; INSERT INTO files (FileName) VALUES ('held');", true},
      {"BEGIN EXCLUSIVE;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.begin) + (c.atStart ? " before start" : " while running"));
    PluginFolder f;
    Start(f);
    const auto movie = Media(f, u"movie.mkv", u"movie.mkv");
    EXPECT_EQ(f.Value(movie, 2), "320 x 240");
    if (c.atStart) f.Unload();

    db::Database holder(lib_, DbPath(f));
    holder.Execute(c.begin);
    if (c.atStart) Start(f);
    EXPECT_EQ(f.Value(movie, 0), "movie");
    EXPECT_EQ(f.Value(movie, 2), "320 x 240");
    for (const char16_t* name : {u"song.mp3", u"clip.mp4", u"image.png"}) {
      std::u16string file = Media(f, name, name);
      std::string expected = U8(name).substr(0, U8(name).find('.'));
      EXPECT_EQ(f.Value(file, 0), expected);
    }
    holder.Execute("ROLLBACK;");

    EXPECT_EQ(f.Value(Media(f, u"sound.flac", u"late.flac"), 0), "late");
    f.Unload();
    EXPECT_EQ(StoredNames(f), (std::multiset<std::string>{"movie", "song", "clip", "image", "late"}));
    EXPECT_EQ(Count(f.Read(u"debug.log"), kFellBack), 0u) << f.Read(u"debug.log");
  }
}

// A program writes over the database file while the module has it open: the damage is found by
// the next request, which is answered from MediaInfo; the session goes on with a cache in memory
// (logged once) and the user's file is left as it is.
// Without reading ahead: a worker storing a file it read ahead may be inside a transaction when
// the garbage lands, and its commit writes the header page again, so that the file is no longer
// damaged at all (SQLite's own behaviour for any writer; nothing the module could hold back).
TEST_F(Cache, DatabaseOverwrittenWhileRunningFallsBackToMemory) {
  PluginFolder f;
  Start(f, "<DebugMode>1</DebugMode><ReadAheadThreads>0</ReadAheadThreads>");
  const auto movie = Media(f, u"movie.mkv", u"movie.mkv"), song = Media(f, u"song.mp3", u"song.mp3");
  EXPECT_EQ(f.Value(movie, 2), "320 x 240");
  // One page of garbage over the header is damage enough (the file is open: Windows would not let
  // it be measured here).
  const std::string garbage(4096, 'Z');
  ASSERT_TRUE(corvina::testing::OverwriteInPlace(f.Path(u"base.db"), garbage));

  EXPECT_EQ(f.Value(song, 0), "song");
  EXPECT_EQ(f.Value(movie, 2), "320 x 240");
  EXPECT_EQ(f.Value(Media(f, u"clip.mp4", u"clip.mp4"), 0), "clip");
  // The movie's values now come from the cache in memory: the file itself no longer holds them.
  const std::string saved = platform::ReadFileBytes(movie).value();
  ASSERT_TRUE(corvina::testing::ReplaceKeepingTime(movie, std::string(saved.size(), 'z')));
  EXPECT_EQ(f.Value(movie, 2), "320 x 240");
  EXPECT_EQ(f.Value(song, 0), "song");
  f.Unload();

  EXPECT_EQ(f.Read(u"base.db").substr(0, garbage.size()), garbage);
  std::string logText = f.Read(u"debug.log");
  EXPECT_EQ(Count(logText, kFellBack), 1u) << logText;
  EXPECT_EQ(Count(logText, "Cache database " + U8(f.Path(u"base.db")) + " can't be used ("), 1u) << logText;
}

// Two host processes (a 32- and a 64-bit Total Commander, two Double Commander windows) start
// together on one new database and list 2,000 files each: no request without its value, no row
// lost, and neither process moves its cache to memory.
TEST_F(Cache, TwoProcessesShareOneDatabase) {
  constexpr int kFiles = 2000;
  PluginFolder f;
  f.Write(u"Corvina.xml", Config(""));
  const std::u16string module = f.Path(f.ModuleName());
  ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::BuiltModulePath(), module));
  const std::u16string media = f.Path(u"media");
  ASSERT_TRUE(platform::CreateDirectoryOneLevel(media));
  const std::u16string folder = media + platform::kPathDelimiter;
  const std::string flac = platform::ReadFileBytes(corvina::testing::FixturesDir() + u"sound.flac").value();
  std::multiset<std::string> expected;
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < kFiles; ++i) {
      std::string name = prefix + std::to_string(i) + "x";
      ASSERT_TRUE(platform::WriteFileBytes(folder + U16(name) + u".flac", flac));
      expected.insert(name);
    }

  const std::u16string peer = corvina::testing::CachePeerPath();
  const std::u16string count = U16(std::to_string(kFiles));
  auto codes = corvina::testing::RunTogether({{peer, module, folder, u"a", count}, {peer, module, folder, u"b", count}},
                                             std::chrono::seconds(120));
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  EXPECT_EQ(StoredNames(f), expected);
}

// Host threads ask while the database file is damaged under them and the host starts the plugin
// once more: the cache moves to memory and a second cache is set up while requests run. Every
// answer is the file's value (or "no such field" while the new start is under way), and
// ThreadSanitizer sees no unguarded state.
TEST_F(Cache, ThreadsKeepTheirValuesWhileTheCacheSwitches) {
  PluginFolder f;
  Start(f, "");
  std::vector<std::u16string> files;
  std::vector<std::string> names;
  for (const char16_t* name : {u"movie.mkv", u"song.mp3", u"clip.mp4", u"sound.flac", u"image.png"}) {
    files.push_back(Media(f, name, name));
    names.push_back(U8(name).substr(0, U8(name).find('.')));
  }
  for (size_t i = 0; i < files.size(); ++i) ASSERT_EQ(f.Value(files[i], 0), names[i]);

  constexpr int kThreads = 4;
  std::atomic<int> answered{0};
  std::atomic<bool> stop{false};
  std::vector<std::string> wrong[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (size_t k = static_cast<size_t>(t); !stop.load(); ++k) {
        size_t i = k % files.size();
        int32_t r = 0;
        std::string v = f.Value(files[i], 0, 0, &r);
        if (r == ft_nosuchfield) continue;
        if (v != names[i]) wrong[t].push_back(names[i] + ": " + v + " (" + std::to_string(r) + ")");
        ++answered;
      }
    });
  // Each step waits for the threads to have answered more; the deadline only keeps a broken
  // module from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto letThemAnswer = [&](int more) {
    const int target = answered.load() + more;
    while (answered.load() < target && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  letThemAnswer(50);
  ASSERT_TRUE(corvina::testing::OverwriteInPlace(f.Path(u"base.db"), std::string(4096, 'Z')));
  letThemAnswer(100);
  f.SetDefaultParams();
  letThemAnswer(100);
  stop = true;
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(wrong[t].empty()) << wrong[t].size() << " wrong, first " << wrong[t].front();
  EXPECT_LT(std::chrono::steady_clock::now(), deadline);
}
