// The lister's script functions as a view uses them: each case is a view script run on a fixture
// and the lines it leaves, compared as one text (see Describe).
#include <gtest/gtest.h>

#include "media/media_library.h"
#include "report_test_env.h"

using namespace corvina;
using namespace corvina::lister;
using namespace corvina::lister::testing;

namespace {

struct ScriptCase {
  const char* what;
  const char16_t* file;
  const char* script;
  const char* lines;
};

// Runs the script as the only view (chosen by DefaultViewMode) on a report of the file.
std::string RunView(PluginFolder& f, const char16_t* file, const std::string& script,
                    const std::string& extra = "") {
  f.WriteConfig(Config("<listeroptions><views><view name=\"V\"><![CDATA[" + script +
                       "]]></view></views><options><DefaultViewMode>V</DefaultViewMode><Language>ENG</Language>"
                       "</options>" + extra + "</listeroptions>"));
  TOpenResult r = f.Open(file);
  EXPECT_EQ(r.Status, osShown);
  EXPECT_FALSE(r.Message.has_value());
  return r.Report ? Describe(*r.Report) : "<not shown>";
}

// The "Script error" line of a failing call of a native function.
std::string InvalidParameters(const char* name) {
  return std::string("I:Script error=Invalid parameters, function ") + name;
}

}  // namespace

TEST(ViewFunctions, LinesAndTheirAlternation) {
  const ScriptCase cases[] = {
      {"header resets the alternation", u"movie.mkv",
       "LineAddHeader('General'); LineAddField('Format'); LineAddField('FileSize'); LineAddField('Duration');"
       "LineAddHeader('Audio'); LineAddField('Format', 'Audio', 1)",
       "H:General|I:Container=Matroska|i:File size=11581 byte|I:Length=1021 ms|H:Audio|I:Container=AAC"},
      {"sub-header only from exactly two arguments with level 2", u"movie.mkv",
       "LineAddHeader('Video', 2); LineAddHeader('Video', 1); LineAddHeader('Video', 2, 3); LineAddHeader('Video', '2')",
       "S:Video|H:Video|H:Video|S:Video"},
      {"text lines take a value only from exactly two arguments", u"movie.mkv",
       "LineAddText('Note'); LineAddText('A', 'B'); LineAddText('A', 'B', 'C'); LineAddText(12, 3.5)",
       "I:Note=|i:A=B|I:A=|i:12=3.5"},
      {"kinds by name in any case; the stream is whole-number text", u"movie.mkv",
       "LineAddText(Get('Width', 'Video'), Get('Width', 'VIDEO')); LineAddText(Get('Width', 'video', 'x'),"
       " Get('Language', 'Audio', '1')); LineAddText(Get('Language', 'Audio', 1), Get('Width', 'Picture'))",
       "I:320=320|i:320=de|I:de="},
      {"Param of Get is an index when it reads as a number", u"movie.mkv",
       "LineAddText(Get('3'), Get(' 3.9 ')); LineAddText(Get('StreamKind'), Get('-1')); LineAddText(GetID(3, 'General', 0), GetID('3', 'Video', '0'))",
       "I:General=General|i:General=|I:StreamKind=StreamKind"},
      {"names and units, with their translations (parameter names keep their case)", u"movie.mkv",
       "LineAddText(GetName('Duration'), GetUnit('Width', 'Video')); LineAddText(GetName('FileSize'), GetUnit('FileSize'));"
       "LineAddField('Width', 'Video'); LineAddField('Format'); LineAddText(Get('width', 'Video'), GetName('3'))",
       "I:Length=px|i:File size=byte|I:Width=320 px|i:Container=Matroska|I:=Kind of stream"},
      {"counts of streams and of a stream's parameters", u"movie.mkv",
       "LineAddText(GetCount('Audio'), GetCount('Video')); LineAddText(GetCount('Text'), GetCount('Nothing'));"
       "if GetCount('Audio', 1) > 100 then LineAddText('many')",
       "I:2=1|i:0=0|I:many="},
      {"MediaInfoOption answers the library's option", u"movie.mkv",
       "LineAddText(StrLeft(MediaInfoOption('Info_Version'), 16), MediaInfoOption('Info_No_Such', 'x'))",
       "I:MediaInfoLib - v=Option not known"},

      {"DisplayOption: unknown keys and short font calls change nothing and succeed", u"movie.mkv",
       "DisplayOption('NoSuchKey', '1'); DisplayOption('HeaderFont', 'Arial', 20); LineAddText('ok')", "I:ok="},
      {"a value the library lacks still gives its line", u"movie.mkv", "LineAddField('NoSuchParameter')", "I:="},
      {"lines before an error stay, then the error line", u"movie.mkv",
       "LineAddHeader('General'); Nope(1); LineAddText('never')", "H:General|I:Script error=Unknown function: NOPE (NOPE ( 1 )  )"},
  };
  PluginFolder f;
  // A unit is a value word: [ENG.Values] translates it, the names' pixel never does.
  f.Write(u"Corvina.lng", "[ENG]\r\nDuration=Length\r\npixel=name of a unit\r\nFormat=Container\r\n"
                          "[ENG.Values]\r\npixel=px\r\n");
  for (const auto& c : cases) EXPECT_EQ(RunView(f, c.file, c.script), c.lines) << c.what;
}

TEST(ViewFunctions, ArgumentRulesThatFailTheCall) {
  struct Case {
    const char* script;
    const char* function;
  } cases[] = {
      {"LineAddText()", "LINEADDTEXT"},       {"LineAddField()", "LINEADDFIELD"},
      {"LineAddHeader()", "LINEADDHEADER"},   {"LineAddHeader('A', 'x')", "LINEADDHEADER"},
      {"Get()", "GET"},                       {"Get('Width', 1)", "GET"},
      {"LineAddField('Width', 1)", "LINEADDFIELD"},
      {"GetID(1, 'General')", "GETID"},       {"GetID('x', 'General', 0)", "GETID"},
      {"GetName()", "GETNAME"},               {"GetUnit()", "GETUNIT"},
      {"GetCount()", "GETCOUNT"},             {"GetCount(2)", "GETCOUNT"},
      {"DisplayOption('LineHeight')", "DISPLAYOPTION"},
      {"DisplayOption('LineHeight', 'abc')", "DISPLAYOPTION"},
      {"MediaInfoOption()", "MEDIAINFOOPTION"}, {"FixCodepage()", "FIXCODEPAGE"},
  };
  PluginFolder f;
  for (const auto& c : cases) {
    std::string lines = RunView(f, u"movie.mkv", std::string("LineAddText('before'); ") + c.script + ";");
    EXPECT_EQ(lines.rfind("I:before=|" + InvalidParameters(c.function), 0), 0u) << c.script << " gave " << lines;
  }
  // LineAddCover needs no argument, and a file without a picture gives no line.
  EXPECT_EQ(RunView(f, u"movie.mkv", "LineAddCover; LineAddCover(); LineAddText('after')"), "I:after=");
}

TEST(ViewFunctions, CoverLinesFollowTheRowAndTheirArguments) {
  const ScriptCase cases[] = {
      {"JPEG cover with the defaults", u"song.mp3", "LineAddCover('Cover')", "C:Cover@300,3:249x249"},
      {"a cover line leaves the alternation alone", u"song.mp3",
       "LineAddText('a'); LineAddCover('Front'); LineAddText('b')", "I:a=|C:Front@300,3:249x249|i:b="},
      {"PNG cover at the row's top", u"clip.mp4", "LineAddCover('Cover', 10, 0)", "C:Cover@10,0:255x255"},
      {"offsets that are no numbers take the defaults", u"clip.mp4", "LineAddCover('', 'a', 'b')", "C:@300,3:249x249"},
      {"a lower row", u"clip.mp4", "DisplayOption('CoverHeight', 100); LineAddCover('c', 0, 10)", "C:c@0,10:80x80"},
      {"no room left in the row", u"clip.mp4", "LineAddCover('c', 0, 128); LineAddText('x')", "I:x="},
  };
  if (TestDecoder() == nullptr) GTEST_SKIP() << "no picture decoder in this build";
  PluginFolder f;
  for (const auto& c : cases) EXPECT_EQ(RunView(f, c.file, c.script), c.lines) << c.what;
  // The report holds the decoded picture at its own size and the row's copy.
  f.WriteConfig(Config("<listeroptions><views><view name=\"V\">LineAddCover('c')</view></views>"
                       "<options><DefaultViewMode>V</DefaultViewMode></options></listeroptions>"));
  TOpenResult r = f.Open(u"song.mp3");
  ASSERT_EQ(r.Report->Lines().size(), 1u);
  const TListImageData* c = AsCover(r.Report->Lines()[0].get());
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->Cover && c->FullCover);
  EXPECT_EQ(c->FullWidth, 64);
  EXPECT_EQ(c->FullHeight, 64);
  EXPECT_EQ(c->Cover->Width(), 249);
  EXPECT_EQ(c->FullCover->Width(), 64);
}

// FixCodepage registers names for the LineAddField calls after it; a parameter matches when its
// name and a bar occur anywhere in what was registered. The repair itself needs a Cyrillic ANSI
// code page (this test runs once more with one; see CMakeLists.txt).
TEST(ViewFunctionsCp1251, FixCodepageRepairsTheFieldsNamedBefore) {
  if (platform::AnsiToUtf16("\xCF") != u"\u041F") GTEST_SKIP() << "ANSI code page is not Windows-1251 here";
  PluginFolder f;
  EXPECT_EQ(RunView(f, u"cyrillic.mp3",
                    "LineAddField('Title'); FixCodepage('Album', 'SubTitle'); LineAddField('Title');"
                    "LineAddText('raw', Get('Title'))"),
            "I:Title=\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2 \xC3\xAC\xC3\xA8\xC3\xB0|"
            "i:Title=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80|"
            "I:raw=\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2 \xC3\xAC\xC3\xA8\xC3\xB0");
  // Registered in another script run, the name has no effect.
  EXPECT_EQ(RunView(f, u"cyrillic.mp3", "LineAddField('Title')"),
            "I:Title=\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2 \xC3\xAC\xC3\xA8\xC3\xB0");
}

// The library keeps its options for the whole process, the content plugin's instances included: a
// view that asks to switch the pictures off, change the language, the text report or what is read
// changes nothing for the files opened after it; queries still answer.
TEST(ViewFunctions, MediaInfoOptionLeavesTheProcesssSettingsAlone) {
  PluginFolder f;
  media::TMediaLibrary before(MediaInfoPath());
  ASSERT_TRUE(before.LoadFile(Fixture(u"movie.mkv")));
  const std::u16string duration = before.GetValue(u"Duration/String", media::Stream_General, 0);
  const std::u16string inform = before.Inform();
  const std::u16string parseSpeed = before.Option(u"ParseSpeed_Get", u"");
  ASSERT_FALSE(duration.empty());
  ASSERT_FALSE(parseSpeed.empty());
  EXPECT_EQ(RunView(f, u"movie.mkv",
                    "LineAddText('x', MediaInfoOption('cover_data', '') + MediaInfoOption('Language', 'raw') + "
                    "MediaInfoOption('Inform', 'General;%Duration%') + MediaInfoOption('ReadByHuman', '0') + "
                    "MediaInfoOption('ParseSpeed', '0')); LineAddText(MediaInfoOption('ParseSpeed_Get'))"),
            "I:x=|i:" + text::U8(parseSpeed) + "=");
  media::TMediaLibrary other(MediaInfoPath());
  ASSERT_TRUE(other.LoadFile(Fixture(u"song.mp3")));
  EXPECT_EQ(other.GetValue(u"Cover_Data", media::Stream_General, 0).substr(0, 4), u"/9j/");
  ASSERT_TRUE(other.LoadFile(Fixture(u"movie.mkv")));
  EXPECT_EQ(other.GetValue(u"Duration/String", media::Stream_General, 0), duration);
  EXPECT_EQ(other.Inform(), inform);
}
