// Options, value readers, whole-number text and path helpers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/names.h"
#include "config/numbers.h"
#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

using namespace corvina;
using namespace corvina::config;
using corvina::testsupport::SetEnv;
using text::U16;

namespace {

// Uses EXPECT because the fatal ASSERT macros need a function returning void. On malformed text
// the failure is recorded with the XML and the document is still returned, so the calling test
// goes on.
XmlDocument Doc(const std::string& xml) {
  XmlDocument d;
  EXPECT_TRUE(d.LoadText(xml)) << xml;
  return d;
}

}  // namespace

TEST(WholeNumber, Table) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},          {"1920", true, 1920},      {"  42", true, 42},        {"-17", true, -17},
      {"+5", true, 5},         {"$FF", true, 255},        {"xff", true, 255},        {"X10", true, 16},
      {"0x1F", true, 31},      {"0XaB", true, 171},       {"-$10", true, -16},       {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},                   {"2147483648", false, 0},  {"-2147483649", false, 0},
      {"$80000000", false, 0}, {"", false, 0},            {"   ", false, 0},         {"-", false, 0},
      {"$", false, 0},         {"1.5", false, 0},         {"1 920", false, 0},       {"12 ", false, 0},
      {"0x", false, 0},        {"abc", false, 0},         {"00012", true, 12},       {"\t7", true, 7},
  };
  for (const auto& c : cases) {
    auto v = ParseWholeNumber32(std::string_view(c.text));
    ASSERT_EQ(v.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
    auto w = ParseWholeNumber32(U16(c.text));
    EXPECT_EQ(v, w) << c.text;
  }
  EXPECT_EQ(ParseWholeNumber64(u"5000000000"), 5000000000LL);
  EXPECT_EQ(ParseWholeNumber64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(ParseWholeNumber64(u"9223372036854775808"));
  EXPECT_FALSE(ParseWholeNumber32(std::string_view("5000000000")));
}

// The default in each row is chosen to show who decides. For true, yes, y, false and no it is the
// opposite of the expected result, so the text must win. For 1, 0, empty text, a missing element
// and " true" with its leading blank, the default must come back.
TEST(XmlReaders, ChildBoolTable) {
  struct Case {
    const char* xml;
    bool def;
    bool expected;
  } cases[] = {
      {"<o><UseBase>true</UseBase></o>", false, true},  {"<o><usebase>Yes</usebase></o>", false, true},
      {"<o><USEBASE>y</USEBASE></o>", false, true},     {"<o><UseBase>TRUE</UseBase></o>", false, true},
      {"<o><UseBase>false</UseBase></o>", true, false}, {"<o><UseBase>No</UseBase></o>", true, false},
      {"<o><UseBase>1</UseBase></o>", false, false},    {"<o><UseBase>0</UseBase></o>", true, true},
      {"<o><UseBase></UseBase></o>", true, true},       {"<o/>", true, true},
      {"<o><UseBase> true</UseBase></o>", false, false},
  };
  for (const auto& c : cases) {
    auto d = Doc(c.xml);
    EXPECT_EQ(ReadChildBool(d.Root(), "UseBase", c.def), c.expected) << c.xml;
  }
}

TEST(XmlReaders, TextIntegerAttributes) {
  auto d = Doc("<r><A>x &amp; &#x44;</A><Empty></Empty><N> $10</N><Bad>1x</Bad>"
               "<e name='n' num='12' bad='z'/></r>");
  auto r = d.Root();
  // Both references are decoded: &#x44; is character 68, the letter D. The lookup by "a" also
  // finds the element A.
  EXPECT_EQ(ReadChildText(r, "a", "def"), "x & D");
  // An element that is present but empty gives empty text; the default is only for a missing one.
  EXPECT_EQ(ReadChildText(r, "empty", "def"), "");
  EXPECT_EQ(ReadChildText(r, "missing", "def"), "def");
  // The blank is skipped and $10 is hexadecimal, hence 16.
  EXPECT_EQ(ReadChildInteger(r, "N", 7), 16);
  EXPECT_EQ(ReadChildInteger(r, "Bad", 7), 7);
  EXPECT_EQ(ReadChildInteger(r, "Missing", 7), 7);
  auto e = ChildElement(r, "E");
  EXPECT_EQ(ReadAttrText(e, "name", "d"), "n");
  EXPECT_EQ(ReadAttrText(e, "none", "d"), "d");
  EXPECT_EQ(ReadAttrInteger(e, "num", 5), 12);
  // Unlike a child element, where bad text gives the default 7, an attribute that is present but
  // not a number gives 0. The default 5 is kept for an absent attribute.
  EXPECT_EQ(ReadAttrInteger(e, "bad", 5), 0);
  EXPECT_EQ(ReadAttrInteger(e, "none", 5), 5);
}

// Formula text counts only when it comes first in the element: in c a comment and in e an element
// stand before it, and both give empty text. CDATA allows a bare '<' in a script, and entities
// such as &lt; are decoded.
TEST(XmlReaders, FormulaText) {
  auto d = Doc("<r><a>Width x Height</a><b><![CDATA[if a < b then x]]></b><c><!--note-->Width</c>"
               "<d/><e><x/>text</e><f>&lt;tag&gt;</f></r>");
  auto r = d.Root();
  EXPECT_EQ(FormulaText(ChildElement(r, "a")), "Width x Height");
  EXPECT_EQ(FormulaText(ChildElement(r, "b")), "if a < b then x");
  EXPECT_EQ(FormulaText(ChildElement(r, "c")), "");
  EXPECT_EQ(FormulaText(ChildElement(r, "d")), "");
  EXPECT_EQ(FormulaText(ChildElement(r, "e")), "");
  EXPECT_EQ(FormulaText(ChildElement(r, "f")), "<tag>");
}

TEST(XmlDocument, RejectsMalformedAndMissing) {
  XmlDocument d;
  EXPECT_FALSE(d.LoadText("<a><b></a>"));
  EXPECT_FALSE(d.LoadFile(u"/nonexistent/dir/none.xml"));
  // The same object is used again after two failed loads, so a failure must not prevent a later
  // load. The root's own name does not matter.
  EXPECT_TRUE(d.LoadText("<AnyRoot><OPTIONS/></AnyRoot>"));
  EXPECT_TRUE(ChildElement(d.Root(), "options"));
}

TEST(Paths, ModulePathsAndExtensions) {
  // Both delimiters are understood on either platform; these checks are not conditional.
  auto p = ComputeModulePaths(u"D:\\Plugins\\Corvina.wdx");
  EXPECT_EQ(p.PluginPath, u"D:\\Plugins\\");
  EXPECT_EQ(p.ConfigFileName, u"D:\\Plugins\\Corvina.xml");
  EXPECT_EQ(p.ModuleLangFileName, u"D:\\Plugins\\Corvina.lng");
  EXPECT_EQ(p.SampleConfigFileName, u"D:\\Plugins\\Corvina.Sample.xml");
  // A module without an extension in a folder with a dot: cutting at the last dot of the whole
  // path would give /opt/dc.xml.
  auto q = ComputeModulePaths(u"/opt/dc.plugins/Corvina");
  EXPECT_EQ(q.PluginPath, u"/opt/dc.plugins/");
  EXPECT_EQ(q.ConfigFileName, u"/opt/dc.plugins/Corvina.xml");
  // The same trap for the helpers: the dot belongs to the folder a.b, so the file has no
  // extension.
  EXPECT_EQ(ExtensionOf(u"C:\\a.b\\movie"), u"");
  EXPECT_EQ(ExtensionOf(u"/x/movie.MKV"), u".MKV");
  EXPECT_EQ(StripExtension(u"/x.y/name"), u"/x.y/name");
}

TEST(Paths, ExpandEnvVarsTable) {
  SetEnv("CORVINA_T_DIR", "C:\\Data");
  SetEnv("CORVINA_T_EMPTY", nullptr);
  // Only a closed %NAME% with a known value is replaced; a lone %, an empty pair and an unclosed
  // name stay as written. The fifth row has two references in one text, and the b between them
  // must survive.
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"%CORVINA_T_DIR%\\x.db", u"C:\\Data\\x.db"},
      {u"%CORVINA_T_NOSUCH%\\x", u"%CORVINA_T_NOSUCH%\\x"},
      {u"50%", u"50%"},
      {u"%%", u"%%"},
      {u"a%CORVINA_T_DIR%b%CORVINA_T_DIR%", u"aC:\\DatabC:\\Data"},
      {u"%CORVINA_T_DIR", u"%CORVINA_T_DIR"},
      {u"%CORVINA_T_EMPTY%", u"%CORVINA_T_EMPTY%"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandEnvVars(c.in), c.out) << text::U8(c.in);
}

TEST(Paths, ExpandOptionPath) {
  // The module path follows the platform's form, so that PluginPath is absolute where the test
  // runs.
  ModulePaths p = ComputeModulePaths(std::u16string(u"") + (platform::kPathDelimiter == u'/' ? u"/plug/Corvina.wdx" : u"C:\\plug\\Corvina.wdx"));
  // ExpandOptionPath takes the folder from these process-wide paths, so they must be set first.
  SetPaths(p);
  EXPECT_EQ(ExpandOptionPath(u"base.db"), p.PluginPath + u"base.db");
  EXPECT_EQ(ExpandOptionPath(u"lib\\MediaInfo.dll"), p.PluginPath + u"lib\\MediaInfo.dll");
  // A single leading backslash does not make a path absolute; the folder is put before it
  // unchanged.
  EXPECT_EQ(ExpandOptionPath(u"\\single.db"), p.PluginPath + u"\\single.db");
#ifdef _WIN32
  EXPECT_EQ(ExpandOptionPath(u"C:\\data\\base.db"), u"C:\\data\\base.db");
  EXPECT_EQ(ExpandOptionPath(u"\\\\server\\share\\b.db"), u"\\\\server\\share\\b.db");
#else
  EXPECT_EQ(ExpandOptionPath(u"/var/b.db"), u"/var/b.db");
  // Outside Windows a drive letter means nothing, so the result is /plug/C:\data\base.db.
  EXPECT_EQ(ExpandOptionPath(u"C:\\data\\base.db"), p.PluginPath + u"C:\\data\\base.db");
#endif
  SetEnv("CORVINA_T_NOPE", nullptr);
  // An unknown variable stays in the text, which then starts with % and is treated as relative.
  EXPECT_EQ(ExpandOptionPath(u"%CORVINA_T_NOPE%\\MediaInfo\\MediaInfo.dll"),
            p.PluginPath + u"%CORVINA_T_NOPE%\\MediaInfo\\MediaInfo.dll");
}

TEST(Formats, MatchFormAndTest) {
  // Each comma becomes "|." and nothing else is touched: the blank after it and the letter case
  // stay, which decides some of the matches below.
  EXPECT_EQ(FormatsMatchForm(u"mkv, Avi"), u".mkv|. Avi|");
  EXPECT_EQ(FormatsMatchForm(u""), u".|");
  std::u16string def = FormatsMatchForm(kDefaultFormats);
  // The three entries take 5 + 6 + 6 = 17 characters.
  EXPECT_EQ(def.substr(0, 17), u".AVI|.DIVX|.MPEG|");
  // The list must be in upper case, while the case of the file's extension does not matter:
  // "avi,mkv" misses a.avi. "AVI, MKV" becomes ".AVI|. MKV|", where the blank keeps .MKV from
  // being found. The closing bar stops .MP from matching .MPEG, and a dot in a folder name is no
  // extension.
  struct Case {
    const char16_t* formats;
    const char16_t* file;
    bool match;
  } cases[] = {
      {kDefaultFormats, u"/m/movie.mkv", true},  {kDefaultFormats, u"/m/movie.MkV", true},
      {kDefaultFormats, u"/m/movie.txt", false}, {kDefaultFormats, u"/m/movie", false},
      {kDefaultFormats, u"/m.mkv/movie", false}, {kDefaultFormats, u"/m/a.mp", false},
      {kDefaultFormats, u"/m/a.M2TS", true},     {u"avi,mkv", u"/m/a.avi", false},
      {u"AVI, MKV", u"/m/a.MKV", false},         {u"AVI, MKV", u"/m/a.avi", true},
      {u"", u"/m/a.avi", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatsTest(FormatsMatchForm(c.formats), c.file), c.match)
        << text::U8(c.formats) << " / " << text::U8(c.file);
}

TEST(Options, ReadOnceDefaultsAndKeys) {
  SetPaths(ComputeModulePaths(platform::kPathDelimiter == u'/' ? u"/plug/Corvina.wdx" : u"C:\\plug\\Corvina.wdx"));
  // Options are read once per process, so whatever an earlier test read must be dropped first.
  ResetOptionsForTesting();
  auto d = Doc("<r><options><formats>MKV</formats><usebase>Yes</usebase><DebugMode>-1</DebugMode>"
               "<MissedField>?</MissedField><BasePath>cache\\b.db</BasePath><MemoryBase>t</MemoryBase>"
               "<DataAutoUpdate>1</DataAutoUpdate><MediaInfoPath>lib\\MI.dll</MediaInfoPath>"
               "<ScriptStepLimit>5000</ScriptStepLimit><ScriptTimeLimit>-3</ScriptTimeLimit>"
               "<ScriptStringLimit>many</ScriptStringLimit></options></r>");
  ReadOptions(ChildElement(d.Root(), "options"));
  const auto& o = Options();
  EXPECT_EQ(o.Formats, u".MKV|");
  EXPECT_TRUE(o.UseBase);
  // A negative number is kept as it is, unlike the script limits below.
  EXPECT_EQ(o.DebugMode, -1);
  EXPECT_EQ(o.MissedField, u"?");
  EXPECT_EQ(o.BasePath, Paths().PluginPath + u"cache\\b.db");
  EXPECT_TRUE(o.MemoryBase);
  // 1 is not a boolean word, so the default, false, remains.
  EXPECT_FALSE(o.DataAutoUpdate);
  EXPECT_EQ(o.MediaInfoPath, Paths().PluginPath + u"lib\\MI.dll");
  // This key is absent above; its default is expanded against the plugin folder too.
  EXPECT_EQ(o.SqlitePath, Paths().PluginPath + kDefaultSqlitePath);
  EXPECT_FALSE(DetailMode());
  // Script limits: a value below 1 or no number leaves the interpreter's default (0).
  EXPECT_EQ(o.ScriptStepLimit, 5000);
  EXPECT_EQ(o.ScriptTimeLimit, 0);
  EXPECT_EQ(o.ScriptStringLimit, 0);

  // A second read in the same process changes nothing.
  auto d2 = Doc("<r><options><DebugMode>1</DebugMode></options></r>");
  ReadOptions(ChildElement(d2.Root(), "options"));
  EXPECT_EQ(Options().DebugMode, -1);

  ResetOptionsForTesting();
  // A null node stands for a configuration without options and gives the defaults.
  ReadOptions(XmlNode());
  EXPECT_EQ(Options().Formats, FormatsMatchForm(kDefaultFormats));
  EXPECT_FALSE(Options().UseBase);
  EXPECT_EQ(Options().MissedField, u"<missed>");
  EXPECT_EQ(Options().BasePath, Paths().PluginPath + u"base.db");
  // Leaves no options behind for tests that run later in this process.
  ResetOptionsForTesting();
}

// ReadAheadThreads: empty, left out, unreadable or negative is automatic; 0 off; above the most
// the library could use is that most. ReadAheadLimit: a negative limit is the default.
TEST(Options, ReadAheadKeys) {
  struct Case {
    const char* xml;
    int32_t threads, limit;
  } cases[] = {
      {"", kReadAheadAutomatic, kDefaultReadAheadLimit},
      {"<ReadAheadThreads></ReadAheadThreads>", kReadAheadAutomatic, kDefaultReadAheadLimit},
      {"<ReadAheadThreads>0</ReadAheadThreads><ReadAheadLimit>0</ReadAheadLimit>", 0, 0},
      {"<ReadAheadThreads>3</ReadAheadThreads><ReadAheadLimit>50</ReadAheadLimit>", 3, 50},
      {"<ReadAheadThreads>64</ReadAheadThreads>", 64, kDefaultReadAheadLimit},
      {"<ReadAheadThreads>1000</ReadAheadThreads><ReadAheadLimit>-5</ReadAheadLimit>", 64, kDefaultReadAheadLimit},
      {"<ReadAheadThreads>-2</ReadAheadThreads><ReadAheadLimit>many</ReadAheadLimit>", kReadAheadAutomatic,
       kDefaultReadAheadLimit},
      {"<ReadAheadThreads>four</ReadAheadThreads>", kReadAheadAutomatic, kDefaultReadAheadLimit},
  };
  for (const auto& c : cases) {
    ResetOptionsForTesting();
    auto d = Doc(std::string("<r><options>") + c.xml + "</options></r>");
    ReadOptions(ChildElement(d.Root(), "options"));
    EXPECT_EQ(Options().ReadAheadThreads, c.threads) << c.xml;
    EXPECT_EQ(Options().ReadAheadLimit, c.limit) << c.xml;
  }
  ResetOptionsForTesting();
}

TEST(Names, IsValidConfigName) {
  for (const char* ok : {"A", "B_2", "3d", "_", "Width"}) EXPECT_TRUE(IsValidConfigName(ok)) << ok;
  // The literal is split before the e because a hexadecimal escape takes as many hex digits as
  // follow, and e is one.
  for (const char* bad : {"", "Bit Rate", "Gr\xC3\xB6\xC3\x9F" "e", "a-b", "a.b"}) EXPECT_FALSE(IsValidConfigName(bad)) << bad;
}
