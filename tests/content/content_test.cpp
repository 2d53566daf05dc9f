// Sources, columns, formula evaluation and value conversion, below the exports.
#include <gtest/gtest.h>

#include <cstring>

#include "config/options.h"
#include "config/paths.h"
#include "content/columns.h"
#include "hostapi/contplug.h"
#include "content/evaluate.h"
#include "content/fields.h"
#include "log/threaded_log.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;
using namespace corvina::content;
using namespace corvina::hostapi;
using text::U16;

namespace {

// Options with DebugMode 1 and a log in a temporary folder; the log's messages without prefixes.
class ContentTest : public ::testing::Test {
 protected:
  // The paths are set before the options are read, because option paths are expanded against them.
  // The log comes last, with its file inside the temporary folder, so that removing the folder
  // also removes the log.
  void SetUp() override {
    dir_ = platform::CreateTempDirectory(u"corvina-content-").value();
    config::SetPaths(config::ComputeModulePaths(dir_ + platform::kPathDelimiter + u"Corvina.wdx"));
    config::ResetOptionsForTesting();
    config::XmlDocument d;
    ASSERT_TRUE(d.LoadText("<r><options><DebugMode>1</DebugMode></options></r>"));
    config::ReadOptions(config::ChildElement(d.Root(), "options"));
    logFile_ = dir_ + platform::kPathDelimiter + u"debug.log";
    log::SetLogObject(std::make_unique<log::TThreadedLog>(logFile_, 0));
  }
  void TearDown() override {
    // The log is detached before its folder is deleted, so that nothing writes there any more.
    log::SetLogObject(nullptr);
    config::ResetOptionsForTesting();
    platform::RemoveTree(dir_);
  }
  // A file that does not exist reads as empty text, so comparing with "" also holds when nothing
  // was ever logged.
  std::string LogText() { return platform::ReadFileBytes(logFile_).value_or(""); }
  // The node is a handle into doc_, a member so that the node stays usable after the return. A
  // second Load in the same test replaces the content, so nodes from the first must not be used
  // after it.
  config::XmlNode Load(const std::string& xml) {
    EXPECT_TRUE(doc_.LoadText(xml)) << xml;
    return doc_.Root();
  }

  std::u16string dir_, logFile_;
  config::XmlDocument doc_;
};

}  // namespace

TEST_F(ContentTest, SourcesAttributesTable) {
  TFieldHost h;
  EXPECT_TRUE(ReadSources(Load("<sources>"
                               "<source name='A' field='Format'/>"
                               "<SOURCE name='B_2' field='Width' context='video' stream='2'/>"
                               "<source name='3d' field='X' context='Audio' stream='*' process='FIX_CP'/>"
                               "<source name='x1' field='X' context='Nope' stream='x'/>"
                               "<source field='nameless'/><source name='fieldless'/><other name='o' field='f'/>"
                               "</sources>"),
                          h));
  // Four of the seven children count. An entry without a name or field and an element of another
  // name are passed over without stopping the read or logging.
  ASSERT_EQ(h.SourceCount(), 4);
  struct Expect {
    const char* name;
    uint8_t context;
    int32_t stream;
    TPostProcessType process;
  } expected[] = {{"A", 0, 0, 0}, {"B_2", 1, 2, 0}, {"3d", 2, -1, ptFixCodepage}, {"x1", 255, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h.GetSource(i)->FSourceName, expected[i].name);
    EXPECT_EQ(h.GetSource(i)->FContext, expected[i].context) << i;
    EXPECT_EQ(h.GetSource(i)->FStreamID, expected[i].stream) << i;
    EXPECT_EQ(h.GetSource(i)->FPostProcess, expected[i].process) << i;
  }
  EXPECT_EQ(LogText(), "");
}

// The bad entry stands between two good ones. Reading must stop there with false, keep Ok, which
// was added before, and not reach Later. The reserved names are refused in other letter cases too,
// as size and MODIFIED show.
TEST_F(ContentTest, SourcesStopAtInvalidOrReservedName) {
  struct Case {
    const char* bad;
    const char* message;
  } cases[] = {
      {"Bit Rate", "Wrong symbol in the source name \"Bit Rate\".\r\rOnly latin letters, digits and underscore are allowed.\r\n"},
      {"", "Wrong symbol in the source name \"\".\r\rOnly latin letters, digits and underscore are allowed.\r\n"},
      {"Gr\xC3\xB6\xC3\x9F" "e", "Wrong symbol in the source name \"Gr\xC3\xB6\xC3\x9F" "e\".\r\rOnly latin letters, digits and underscore are allowed.\r\n"},
      {"size", "\"ID\", \"FileName\", \"Size\" and \"Modified\" names are reserved and not allowed to be source names.\r\n"},
      {"MODIFIED", "\"ID\", \"FileName\", \"Size\" and \"Modified\" names are reserved and not allowed to be source names.\r\n"},
  };
  for (const auto& c : cases) {
    // Empties the log so that the exact comparison below sees only this case's message.
    platform::WriteFileBytes(logFile_, "");
    TFieldHost h;
    EXPECT_FALSE(ReadSources(Load("<sources><source name='Ok' field='F'/><source name='" + std::string(c.bad) +
                                  "' field='F'/><source name='Later' field='F'/></sources>"),
                             h));
    ASSERT_EQ(h.SourceCount(), 1) << c.bad;
    EXPECT_EQ(h.GetSource(0)->FSourceName, "Ok");
    std::string expected = c.message;
    // The log writes in the ANSI code page; on a UTF-8 system that is the text as is.
    EXPECT_EQ(platform::AnsiToUtf16(LogText()), U16(expected)) << c.bad;
  }
  TFieldHost h;
  // A missing node fails like a bad name does, and is logged as well.
  EXPECT_FALSE(ReadSources(config::XmlNode(), h));
  EXPECT_NE(LogText().find("ERROR: Missed \"sources\" node in the XML file."), std::string::npos);
}

TEST_F(ContentTest, ColumnsKindsTypesAndUnits) {
  TFieldHost h;
  h.AddSource("Width", "Width");
  script::TPasCalc calc;
  // The last argument answers whether a replacement list exists; here only codecs does, so column
  // L can be built and column M cannot.
  ReadColumns(Load("<columns>"
                   "<column name='W' coltype='ft_numeric_32'>Width</column>"
                   "<separator/>"
                   "<column name='T' type='TEMPLATE'>Width x Height</column>"
                   "<column coltype='ft_string'>no name</column>"
                   "<column name='S' type='SCRIPT' coltype='Ft_Numeric_32'>Output := 1;</column>"
                   "<column name='L' type='list' list='codecs'>Format</column>"
                   "<column name='M' type='list' list='missing'>Format</column>"
                   "<column name='U' type='template' coltype='ft_numeric_64'>ignored<unit name='ms'>Width</unit>"
                   "<unit type='script'><![CDATA[Output := 'a<b';]]></unit></column>"
                   "<column name='C' coltype='ft_datetime'><!--c-->Width</column>"
                   "</columns>"),
              h, calc, [](const std::string& n) { return n == "codecs"; });
  // Nine children give eight fields: the separator counts as one, and the column without a name is
  // dropped with the message checked at the end.
  ASSERT_EQ(h.FieldCount(), 8);
  struct Expect {
    const char* name;
    int32_t type;
    TFormulaType kind;
    const char* formula;
  } expected[] = {
      {"W", ft_numeric_32, ftSingle, "Width"},
      {"-", ft_string, ftSingle, ""},
      {"T", ft_string, ftTemplate, "Width x Height"},
      {"S", ft_string, ftScript, "Output := 1;"},
      {"L", ft_string, ftScript, "Output:=GetListValue('codecs', Format, Format);"},
      {"M", ft_string, ftError, "Format"},
      {"U", ft_numeric_64, ftUnits, ""},
      {"C", ft_datetime, ftSingle, ""},
  };
  for (int i = 0; i < 8; ++i) {
    const TField* f = h.GetField(i);
    EXPECT_EQ(f->FUFName, expected[i].name);
    EXPECT_EQ(f->FFieldType, expected[i].type) << f->FUFName;
    EXPECT_EQ(f->FFormulaType, expected[i].kind) << f->FUFName;
    EXPECT_EQ(f->FFormula, expected[i].formula) << f->FUFName;
    // Compiled code must be there for scripts, including the one generated for L, and for no other
    // kind.
    EXPECT_EQ(f->FCompiled.empty(), f->FFormulaType != ftScript) << f->FUFName;
  }
  // U has index 6 because the separator takes index 1 and the nameless column takes none.
  const TField* u = h.GetField(6);
  ASSERT_EQ(u->UnitCount(), 2);
  EXPECT_EQ(u->GetFieldUnit(0)->FUFName, "ms");
  EXPECT_EQ(u->GetFieldUnit(0)->FFormulaType, ftSingle);
  // A unit without a name is kept with an empty one, whereas such a column is skipped.
  EXPECT_EQ(u->GetFieldUnit(1)->FUFName, "");
  EXPECT_EQ(u->GetFieldUnit(1)->FFormulaType, ftScript);
  EXPECT_EQ(u->GetFieldUnit(1)->FFormula, "Output := 'a<b';");
  std::string logText = LogText();
  EXPECT_NE(logText.find("Missed 'name' attribute in column definition. Column skipped.\r\n"), std::string::npos);
  EXPECT_NE(logText.find("Error, list with that name is not exists: M\r\n"), std::string::npos);
}

TEST_F(ContentTest, EvaluateSingleTemplateScriptError) {
  TFieldHost h;
  // The order of adding matters: Bit must come before BitRate for the template check further down,
  // and the report of a failed script lists the values in this order.
  h.AddSource("Bit", "x")->FValue = u"7";
  h.AddSource("BitRate", "y")->FValue = u"128";
  h.AddSource("Width", "w")->FValue = u"1920";
  h.AddSource("Height", "h")->FValue = u"1080";
  script::TPasCalc calc;
  // Scripts read the sources as variables of the interpreter, so each value is copied there under
  // its source's name.
  for (const auto& s : h.FSources) calc.SetValue(s->Name16, script::TValue::String(s->FValue));
  // Builds a formula by hand, without the column reader. The UTF-16 text must be set before Parse,
  // which reads it, and only scripts are compiled.
  auto eval = [&](TFormulaType kind, const char* formula) {
    TUFData u("u");
    u.FFormulaType = kind;
    u.FFormula = formula;
    u.Formula16 = U16(formula);
    if (kind == ftScript) u.Compiled16 = calc.Parse(u.Formula16);
    return text::U8(EvaluateFormula(u, h, calc, u"/m/file.mkv"));
  };
  // A single source is found without regard to case, unlike a name in a template; an unknown or
  // empty name gives empty text.
  EXPECT_EQ(eval(ftSingle, "width"), "1920");
  EXPECT_EQ(eval(ftSingle, "Nope"), "");
  EXPECT_EQ(eval(ftSingle, ""), "");
  EXPECT_EQ(eval(ftTemplate, "Width x Height"), "1920 x 1080");
  EXPECT_EQ(eval(ftTemplate, "BitRate"), "7Rate");  // Bit comes first and matches inside BitRate
  EXPECT_EQ(eval(ftTemplate, "width"), "width");    // templates are case-sensitive
  EXPECT_EQ(eval(ftScript, "Output := Width + 'x' + Height;"), "1920x1080");
  // The script before set Output to 1920x1080 on the same interpreter; the empty result shows that
  // this value does not carry over.
  EXPECT_EQ(eval(ftScript, "X := 1;"), "");
  EXPECT_EQ(eval(ftScript, "Output := 6 * 7;"), "42");
  EXPECT_EQ(eval(ftError, "whatever"), "Error");
  // Nothing above may log, not even the unknown source or the error formula; the report checked
  // next therefore starts at position 0.
  EXPECT_EQ(LogText(), "");
  // A syntax error does not escape to the caller: evaluation logs it with the file name and
  // returns empty text.
  EXPECT_EQ(eval(ftScript, "Output := ;"), "");
  std::string report = LogText();
  EXPECT_EQ(report.find("Error executing script for file: /m/file.mkv\r\nError: "), 0u) << report;
  EXPECT_NE(report.find("\r\nLine: {"), std::string::npos);
  // The text runs to the blank line after Height, so it also proves that only the sources are
  // listed, without X from the earlier script.
  EXPECT_NE(report.find("}\r\nInput values:\r\nBit = \"7\"\r\nBitRate = \"128\"\r\nWidth = \"1920\"\r\nHeight = \"1080\"\r\n\r\n"),
            std::string::npos)
      << report;
}

// UTC may stand before or after, and the time, its seconds and the fraction may be missing, but
// not the month and day. Digits after the point are taken as a plain number, so .5 gives 5
// milliseconds and not 500. The date must exist: 29 February passes in 2012 and fails in 2011. A T
// between date and time, or text left over, is refused.
TEST(MediaDateTime, ParseTable) {
  struct Case {
    const char16_t* text;
    bool ok;
    MediaDateTime d;
  } cases[] = {
      {u"UTC 2011-05-13 14:17:25", true, {2011, 5, 13, 14, 17, 25, 0}},
      {u"2011-05-13", true, {2011, 5, 13, 0, 0, 0, 0}},
      {u"2019-05-06 07:08:09 UTC", true, {2019, 5, 6, 7, 8, 9, 0}},
      {u"2011-05-13 14:17", true, {2011, 5, 13, 14, 17, 0, 0}},
      {u"2011-05-13 14:17:25.5", true, {2011, 5, 13, 14, 17, 25, 5}},
      {u"2012-02-29", true, {2012, 2, 29, 0, 0, 0, 0}},
      {u"2011", false, {}},
      {u"", false, {}},
      {u"2011/05/13", false, {}},
      {u"2011-13-01", false, {}},
      {u"2011-02-29", false, {}},
      {u"2011-05-13T14:17:25", false, {}},
      {u"2011-05-13 25:00", false, {}},
      {u"2011-05-13 14:17:25 extra", false, {}},
  };
  for (const auto& c : cases) {
    auto d = ParseMediaDateTime(c.text);
    ASSERT_EQ(d.has_value(), c.ok) << text::U8(c.text);
    // A refused text has no value to compare, so d must not be dereferenced.
    if (!c.ok) continue;
    EXPECT_EQ(d->year, c.d.year);
    EXPECT_EQ(d->month, c.d.month);
    EXPECT_EQ(d->day, c.d.day);
    EXPECT_EQ(d->hour, c.d.hour);
    EXPECT_EQ(d->minute, c.d.minute);
    EXPECT_EQ(d->second, c.d.second);
    EXPECT_EQ(d->millisecond, c.d.millisecond) << text::U8(c.text);
  }
  // 1970-01-01 is 11644473600 s after 1601-01-01.
  EXPECT_EQ(ToFileTime({1970, 1, 1, 0, 0, 0, 0}), 116444736000000000ULL);
  // 15107 days after 1970-01-01 are 1305244800 s, and 14:17:25 adds 51445 s, which makes
  // 1305296245.
  EXPECT_EQ(ToFileTime({2011, 5, 13, 14, 17, 25, 0}), (1305296245ULL + 11644473600ULL) * 10000000ULL);
}

TEST(ConvertValue, ByFieldType) {
  // Aligned because the text is later read from it in place as 16-bit units.
  alignas(8) unsigned char buf[64];
  auto num32 = [&](const char16_t* v) {
    // The fill wipes the previous result, so a call that writes nothing cannot pass with an old
    // number.
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(ConvertValue(v, ft_numeric_32, buf, sizeof buf), ft_numeric_32);
    int32_t x;
    std::memcpy(&x, buf, 4);
    return x;
  };
  EXPECT_EQ(num32(u"1920"), 1920);
  EXPECT_EQ(num32(u"$10"), 16);
  // Text that is no whole number still reports ft_numeric_32, with -1 as the value.
  EXPECT_EQ(num32(u"1.5"), -1);
  EXPECT_EQ(num32(u"1 920"), -1);
  EXPECT_EQ(num32(u""), -1);
  // Too large for 32 bits, so -1; plain truncation would give 705032704.
  EXPECT_EQ(num32(u"5000000000"), -1);
  int64_t x64;
  EXPECT_EQ(ConvertValue(u"5000000000", ft_numeric_64, buf, sizeof buf), ft_numeric_64);
  std::memcpy(&x64, buf, 8);
  EXPECT_EQ(x64, 5000000000LL);
  // A date that cannot be parsed is reported as an empty field, where a number would have become
  // -1.
  EXPECT_EQ(ConvertValue(u"2011", ft_datetime, buf, sizeof buf), ft_fieldempty);
  EXPECT_EQ(ConvertValue(u"UTC 2011-05-13 14:17:25", ft_datetime, buf, sizeof buf), ft_datetime);
  uint64_t ft;
  std::memcpy(&ft, buf, 8);
  EXPECT_EQ(ft, (1305296245ULL + 11644473600ULL) * 10000000ULL);

  // maxlen counts bytes: 10 bytes hold four characters and the terminator.
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(ConvertValue(u"abcdefgh", ft_string, buf, 10), ft_stringw);
  std::u16string out(reinterpret_cast<const char16_t*>(buf));
  EXPECT_EQ(out, u"abcd");
  // Four characters and the terminator fill bytes 0 to 9, so the byte after maxlen must still hold
  // the fill.
  EXPECT_EQ(buf[10], 0xAA);
  // A surrogate pair is never cut in half.
  EXPECT_EQ(ConvertValue(u"abc\U0001F600", ft_string, buf, 10), ft_stringw);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"abc");
}

