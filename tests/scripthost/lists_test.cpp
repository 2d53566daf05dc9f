// Replacement lists: lookups over lists of one name, the `lists` reader with inline and ini
// lists, ini decoding and path resolution, and the errors that escape the reader.
#include <gtest/gtest.h>

#include "config/paths.h"
#include "config/xml.h"
#include "scripthost/lists.h"
#include "test_util.h"

using namespace corvina;
using namespace corvina::scripthost;
using corvina::scripthost::testing::SetEnv;
using corvina::scripthost::testing::TempDir;
using corvina::scripthost::testing::Utf16Bytes;
using text::U16;
using text::U8;

namespace {

// Reads <lists>…</lists> with the plugin folder set to pluginDir.
void ReadListsXml(const std::string& inner, TReplaceHost& host, const std::u16string& pluginDir = u"") {
  // ReadLists receives no folder, so the paths have to be set before it runs. The module file name
  // only supplies the folder and need not exist.
  config::ModulePaths p = config::ComputeModulePaths(pluginDir + u"Corvina.wdx");
  config::SetPaths(p);
  config::XmlDocument doc;
  // An ASSERT leaves only this helper, and only a function returning void may use one. After a
  // failure here the calling test goes on with its host unfilled.
  ASSERT_TRUE(doc.LoadText("<root><lists>" + inner + "</lists></root>"));
  ReadLists(config::ChildElement(doc.Root(), "lists"), host);
}

// The marker text tells a missed lookup apart from an entry whose value is empty.
std::string Get(const TReplaceHost& h, const char* list, const char* key) {
  return U8(h.Get(U16(list), U16(key), u"<default>"));
}

}  // namespace

// Lists whose names differ only in case are not merged: "A" and "a" stay two lists, and a lookup
// tries them in the order they were created. "k" is missing from the first, so the second answers,
// while "x" is in both and the first answers.
TEST(ReplaceHost, LookupRules) {
  TReplaceHost h;
  h.NewList(u"Codecs").Add(u"H264", u"AVC");
  TNameDictPair& first = h.NewList(u"A");
  first.Add(u"x", u"first x");
  TNameDictPair& second = h.NewList(u"a");
  second.Add(u"k", u"second k");
  second.Add(u"x", u"second x");
  h.NewList(u"Empty");

  EXPECT_EQ(Get(h, "codecs", "H264"), "AVC");       // list names ignore case
  EXPECT_EQ(Get(h, "Codecs", "h264"), "<default>");  // keys do not
  EXPECT_EQ(Get(h, "Codecs", "H264 "), "<default>");
  EXPECT_EQ(Get(h, "A", "k"), "second k");           // a later list of the name is consulted
  EXPECT_EQ(Get(h, "A", "x"), "first x");            // the first one that has the key wins
  EXPECT_EQ(Get(h, "Missing", "x"), "<default>");
  EXPECT_FALSE(h.ListExists(u"Missing"));
  EXPECT_TRUE(h.ListExists(u"EMPTY"));
  // An existing list without the key answers like a missing list, so only ListExists can tell the
  // two apart.
  EXPECT_EQ(Get(h, "Empty", ""), "<default>");
  EXPECT_EQ(h.Count(), 4);
}

// Keys are compared exactly, so "K" does not collide with "k". The failed Add leaves the earlier
// value in place.
TEST(ReplaceHost, DuplicateKeyRaises) {
  TNameDictPair d(u"L");
  d.Add(u"k", u"1");
  EXPECT_THROW(d.Add(u"k", u"2"), EListError);
  d.Add(u"K", u"3");  // a different key
  std::u16string v;
  ASSERT_TRUE(d.TryGetValue(u"k", v));
  EXPECT_EQ(v, u"1");
}

TEST(ListsReader, InlineLists) {
  TReplaceHost h;
  ReadListsXml(R"(
    <list name="Codecs">
      <line name="V_MPEG4/ISO/AVC">H.264 &amp; more</line>
      <line name=" spaced "> kept </line>
      <LINE name="upper">ignored</LINE>
      <other name="x">ignored</other>
      <line>no key</line>
    </list>
    <LIST name="Second"><line name="a">b</line></LIST>
    <list name="Third" type="INI" file="nothing.ini"><line name="k">inline after all</line></list>
    <list name="bad-name"><line name="a">b</line></list>
    <list name=""><line name="a">b</line></list>
    <list><line name="a">b</line></list>
    <list name="Ünicode"><line name="a">b</line></list>
    <list name="NoLines"/>
    <notalist name="X"><line name="a">b</line></notalist>)", h);

  // Codecs, Second, Third and NoLines. A name that is absent, empty, or holds a hyphen or a
  // non-ASCII letter creates no list, and the reader passes over such elements without an error. A
  // list without lines is still created.
  EXPECT_EQ(h.Count(), 4);
  EXPECT_EQ(Get(h, "Codecs", "V_MPEG4/ISO/AVC"), "H.264 & more");
  EXPECT_EQ(Get(h, "Codecs", " spaced "), " kept ");
  // Element names follow different rules by level: LIST is accepted as a list above, but LINE is
  // not accepted as a line.
  EXPECT_EQ(Get(h, "Codecs", "upper"), "<default>");
  EXPECT_EQ(Get(h, "Codecs", "x"), "<default>");
  // A line without a name attribute is stored under the empty key instead of being skipped.
  EXPECT_EQ(Get(h, "Codecs", ""), "no key");
  EXPECT_EQ(Get(h, "Second", "a"), "b");
  // The type value is case-sensitive: "INI" is not "ini", so the file attribute has no effect and
  // the inline lines are read.
  EXPECT_EQ(Get(h, "Third", "k"), "inline after all");
  EXPECT_TRUE(h.ListExists(u"NoLines"));
  EXPECT_FALSE(h.ListExists(u"bad-name"));
  EXPECT_FALSE(h.ListExists(u"X"));
}

// A default XmlNode refers to no element. The reader must take it as a configuration without lists
// and return without an error.
TEST(ListsReader, AbsentNodeGivesNoLists) {
  TReplaceHost h;
  ReadLists(config::XmlNode(), h);
  EXPECT_EQ(h.Count(), 0);
}

// Keys need to be unique within one list only: "k" in A does not disturb "k" in B. Within B, k=1
// and j=2 are stored, the second "k" raises, and neither "after" nor list C is reached. The host
// lives outside the throwing call, so its partial content can be examined.
TEST(ListsReader, DuplicateLineStopsReading) {
  TReplaceHost h;
  EXPECT_THROW(ReadListsXml(R"(
    <list name="A"><line name="k">1</line></list>
    <list name="B"><line name="k">1</line><line name="j">2</line><line name="k">3</line><line name="after">4</line></list>
    <list name="C"><line name="k">1</line></list>)", h),
               EListError);
  // What was read before the error stays; nothing after it is read.
  EXPECT_EQ(Get(h, "A", "k"), "1");
  EXPECT_EQ(Get(h, "B", "j"), "2");
  EXPECT_EQ(Get(h, "B", "after"), "<default>");
  EXPECT_FALSE(h.ListExists(u"C"));
}

// Section names are matched exactly here, so neither "[codecs]" nor "[Codecs] " with its trailing
// space opens the section. A repeated section adds to the list, unlike in language files, where a
// later occurrence is ignored. Lines split at their first equals sign ("a=b=c" gives "b=c"), an
// empty key is dropped, a semicolon starts no comment, and spaces are kept.
TEST(IniLists, SectionsAndLines) {
  TempDir dir;
  dir.Write("codecs.ini",
            "k0=before any section\r\n"
            "[Codecs]\r\n"
            "a=b=c\r\n"
            "=x\r\n"
            "no equals sign\r\n"
            ";c=d\r\n"
            "key = value \r\n"
            "[codecs]\r\n"
            "lower=not read\r\n"
            "[Codecs] \r\n"
            "trailing=not read\r\n"
            "[Other]\n"
            "o=other\r"
            "[Codecs]\n"
            "second=occurrence\n"
            "last=no line break");
  TReplaceHost h;
  ReadListsXml(R"(<list name="L" type="ini" file="codecs.ini" section="Codecs"/>
                  <list name="O" type="ini" file="codecs.ini" section="Other"/>
                  <list name="N" type="ini" file="codecs.ini"/>)",
               h, dir.Path());
  EXPECT_EQ(Get(h, "L", "a"), "b=c");
  EXPECT_EQ(Get(h, "L", ""), "<default>");
  EXPECT_EQ(Get(h, "L", ";c"), "d");
  EXPECT_EQ(Get(h, "L", "key "), " value ");
  EXPECT_EQ(Get(h, "L", "lower"), "<default>");
  EXPECT_EQ(Get(h, "L", "trailing"), "<default>");
  EXPECT_EQ(Get(h, "L", "o"), "<default>");
  EXPECT_EQ(Get(h, "L", "second"), "occurrence");
  EXPECT_EQ(Get(h, "L", "last"), "no line break");
  EXPECT_EQ(Get(h, "L", "k0"), "<default>");
  EXPECT_EQ(Get(h, "O", "o"), "other");  // a lone CR ends a line too
  // This key would exist if a CR alone ended lines: the text after "o=other" would then be one
  // line running through the LF up to the equals sign.
  EXPECT_EQ(Get(h, "O", "[Codecs]\nsecond"), "<default>");
  // Without a section attribute only a [] header would match; the lines before every header do not.
  EXPECT_TRUE(h.ListExists(u"N"));
  EXPECT_EQ(Get(h, "N", "k0"), "<default>");
}

// The section header directly follows the mark, so a mark left in the text would hide the section.
// The UTF-8 mark is recognised here, which language files do not do.
TEST(IniLists, ByteOrderMarks) {
  const std::u16string content = u"[S]\r\nkey=Сжатие ÄÖ 日本\r\n\x00e9=accent\r\n";
  struct Case {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"utf8.ini", "\xEF\xBB\xBF" + U8(content)},
      {"utf16le.ini", Utf16Bytes(content, false)},
      {"utf16be.ini", Utf16Bytes(content, true)},
  };
  TempDir dir;
  std::string xml;
  for (const Case& c : cases) {
    dir.Write(c.file, c.bytes);
    // All three lists share one name, and lookups by name would stop at the first that has the
    // key. The test therefore goes by index, relying on lists being created in document order so
    // that h[i] belongs to cases[i].
    xml += std::string("<list name=\"L\" type=\"ini\" section=\"S\" file=\"") + c.file + "\"/>";
  }
  TReplaceHost h;
  ReadListsXml(xml, h, dir.Path());
  // Fatal on purpose: the loop below indexes three lists.
  ASSERT_EQ(h.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].file);
    std::u16string v;
    ASSERT_TRUE(h[i].TryGetValue(u"key", v));
    EXPECT_EQ(U8(v), "Сжатие ÄÖ 日本");
    ASSERT_TRUE(h[i].TryGetValue(u"\x00e9", v));
    EXPECT_EQ(v, u"accent");
    EXPECT_EQ(h[i].Count(), 2);
  }
}

// An absolute path is used as written, a relative one starts at the plugin folder, and %NAME% is
// replaced from the environment. The file viaenv.ini exists only in the other folder, so a
// variable that is unset or empty cannot lead to it by way of the plugin folder.
TEST(IniLists, PathResolution) {
  TempDir plugin;
  TempDir other;
  plugin.Write("inplugin.ini", "[S]\nwhere=plugin folder\n");
  std::u16string absolute = other.Write("absolute.ini", "[S]\nwhere=as written\n");
  other.Write("viaenv.ini", "[S]\nwhere=environment\n");
  // The value ends with the path delimiter, so the file name can follow %CORVINA_TEST_LISTDIR%
  // directly in the XML.
  SetEnv("CORVINA_TEST_LISTDIR", U8(other.Path()).c_str());
  SetEnv("CORVINA_TEST_EMPTY", "");
  TReplaceHost h;
  ReadListsXml("<list name=\"Abs\" type=\"ini\" section=\"S\" file=\"" + U8(absolute) + "\"/>"
               "<list name=\"Rel\" type=\"ini\" section=\"S\" file=\"inplugin.ini\"/>"
               "<list name=\"Env\" type=\"ini\" section=\"S\" file=\"%CORVINA_TEST_LISTDIR%viaenv.ini\"/>"
               "<list name=\"Unset\" type=\"ini\" section=\"S\" file=\"%CORVINA_TEST_UNSET_VAR%viaenv.ini\"/>"
               "<list name=\"Empty\" type=\"ini\" section=\"S\" file=\"%CORVINA_TEST_EMPTY%viaenv.ini\"/>"
               "<list name=\"Missing\" type=\"ini\" section=\"S\" file=\"missing.ini\"/>"
               "<list name=\"NoFile\" type=\"ini\" section=\"S\"/>",
               h, plugin.Path());
  // The variables are needed only while the lists are read, so they can go before the checks.
  SetEnv("CORVINA_TEST_LISTDIR", nullptr);
  SetEnv("CORVINA_TEST_EMPTY", nullptr);
  EXPECT_EQ(Get(h, "Abs", "where"), "as written");
  EXPECT_EQ(Get(h, "Rel", "where"), "plugin folder");
  EXPECT_EQ(Get(h, "Env", "where"), "environment");
  // A list whose file is not found is not created at all.
  EXPECT_FALSE(h.ListExists(u"Unset"));
  EXPECT_FALSE(h.ListExists(u"Empty"));
  EXPECT_FALSE(h.ListExists(u"Missing"));
  EXPECT_FALSE(h.ListExists(u"NoFile"));
  EXPECT_EQ(h.Count(), 3);
}

// Both [S] parts fill one list, so k=3 in the second part collides with k=1 in the first, while
// the "k" under [T] does not count. By then j=2 has been stored; "after" and the next list are
// never reached.
TEST(IniLists, RepeatedKeyRaises) {
  TempDir dir;
  dir.Write("dup.ini", "[S]\nk=1\n[T]\nk=other section\n[S]\nj=2\nk=3\nafter=4\n");
  TReplaceHost h;
  EXPECT_THROW(ReadListsXml(R"(<list name="L" type="ini" file="dup.ini" section="S"/>
                              <list name="Next"><line name="a">b</line></list>)",
                            h, dir.Path()),
               EListError);
  EXPECT_EQ(Get(h, "L", "k"), "1");
  EXPECT_EQ(Get(h, "L", "j"), "2");
  EXPECT_EQ(Get(h, "L", "after"), "<default>");
  EXPECT_FALSE(h.ListExists(u"Next"));
}

TEST(IniLists, UnreadableFileRaises) {
  // A file that exists but cannot be read, whatever the rights of the test: reading the process's
  // memory file from offset 0 fails (nothing is mapped there).
  const std::u16string path = u"/proc/self/mem";
  // Holds the premise of the test: the path must exist and reading it must fail. Where either is
  // untrue, as on a system without /proc, the test is skipped.
  if (!platform::FileExists(path) || platform::ReadFileBytes(path))
    GTEST_SKIP() << "no file here that exists but cannot be read";
  TReplaceHost h;
  // A plain try block instead of EXPECT_THROW, because the exception's file name and message are
  // checked too.
  try {
    ReadListsXml(R"(<list name="L" type="ini" file="/proc/self/mem" section="S"/>
                    <list name="Next"><line name="a">b</line></list>)", h);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.FileName(), path);
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"/proc/self/mem\"");
  }
  // The list was created before its file was read; the rest of the node was not read.
  EXPECT_TRUE(h.ListExists(u"L"));
  // An unreadable file ends the whole read and leaves its list behind, while a file that is not
  // found only skips its own list, as PathResolution shows.
  EXPECT_FALSE(h.ListExists(u"Next"));
}
