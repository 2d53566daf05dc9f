// MediaInfoOptions through the module: each option reaches the library before the first file is
// opened, each is logged with the library's answer, and a bad one stops nothing.
#include "plugin_fixture.h"

#include <string>

namespace corvina::testing {

namespace {

std::string Config(const std::string& mediaInfoOptions) {
  return "<?xml version='1.0'?><corvina><options><DebugMode>1</DebugMode><Formats>MP3</Formats>"
         "<MediaInfoPath>" + XmlEscape(text::U8(MediaInfoLibrary())) + "</MediaInfoPath>" +
         mediaInfoOptions +
         "</options><sources><source name='D' field='Duration/String'/></sources>"
         "<columns><column name='D'>D</column></columns></corvina>";
}

}  // namespace

TEST(MediaInfoOptions, SetBeforeTheFirstFileAndLogged) {
  PluginFolder f;
  // Language=raw is an option whose effect a column shows: the library's texts without
  // translation ("1s 44ms" in place of "1 s 44 ms").
  f.Write(u"Corvina.xml",
          Config("<MediaInfoOptions><Option name='ParseSpeed'>0.3</Option>"
                 "<Option name='NoSuchOption'>1</Option><Option>orphan</Option>"
                 "<Option name='Cover_Data'>none</Option><Option name='Language'>raw</Option>"
                 "<Option name='File_TestContinuousFileNames'>0</Option></MediaInfoOptions>"));
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(f.SetDefaultParams(), "");
  std::u16string media = f.Path(u"song.mp3");
  ASSERT_TRUE(platform::CopyFileNoOverwrite(FixturesDir() + u"song.mp3", media));
  EXPECT_EQ(f.Value(media, 0), "1s 44ms");
  f.Unload();
  std::string log = f.Read(u"debug.log");
  // In the order written, each with the library's answer; the rejected name with the library's
  // own words, and the start-up went on.
  size_t at = 0;
  for (const char* line : {"MediaInfo option ParseSpeed=0.3: accepted\r\n",
                           "MediaInfo option NoSuchOption=1: Option not known\r\n",
                           "MediaInfo option without a name ignored (value \"orphan\")\r\n",
                           "MediaInfo option Cover_Data ignored: the lister sets it for its pictures\r\n",
                           "MediaInfo option Language=raw: accepted\r\n",
                           "MediaInfo option File_TestContinuousFileNames=0: accepted\r\n", "Initialized.\r\n"}) {
    size_t next = log.find(line, at);
    EXPECT_NE(next, std::string::npos) << line << "\n" << log;
    if (next != std::string::npos) at = next;
  }

  // The library keeps its options for the process; a later start passes its own again.
  PluginFolder g;
  g.Write(u"Corvina.xml", Config("<MediaInfoOptions><Option name='Language'></Option></MediaInfoOptions>"));
  ASSERT_TRUE(g.Load());
  ASSERT_EQ(g.SetDefaultParams(), "");
  std::u16string again = g.Path(u"song.mp3");
  ASSERT_TRUE(platform::CopyFileNoOverwrite(FixturesDir() + u"song.mp3", again));
  EXPECT_EQ(g.Value(again, 0), "1 s 44 ms");
}

}  // namespace corvina::testing
