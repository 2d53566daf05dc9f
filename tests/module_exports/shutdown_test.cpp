// The end of a host process: with the module unloaded first and with the module still loaded
// when the process ends. Each run is a child process (exit_host) watched with a time limit, so a
// crash or a hang at process end shows here as a failure instead of a stuck test.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "plugin_fixture.h"


using namespace corvina;
using corvina::testing::LogMessages;
using corvina::testing::PluginFolder;
using text::U8;

namespace {

// A plugin folder for exit_host: the module, a configuration with the cache on and the debug
// log, and copies of a few media files.
class Shutdown : public ::testing::Test {
 protected:
  void Prepare(const std::u16string& mediaInfo) {
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::BuiltModulePath(), f_.Path(f_.ModuleName())));
    f_.Write(u"Corvina.xml",
             "<c><options><DebugMode>1</DebugMode><UseBase>true</UseBase><MediaInfoPath>" +
                 corvina::testing::XmlEscape(U8(mediaInfo)) + "</MediaInfoPath><SqlitePath>" +
                 corvina::testing::XmlEscape(U8(corvina::testing::SqliteLibrary())) +
                 "</SqlitePath></options><sources><source name='Format' field='Format'/></sources>"
                 "<columns><column name='Format'>Format</column></columns></c>");
    for (const char16_t* name : {u"movie.mkv", u"song.mp3", u"clip.mp4"}) {
      ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + name, f_.Path(name)));
      files_.push_back(f_.Path(name));
    }
  }
  // One host process ending as mode says: exit code 0, no hang, the log from its first line to
  // the shutdown line.
  void Run(const std::u16string& mode, const std::u16string& mediaInfoDouble = {}) {
    std::vector<std::u16string> args = {corvina::testing::ExitHostPath(), f_.Path(f_.ModuleName()), mode};
    if (!mediaInfoDouble.empty()) args.push_back(u"--double=" + mediaInfoDouble);
    args.insert(args.end(), files_.begin(), files_.end());
    const int code = corvina::testing::RunTogether({args}, std::chrono::seconds(60)).front();
    EXPECT_EQ(code, 0) << U8(mode) << (code == corvina::testing::kTimedOut ? ": hung at the end" : "")
                       << (code == 97 ? ": MediaInfo called after its teardown" : "")
                       << (code == 5 ? ": the unload left MediaInfo instances behind" : "");
    auto messages = LogMessages(f_.Read(u"debug.log"));
    ASSERT_GE(messages.size(), 3u) << U8(mode);
    EXPECT_EQ(messages.front(), "Initializing...") << U8(mode);
    EXPECT_EQ(messages.back(), "Successfuly shutdown.") << U8(mode);
  }
  PluginFolder f_;
  std::vector<std::u16string> files_;
};

}  // namespace

// MediaInfo and SQLite both in use (two threads, the cache on disk), then the process ends with
// and without unloading the module, several times over one plugin folder.
TEST_F(Shutdown, ProcessEndsCleanlyWithAndWithoutUnload) {
  Prepare(corvina::testing::MediaInfoLibrary());
  for (int run = 0; run < 8 && !HasFailure(); ++run) Run(run % 2 ? u"unload" : u"return");
}

// A library that reports any call after its teardown at process end: with the module still
// loaded nothing may call it any more, while a real unload deletes every instance through it.
TEST_F(Shutdown, NoLibraryCallAfterItsTeardown) {
  const std::u16string library = corvina::testing::TeardownDoublePath();
  Prepare(library);
  Run(u"return", library);
  Run(u"unload", library);
}

// The process ends, with and without unloading the module, while workers read the folder's
// other files ahead: the exit handlers stop them before MediaInfo's statics go, the unload
// joins them, and neither hangs or crashes.
TEST_F(Shutdown, ProcessEndsWhileWorkersReadAhead) {
  Prepare(corvina::testing::MediaInfoLibrary());
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"hdr.mkv",
                                              f_.Path(text::U16("film" + std::to_string(100 + i) + ".mkv"))));
  for (int run = 0; run < 4 && !HasFailure(); ++run) Run(run % 2 ? u"unload" : u"return");
}
