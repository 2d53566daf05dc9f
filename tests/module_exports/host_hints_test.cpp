// ContentGetDetectString and ContentGetDefaultSortOrder through the module: the host learns from
// Formats which files to ask about, and which way each column sorts first.
#include <cstdlib>

#include "plugin_fixture.h"
#include "platform/filenames.h"
#include "support/test_env.h"

namespace corvina::testing {

namespace {

std::string Config(const std::string& options, const std::string& columns = "") {
  return "<?xml version='1.0'?><corvina><options>" + options + "<MediaInfoPath>" +
         XmlEscape(text::U8(MediaInfoLibrary())) + "</MediaInfoPath></options><sources>"
         "<source name='Format' field='Format'/></sources><columns>" + columns + "</columns></corvina>";
}

}  // namespace

TEST(ContentDetectString, FollowsFormatsAndIsWholeOrEmpty) {
  struct Case {
    const char* formats;  // nullptr: no Formats element (the default list)
    int32_t size;
    std::string text;  // what the buffer holds up to its zero ("\x7F" where nothing was written)
  } cases[] = {
      {"MKV,MP3", 2048, "EXT=\"MKV\" | EXT=\"MP3\""},
      {"MKV,MP3", 22, "EXT=\"MKV\" | EXT=\"MP3\""},  // exactly the text and its zero
      {"MKV,MP3", 21, ""},                          // one byte short: nothing rather than a cut test
      {"MKV,MP3", 1, ""},
      {"MKV,MP3", 0, "\x7F"},
      {"MKV,MP3", -3, "\x7F"},
      {"MKV,,MP3,", 100, "EXT=\"MKV\" | EXT=\"MP3\""},  // empty items match no file
      {"FLAC", 100, "EXT=\"FLAC\""},
      {"MKV,A\"B", 100, ""},    // a quote cannot be written: the host asks about every file
      {"MKV,\xC3\x84VI", 100, ""},  // neither can a letter outside ASCII
      {"", 100, ""},
  };
  for (const auto& c : cases) {
    PluginFolder f;
    f.Write(u"Corvina.xml", Config(c.formats ? std::string("<Formats>") + c.formats + "</Formats>" : ""));
    ASSERT_TRUE(f.Load());
    // Total Commander asks when the plugin is installed, before ContentSetDefaultParams.
    EXPECT_EQ(f.ContentDetectString(c.size), c.text) << c.formats << " " << c.size;
    EXPECT_EQ(f.SetDefaultParams(), "");
    EXPECT_EQ(f.ContentDetectString(c.size), c.text) << c.formats << " " << c.size << " after start-up";
  }
}

TEST(ContentDetectString, DefaultFormatsAndUnreadableConfiguration) {
  PluginFolder plain, broken;
  plain.Write(u"Corvina.xml", Config(""));
  broken.Write(u"Corvina.xml", "<corvina><options>");
  ASSERT_TRUE(plain.Load());
  std::string s = plain.ContentDetectString(2048);
  EXPECT_EQ(s.rfind("EXT=\"AVI\" | EXT=\"DIVX\" | ", 0), 0u) << s;
  EXPECT_NE(s.find(" | EXT=\"MKA\""), std::string::npos) << s;
  plain.Unload();
  // A configuration that cannot be read gives the default list, and the plugin still reports
  // the broken file at start-up.
  ASSERT_TRUE(broken.Load());
  EXPECT_EQ(broken.ContentDetectString(2048), s);
  EXPECT_NE(broken.SetDefaultParams(), "");
}

TEST(ContentDetectString, SampleConfigurationFitsTheHostsBuffer) {
  // Both hosts pass 2 KB; the sample's list must fit whole, or the host would ask about every file.
  PluginFolder f;
  auto sample = platform::ReadFileBytes(platform::FolderOf(BuiltModulePath()) + u"Corvina.Sample.xml");
  ASSERT_TRUE(sample);
  f.Write(u"Corvina.xml", *sample);
  ASSERT_TRUE(f.Load());
  std::string s = f.ContentDetectString(2048);
  EXPECT_NE(s.find("EXT=\"MKV\" | "), std::string::npos) << s;
  EXPECT_NE(s.find("EXT=\"DDS\""), std::string::npos) << s;
}

TEST(ContentSortOrder, NumbersAndDatesLargestFirst) {
  PluginFolder f;
  f.Write(u"Corvina.xml",
          Config("", "<column name='T'>Format</column><column name='N' coltype='ft_numeric_32'>Format</column>"
                     "<column name='L' coltype='ft_numeric_64'>Format</column>"
                     "<column name='D' coltype='ft_datetime'>Format</column>"));
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.DefaultSortOrder(1), 1);  // before start-up there are no fields
  ASSERT_EQ(f.SetDefaultParams(), "");
  const int32_t expected[] = {1, -1, -1, -1, 1, 1};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(f.DefaultSortOrder(i), expected[i]) << i;
  EXPECT_EQ(f.DefaultSortOrder(-1), 1);
}

// Double Commander's language reaches the content plugin's scripts: the language file's section
// of the language Double Commander shows is the one read.
TEST(HostLanguage, DoubleCommanderXmlThroughTheModule) {
  PluginFolder f;
  f.Write(u"doublecmd.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doublecmd DCVersion=\"1.0.10\">"
          "<Language><POFileName>doublecmd.de.po</POFileName></Language></doublecmd>\n");
  f.Write(u"Corvina.lng", "[ENG]\r\nhello=Hello\r\n[DEU]\r\nhello=Hallo\r\n");
  f.Write(u"Corvina.xml", Config("", "<column name='L' type='script'>Output := GetLang + ' ' + GetLang('hello');</column>"));
  auto saved = platform::GetEnvVar(u"COMMANDER_INI");
  testsupport::SetEnv("COMMANDER_INI", text::U8(f.Path(u"doublecmd.xml")).c_str());
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(f.SetDefaultParams(), "");
  testsupport::SetEnv("COMMANDER_INI", text::U8(saved.value_or(u"")).c_str());
  std::u16string media = f.Path(u"song.mp3");
  ASSERT_TRUE(platform::CopyFileNoOverwrite(FixturesDir() + u"song.mp3", media));
  EXPECT_EQ(f.Value(media, 0), "DEU Hallo");
}

}  // namespace corvina::testing
