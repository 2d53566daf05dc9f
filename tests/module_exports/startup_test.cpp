// Module start-up through the real exports: sample configuration, configuration errors, options
// and the debug log as a host sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "plugin_fixture.h"
#include "support/test_env.h"

using namespace corvina;
using corvina::testing::LogMessages;
using corvina::testing::PluginFolder;

namespace {

// Checks what a host sees while the module starts: which configuration file is used, which message
// a bad one brings, what the log holds and how a plugin without fields answers. The tests each
// prepare a fresh PluginFolder before Load, because the module meets its files there, and then
// call SetDefaultParams, whose returned text is empty or the error below. Library paths that lead
// nowhere keep most cases independent of a real MediaInfo.
const char* kConfigError = "Error in configuration file! Please check it's structure.";

// Has no sources or columns, so a module started with it offers no fields.
std::string Config(const std::string& options, const std::string& root = "corvina") {
  return "<?xml version=\"1.0\"?><" + root + "><options>" + options + "</options></" + root + ">";
}

}  // namespace

TEST(Startup, SampleIsCopiedWhenConfigurationMissing) {
  PluginFolder f;
  f.Write(u"Corvina.Sample.xml", Config("<DebugMode>0</DebugMode>"));
  ASSERT_TRUE(f.Load());
  // Checked before SetDefaultParams: the copy must be there once Load returns.
  ASSERT_TRUE(f.Exists(u"Corvina.xml"));
  EXPECT_EQ(f.Read(u"Corvina.xml"), f.Read(u"Corvina.Sample.xml"));
  EXPECT_EQ(f.SetDefaultParams(), "");
}

TEST(Startup, ExistingConfigurationIsNeverOverwritten) {
  PluginFolder f;
  f.Write(u"Corvina.Sample.xml", Config("<DebugMode>0</DebugMode>"));
  // Differs from the sample, so a copy made over it would show.
  f.Write(u"Corvina.xml", "<mine/>");
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.Read(u"Corvina.xml"), "<mine/>");
}

TEST(Startup, MissingOrMalformedConfigurationShowsMessageAndNoFields) {
  // No file, mismatched tags and an empty file must all end the same way. The cast gives the list
  // one element type, which a bare nullptr beside string literals would prevent.
  for (const char* content : {static_cast<const char*>(nullptr), "<corvina><options></corvina>", ""}) {
    PluginFolder f;
    if (content) f.Write(u"Corvina.xml", content);
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.SetDefaultParams(), kConfigError) << (content ? content : "(no file)");
    // Filled beforehand to show that a refused index leaves the name buffer alone.
    char name[64] = "untouched", units[64] = "untouched";
    EXPECT_EQ(f.GetSupportedField(0, name, units, 64), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_FALSE(f.Exists(u"debug.log"));
    // Every call of ContentSetDefaultParams reports it again.
    EXPECT_EQ(f.SetDefaultParams(), kConfigError);
  }
}

// The message follows the host's language where the plugin folder's language file translates it;
// English, and a language without the line, read the text as it has always been.
TEST(Startup, ConfigurationMessageInTheHostsLanguage) {
  const std::string saved = std::getenv("COMMANDER_INI") ? std::getenv("COMMANDER_INI") : "";
  const bool had = std::getenv("COMMANDER_INI") != nullptr;
  for (const auto& [language, message] :
       {std::pair{"WCMD_DEU.LNG", "Fehler in der Konfigurationsdatei!"}, std::pair{"WCMD_ENG.LNG", kConfigError},
        std::pair{"WCMD_SWE.LNG", kConfigError}}) {
    PluginFolder f;
    f.Write(u"wincmd.ini", std::string("[Configuration]\r\nLanguageIni=") + language + "\r\n");
    f.Write(u"Corvina.lng", "[DEU]\r\nError in configuration file=Fehler in der Konfigurationsdatei!\r\n"
                            "[ENG]\r\nCopy data=Copy values\r\n");
    f.Write(u"Corvina.xml", "<corvina><options>");
    testsupport::SetEnv("COMMANDER_INI", text::U8(f.Path(u"wincmd.ini")).c_str());
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.SetDefaultParams(), message) << language;
  }
  testsupport::SetEnv("COMMANDER_INI", had ? saved.c_str() : nullptr);
}

TEST(Startup, DebugModeDecidesTheLogLines) {
  struct Case {
    const char* mode;
    bool logExists;
    std::vector<std::string> messages;
  } cases[] = {
      {"0", false, {}},
      {"-1", true, {"Initializing...", "Successfuly shutdown."}},
      {"1", true, {"Initializing...", "Can't find MediaInfo.dll", "Successfuly shutdown."}},
  };
  for (const auto& c : cases) {
    PluginFolder f;
    // Any root name, children in any letter case.
    f.Write(u"Corvina.xml", "<Whatever><OPTIONS><debugmode>" + std::string(c.mode) +
                                "</debugmode><MEDIAINFOPATH>lib\\nowhere.dll</MEDIAINFOPATH></OPTIONS></Whatever>");
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.SetDefaultParams(), "");
    f.Unload();
    ASSERT_EQ(f.Exists(u"debug.log"), c.logExists) << c.mode;
    if (c.logExists) {
      EXPECT_EQ(LogMessages(f.Read(u"debug.log")), c.messages) << c.mode;
    }
  }
}

TEST(Startup, ExistingLogIsEmptied) {
  PluginFolder f;
  f.Write(u"debug.log", "an old line\r\nanother\r\n");
  f.Write(u"Corvina.xml", Config("<DebugMode>1</DebugMode><MediaInfoPath>nowhere.dll</MediaInfoPath>"));
  ASSERT_TRUE(f.Load());
  f.SetDefaultParams();
  // Read with the module still loaded: the lines must reach the file as they are logged, not at
  // the unload.
  auto messages = LogMessages(f.Read(u"debug.log"));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "Initializing...");
  EXPECT_EQ(f.Read(u"debug.log").find("an old line"), std::string::npos);
}

TEST(Startup, LogDeletedWhileRunningRaisesNothing) {
  PluginFolder f;
  f.Write(u"Corvina.xml", Config("<DebugMode>1</DebugMode><MediaInfoPath>nowhere.dll</MediaInfoPath>"));
  ASSERT_TRUE(f.Load());
  f.SetDefaultParams();
  // The deletion itself must succeed while the module is loaded.
  ASSERT_TRUE(platform::DeleteFileAt(f.Path(u"debug.log")));
  // A second start-up logs again, and the unload logs its last line: both must fail quietly.
  EXPECT_EQ(f.SetDefaultParams(), "");
  f.Unload();
  // Neither the second start-up nor the unload may create the file again.
  EXPECT_FALSE(f.Exists(u"debug.log"));
}

// Host threads starting the plugin at once: one log is created, no thread writes through a log
// another one freed (ThreadSanitizer and AddressSanitizer see that), and every line of every start
// is in the one file, none emptied away by a second creation.
TEST(Startup, ThreadsStartingAtOnceShareOneLog) {
  constexpr int kThreads = 6, kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    PluginFolder f;  // a fresh copy of the module: no log yet
    // No MediaInfo: each start logs and stops, and only the log is shared between the threads.
    f.Write(u"Corvina.xml", Config("<DebugMode>1</DebugMode><MediaInfoPath>lib\\nowhere.dll</MediaInfoPath>"));
    ASSERT_TRUE(f.Load());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        f.CallSetDefaultParams();
      });
    for (auto& th : threads) th.join();
    f.Unload();
    auto messages = LogMessages(f.Read(u"debug.log"));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Initializing..."), kThreads) << "round " << round;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Can't find MediaInfo.dll"), kThreads) << "round " << round;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Successfuly shutdown.");
  }
}

TEST(Startup, NoFieldsAnswersAsAnEmptyPlugin) {
  PluginFolder f;
  f.Write(u"Corvina.xml", Config("<MediaInfoPath>nowhere.dll</MediaInfoPath>"));
  ASSERT_TRUE(f.Load());
  f.SetDefaultParams();
  char name[16], units[16];
  EXPECT_EQ(f.GetSupportedField(0, name, units, 16), 0);
  EXPECT_EQ(f.GetSupportedField(-1, name, units, 16), 0);
  uint64_t value = 0;
  // x.mkv does not exist, yet the answer concerns the field: an unknown field is refused before
  // the file matters, with flags 0 and 1 and through both entries.
  EXPECT_EQ(f.GetValueW(u"x.mkv", 0, 0, &value, 8, 0), -1);
  EXPECT_EQ(f.GetValueW(u"x.mkv", 0, 0, &value, 8, 1), -1);
  EXPECT_EQ(f.GetValueA("x.mkv", 0, 0, &value, 8, 0), -1);
}

TEST(Startup, EveryCallRunsTheSequenceAgain) {
  PluginFolder f;
  f.Write(u"Corvina.xml", "<c><options><MediaInfoPath>" + corvina::testing::XmlEscape(text::U8(corvina::testing::MediaInfoLibrary())) +
                              "</MediaInfoPath></options><sources><source name='F' field='Format'/></sources>"
                              "<columns><column name='F'>F</column></columns></c>");
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.SetDefaultParams(), "");
  // Shows that the first call did produce a field, so the empty list below comes from the second
  // call.
  EXPECT_EQ(f.Fields().size(), 1u);
  // The file broke in between: the next call reports it and the host gets no fields.
  f.Write(u"Corvina.xml", "<c><columns>");
  EXPECT_EQ(f.SetDefaultParams(), kConfigError);
  EXPECT_TRUE(f.Fields().empty());
}
