// Reading ahead through the module's exports, as a host asks: the values of the sample
// configuration's columns are the same with reading ahead off, automatic and forced, with the
// cache off and on; and the module unloads cleanly while its workers read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/filenames.h"
#include "plugin_fixture.h"

using namespace corvina;
using corvina::testing::LogMessages;
using corvina::testing::PluginFolder;
using text::U16;
using text::U8;

namespace {

class ReadAheadThreadsModule : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& d : dirs_) platform::RemoveTree(d);
  }
  // A folder of aged copies: every fixture once, and count more copies of each of some.
  std::u16string MediaFolder(const std::vector<std::u16string>& copied, int count, bool allFixtures) {
    auto dir = platform::CreateTempDirectory(u"corvina-media-");
    EXPECT_TRUE(dir);
    dirs_.push_back(*dir);
    const std::u16string folder = platform::WithTrailingDelimiter(*dir);
    auto copy = [&](const std::u16string& from, const std::u16string& to) {
      EXPECT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + from, folder + to)) << U8(from);
      EXPECT_TRUE(corvina::testing::AgeFile(folder + to));
    };
    if (allFixtures)
      for (const auto& name : platform::ListFiles(corvina::testing::FixturesDir()))
        if (name != u"EXPECTED.md") copy(name, name);
    for (int i = 0; i < count; ++i)
      for (const auto& name : copied) copy(name, U16("copy" + std::to_string(100 + i) + "-") + name);
    return folder;
  }
  // The sample configuration with options of the test's in front (the first of a name wins).
  static void WriteConfig(PluginFolder& f, const std::string& options) {
    auto sample = platform::ReadFileBytes(platform::FolderOf(corvina::testing::BuiltModulePath()) + u"Corvina.Sample.xml");
    ASSERT_TRUE(sample);
    std::string xml = *sample;
    const size_t at = xml.find("<options>");
    ASSERT_NE(at, std::string::npos);
    xml.insert(at + 9, corvina::testing::LibraryOptions() + options);
    f.Write(u"Corvina.xml", xml);
  }
  static std::vector<std::u16string> InNameOrder(const std::u16string& folder) {
    auto names = platform::ListFiles(folder);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      return text::AsciiUpper(a) != text::AsciiUpper(b) ? text::AsciiUpper(a) < text::AsciiUpper(b) : a < b;
    });
    for (auto& n : names) n = folder + n;
    return names;
  }
  std::vector<std::u16string> dirs_;
};

// Every field of every file in name order, as the host asks (foreground, then background).
TEST_F(ReadAheadThreadsModule, ValuesAreTheSameWithAndWithoutReadingAhead) {
  const std::u16string folder = MediaFolder({u"movie.mkv", u"song.mp3", u"hdr.mkv", u"clip.mp4"}, 6, true);
  const auto files = InNameOrder(folder);
  using Table = std::map<std::string, std::string>;
  auto run = [&](const std::string& options) {
    PluginFolder f;
    WriteConfig(f, options);
    Table values;
    if (!f.Load() || f.SetDefaultParams() != "") {
      ADD_FAILURE() << options;
      return values;
    }
    const auto fields = f.Fields();
    for (const auto& file : files)
      for (int32_t i = 0; i < static_cast<int32_t>(fields.size()); ++i) {
        int32_t r = 0;
        const std::string v = f.Value(file, i, 0, &r);
        values[U8(file) + " #" + std::to_string(i)] = std::to_string(r) + ":" + v;
      }
    f.Unload();
    return values;
  };
  const Table off = run("<ReadAheadThreads>0</ReadAheadThreads><UseBase>false</UseBase>");
  ASSERT_GT(off.size(), 100u);
  for (const char* options : {"<UseBase>false</UseBase>", "<ReadAheadThreads>3</ReadAheadThreads><UseBase>false</UseBase>",
                              "<UseBase>true</UseBase><MemoryBase>true</MemoryBase>",
                              "<ReadAheadThreads>2</ReadAheadThreads><ReadAheadLimit>5</ReadAheadLimit>"
                              "<UseBase>true</UseBase><BasePath>cache.db</BasePath>"}) {
    const Table ahead = run(options);
    ASSERT_EQ(ahead.size(), off.size()) << options;
    for (const auto& [key, value] : off) EXPECT_EQ(ahead.at(key), value) << options << " " << key;
  }
}

// FreeLibrary / dlclose right after the first request of a folder of films: the workers are
// stopped within the bound, each after at most its current file, and nothing is used after it
// was released (the sanitizers watch); then once more with the cache on.
TEST_F(ReadAheadThreadsModule, UnloadWhileWorkersRead) {
  const std::u16string folder = MediaFolder({u"hdr.mkv", u"movie.mkv", u"clip.mp4"}, 25, false);
  const auto files = InNameOrder(folder);
  for (const char* options : {"<UseBase>false</UseBase>", "<UseBase>true</UseBase><MemoryBase>true</MemoryBase>"}) {
    for (int round = 0; round < 3; ++round) {
      PluginFolder f;
      WriteConfig(f, std::string("<DebugMode>1</DebugMode><ReadAheadThreads>4</ReadAheadThreads>") + options);
      ASSERT_TRUE(f.Load());
      ASSERT_EQ(f.SetDefaultParams(), "");
      int32_t r = 0;
      f.Value(files[round], 0, 0, &r);
      EXPECT_GT(r, 0) << "no value answered";
      f.Unload();
      const auto messages = LogMessages(f.Read(u"debug.log"));
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), "Successfuly shutdown.") << options;
      EXPECT_EQ(std::count(messages.begin(), messages.end(), "A read ahead did not end in time: its state is left to it."),
                0)
          << options;
    }
  }
}

// A second ContentSetDefaultParams while the first state's workers read: the old queue goes,
// the new state answers, and the unload finds every worker ended.
TEST_F(ReadAheadThreadsModule, StartedAgainWhileWorkersRead) {
  const std::u16string folder = MediaFolder({u"hdr.mkv", u"song.mp3"}, 20, false);
  const auto files = InNameOrder(folder);
  PluginFolder f;
  WriteConfig(f, "<DebugMode>1</DebugMode><ReadAheadThreads>3</ReadAheadThreads>");
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(f.SetDefaultParams(), "");
  int32_t r = 0;
  const std::string first = f.Value(files[0], 0, 0, &r);
  EXPECT_GT(r, 0);
  ASSERT_EQ(f.SetDefaultParams(), "");
  for (size_t i = 1; i < 6; ++i) {
    f.Value(files[i], 0, 0, &r);
    EXPECT_GT(r, 0) << U8(files[i]);
  }
  EXPECT_EQ(f.Value(files[0], 0), first);
  f.Unload();
  const auto messages = LogMessages(f.Read(u"debug.log"));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Successfuly shutdown.");
}

}  // namespace
