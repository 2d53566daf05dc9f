// The extended interpreter: function libraries read from the configuration and answered to
// `uses` and `include`, and the script functions that reach the lists and language strings.
#include <gtest/gtest.h>

#include "config/xml.h"
#include "scripthost/extcalc.h"
#include "scripthost/functions.h"
#include "test_util.h"

using namespace corvina;
using namespace corvina::scripthost;
using corvina::scripthost::testing::RunScript;
using text::U16;
using text::U8;

namespace {

// The lookup asks for FUNCLIBS although the element is written in lower case, so it relies on
// element names matching in any case. A failed ASSERT here leaves only this helper; the calling
// test goes on.
void ReadLibsXml(const std::string& inner, TLibsHost& libs) {
  config::XmlDocument doc;
  ASSERT_TRUE(doc.LoadText("<root><funclibs>" + inner + "</funclibs></root>"));
  ReadFuncLibs(config::ChildElement(doc.Root(), "FUNCLIBS"), libs);
}

std::string Lib(const TLibsHost& libs, const char* name) {
  std::u16string t;
  return libs.TryGetValue(U16(name), t) ? U8(t) : "<none>";
}

}  // namespace

// Seven entries are kept. A name may hold letters A to Z, digits and underscores, and may start
// with a digit; a hyphen, a blank, an accented letter or an empty or absent name drops the entry
// without an error. Library names keep their case, while the element name matches in any case.
TEST(FuncLibsReader, NamesAndTexts) {
  TLibsHost libs;
  ReadLibsXml(R"(
    <funclib name="Common">function Twice(x); begin Result := x * 2; end;</funclib>
    <FUNCLIB name="my_lib2">a := 1 &lt; 2;</FUNCLIB>
    <funclib name="2lib"><![CDATA[if a < b then c := 'x & y';]]></funclib>
    <funclib name="startsWithElement"><b>bold</b>text</funclib>
    <funclib name="after">kept</funclib>
    <funclib name="empty"/>
    <funclib name="spaced">  both ends  </funclib>
    <funclib name="my-lib">x</funclib>
    <funclib name="a b">x</funclib>
    <funclib name="café">x</funclib>
    <funclib name="">x</funclib>
    <funclib>x</funclib>
    <other name="other">x</other>)",
              libs);
  EXPECT_EQ(libs.Count(), 7);
  EXPECT_EQ(Lib(libs, "Common"), "function Twice(x); begin Result := x * 2; end;");
  EXPECT_EQ(Lib(libs, "common"), "<none>");
  EXPECT_EQ(Lib(libs, "my_lib2"), "a := 1 < 2;");
  EXPECT_EQ(Lib(libs, "2lib"), "if a < b then c := 'x & y';");
  // An entry whose content opens with an element is kept with empty text; the text behind that
  // element is not picked up.
  EXPECT_EQ(Lib(libs, "startsWithElement"), "");
  EXPECT_EQ(Lib(libs, "after"), "kept");
  EXPECT_EQ(Lib(libs, "empty"), "");
  EXPECT_EQ(Lib(libs, "spaced"), "  both ends  ");
  EXPECT_EQ(Lib(libs, "my-lib"), "<none>");
  EXPECT_EQ(Lib(libs, "other"), "<none>");
}

// A and a are different names. The second A throws, the entries read before it stay in libs, and B
// behind it is not reached.
TEST(FuncLibsReader, DuplicateNameStopsReading) {
  TLibsHost libs;
  EXPECT_THROW(ReadLibsXml(R"(<funclib name="A">1</funclib><funclib name="a">2</funclib>
                              <funclib name="A">3</funclib><funclib name="B">4</funclib>)",
                           libs),
               EListError);
  EXPECT_EQ(Lib(libs, "A"), "1");
  EXPECT_EQ(Lib(libs, "a"), "2");
  EXPECT_EQ(Lib(libs, "B"), "<none>");
  TLibsHost none;
  ReadFuncLibs(config::XmlNode(), none);
  EXPECT_EQ(none.Count(), 0);
}

// The Common library holds both a function and a statement that writes to Trace, which tells the
// two ways of loading apart: uses takes over the function alone, so Trace stays empty, while
// include also runs the statement.
TEST(ExtPasCalc, UsesAndIncludeComeFromLibraries) {
  TLibsHost libs;
  ReadLibsXml(R"(
    <funclib name="Common"><![CDATA[
      function Twice(x); begin Result := x * 2; end;
      Trace := Trace + 'common ran;';
    ]]></funclib>
    <funclib name="Chain">uses 'Common'; function Quad(x); begin Result := Twice(Twice(x)); end;</funclib>)",
              libs);
  TExtPasCalc calc;
  RegisterPasCalcFunctions(calc);
  // Without libraries every include is empty text, and no file is opened.
  auto r = RunScript(calc, "uses 'Common'; Output := 1;");
  EXPECT_TRUE(r.ok) << r.errMsg;
  // The calculator holds a plain pointer. The libraries are declared before it and so are
  // destroyed after it.
  calc.Libs = &libs;

  r = RunScript(calc, "Trace := ''; uses 'Common'; Output := String(Twice(21)) + Trace;");
  ASSERT_TRUE(r.ok) << r.errMsg;
  EXPECT_EQ(U8(r.output.ToText()), "42");
  r = RunScript(calc, "Trace := ''; include 'Common'; Output := String(Twice(2)) + Trace;");
  ASSERT_TRUE(r.ok) << r.errMsg;
  EXPECT_EQ(U8(r.output.ToText()), "4common ran;");
  // Chain has a uses of its own, so a library can pull in another: Quad(3) calls Twice two times,
  // 3 to 6 to 12.
  r = RunScript(calc, "uses 'Chain'; Output := Quad(3);");
  ASSERT_TRUE(r.ok) << r.errMsg;
  EXPECT_EQ(U8(r.output.ToText()), "12");
  // Names match exactly; a missing library only shows when its function is called.
  r = RunScript(calc, "uses 'common'; Output := 1;");
  EXPECT_TRUE(r.ok) << r.errMsg;
  r = RunScript(calc, "uses 'common'; Output := Twice(1);");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errCode, 8);
  EXPECT_EQ(r.errMsg, "Unknown function: TWICE");
}

// Two lists whose names differ only in case are searched as one name, while keys must match
// exactly. The first round runs with Replaces and Lang unset: list lookups then give the default
// or nothing, and GetLang gives back its trimmed key.
TEST(ExtPasCalc, ListsAndLanguageInScripts) {
  TReplaceHost lists;
  lists.NewList(u"Codecs").Add(u"V_MPEG4/ISO/AVC", u"H.264");
  lists.NewList(u"codecs").Add(u"A_AAC", u"AAC");
  corvina::scripthost::testing::TempDir dir;
  TLangHost lang;
  lang.FLanguage = u"DEU";
  lang.AddLanguageFile(dir.Write("Corvina.lng", "[DEU]\r\nView mode=Ansicht\r\n"));
  lang.LoadLanguage();

  TExtPasCalc calc;
  RegisterPasCalcFunctions(calc);
  struct Case {
    const char* expr;
    const char* expected;
  } unset[] = {
      {"GetListValue('Codecs', 'A_AAC', 'dflt')", "dflt"},
      {"GetListValue('Codecs', 'A_AAC')", ""},
      {"GetLang()", ""},
      {"GetLang(' View mode ')", "View mode"},
  };
  for (const Case& c : unset) {
    auto r = RunScript(calc, std::string("Output := ") + c.expr + ";");
    ASSERT_TRUE(r.ok) << c.expr << ": " << r.errMsg;
    EXPECT_EQ(U8(r.output.ToText()), c.expected) << c.expr;
  }

  calc.Replaces = &lists;
  calc.Lang = &lang;
  // GetLang trims its key and finds it in any case. An unknown key comes back trimmed, but with
  // exactly two arguments the second comes back untouched, blanks included.
  Case cases[] = {
      {"GetListValue('CODECS', 'V_MPEG4/ISO/AVC')", "H.264"},
      {"GetListValue('Codecs', 'A_AAC', 'dflt')", "AAC"},  // the second list of the name
      {"GetListValue('Codecs', 'a_aac', 'dflt')", "dflt"},
      {"GetListValue('Codecs', 'X', 'dflt', 'more')", ""},  // Default only with exactly three
      {"GetListValue('Missing', 12)", ""},
      {"GetLang", "DEU"},
      {"GetLang()", "DEU"},
      {"GetLang(' view MODE ')", "Ansicht"},
      {"GetLang(' Unknown ')", "Unknown"},
      {"GetLang(' Unknown ', ' kept ')", " kept "},
      {"GetLang(' Unknown ', 'a', 'b')", "Unknown"},
  };
  for (const Case& c : cases) {
    auto r = RunScript(calc, std::string("Output := ") + c.expr + ";");
    ASSERT_TRUE(r.ok) << c.expr << ": " << r.errMsg;
    EXPECT_EQ(U8(r.output.ToText()), c.expected) << c.expr;
  }
  auto r = RunScript(calc, "Output := GetListValue('Codecs');");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errMsg, "Invalid parameters, function GETLISTVALUE");
  // A list column's script: a key missing from the list shows as itself.
  for (const char16_t* codec : {u"V_MPEG4/ISO/AVC", u"V_UNKNOWN"}) {
    // The calculator is reused, so the variables are cleared; an Output left from the round before
    // could otherwise pass for this one's.
    calc.ClearVars();
    calc.SetValue(u"Codec", script::TValue(codec));
    ASSERT_TRUE(calc.Execute(u"Output:=GetListValue('Codecs', Codec, Codec);")) << U8(calc.ErrMsg);
    script::TVar out;
    ASSERT_TRUE(calc.VarByName(u"Output", out));
    EXPECT_EQ(out.Value.ToText(), codec == std::u16string(u"V_UNKNOWN") ? u"V_UNKNOWN" : u"H.264");
  }
}

TEST(ExtPasCalc, RunLimitsFromOptions) {
  const script::TRunLimits Defaults;
  config::TOptions o;
  script::TRunLimits l = OptionRunLimits(o);
  EXPECT_EQ(l.MaxSteps, Defaults.MaxSteps);
  EXPECT_EQ(l.MaxMilliseconds, Defaults.MaxMilliseconds);
  EXPECT_EQ(l.MaxStringLength, Defaults.MaxStringLength);
  // Three different values show that each option reaches its own limit and no two are swapped.
  o.ScriptStepLimit = 2000000000;
  o.ScriptTimeLimit = 50;
  o.ScriptStringLimit = 10;
  l = OptionRunLimits(o);
  EXPECT_EQ(l.MaxSteps, 2000000000u);
  EXPECT_EQ(l.MaxMilliseconds, 50u);
  EXPECT_EQ(l.MaxStringLength, 10u);

  // The plugin's interpreter takes the module's options when it is made.
  TExtPasCalc calc;
  // Compared with the module's current options rather than a fixed number, so the check holds
  // whatever they are set to.
  EXPECT_EQ(calc.Limits.MaxSteps, OptionRunLimits(config::Options()).MaxSteps);
}

// The interpreter learns the calling thread's stack only from its host: the plugin's interpreter
// lets a script nest as deep as the stack allows, beyond what an unmeasured stack would.
TEST(ExtPasCalc, NestingFollowsTheThreadsStack) {
  int local = 0;
  const auto here = reinterpret_cast<std::uintptr_t>(&local);
  const script::TStackRange stack = HostThreadStack();
  EXPECT_LT(stack.Low, here);
  EXPECT_GT(stack.High, here);

  TExtPasCalc calc;
  ASSERT_TRUE(calc.Execute(u"FUNCTION COUNT(N); IF N = 0 THEN RESULT := 0 ELSE RESULT := 1 + COUNT(N - 1); "
                           u"Output := COUNT(150)"))
      << U8(calc.ErrMsg);
  script::TVar out;
  ASSERT_TRUE(calc.VarByName(u"Output", out));
  EXPECT_EQ(out.Value, script::TValue::Integer(150));
  // Without the host's answer the same script meets the bound for a small thread's stack.
  calc.Limits.ThreadStack = nullptr;
  EXPECT_FALSE(calc.Execute(u"FUNCTION COUNT(N); IF N = 0 THEN RESULT := 0 ELSE RESULT := 1 + COUNT(N - 1); "
                            u"Output := COUNT(150)"));
  EXPECT_EQ(calc.ErrCode, script::NestingErrorCode);
}
