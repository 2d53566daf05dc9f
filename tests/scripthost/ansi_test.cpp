// Files without a byte-order mark are read in the system ANSI code page. This executable runs
// with the Cyrillic code page 1251 (LC_ALL=ru_RU.CP1251, set by the test definition), so a byte
// above 0x7F means a Cyrillic letter rather than a Latin-1 one or a UTF-8 fragment.
#include <gtest/gtest.h>

#include "config/paths.h"
#include "config/xml.h"
#include "scripthost/lang.h"
#include "scripthost/lists.h"
#include "test_util.h"

using namespace corvina;
using namespace corvina::scripthost;
using corvina::scripthost::testing::TempDir;
using text::U16;
using text::U8;

namespace {

// CP1251 bytes of the words used below.
const std::string kCodecs = "\xCA\xEE\xE4\xE5\xEA\xE8";            // Кодеки
const std::string kKey = "\xEA\xEB\xFE\xF7";                       // ключ
const std::string kValue = "\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5";     // значение
const std::string kMode = "\xD0\xE5\xE6\xE8\xEC";                  // Режим
const std::string kCopy = "\xEA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xF2\xFC";  // копировать

class AnsiCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::AnsiToUtf16("\xC6"), u"Ж") << "the test needs the ANSI code page 1251 (LC_ALL=ru_RU.CP1251)";
  }
};

}  // namespace

TEST_F(AnsiCodePage, IniListWithoutMark) {
  TempDir dir;
  dir.Write("cp1251.ini", "[" + kCodecs + "]\r\n" + kKey + "=" + kValue + "\r\n");
  // With a UTF-8 mark the same name reads as UTF-8 whatever the code page.
  dir.Write("utf8.ini", "\xEF\xBB\xBF[Кодеки]\r\nключ=значение\r\n");
  config::SetPaths(config::ComputeModulePaths(dir.Path() + u"Corvina.wdx"));
  config::XmlDocument doc;
  ASSERT_TRUE(doc.LoadText("<lists><list name=\"A\" type=\"ini\" file=\"cp1251.ini\" section=\"Кодеки\"/>"
                           "<list name=\"B\" type=\"ini\" file=\"utf8.ini\" section=\"Кодеки\"/></lists>"));
  TReplaceHost h;
  ReadLists(doc.Root(), h);
  EXPECT_EQ(U8(h.Get(u"A", u"ключ", u"")), "значение");
  EXPECT_EQ(U8(h.Get(u"B", u"ключ", u"")), "значение");
}

TEST_F(AnsiCodePage, LanguageFileWithoutMark) {
  TempDir dir;
  TLangHost h;
  h.FLanguage = u"RUS";
  h.AddLanguageFile(dir.Write("Corvina.lng", "[RUS]\r\nView mode=" + kMode + "\r\n" + kCopy + "=Copy\r\n"));
  // A UTF-8 mark is not a mark here: its bytes become the letters п»ї, and the header is lost.
  h.AddLanguageFile(dir.Write("Marked.lng", "\xEF\xBB\xBF[RUS]\r\nmarked=lost\r\n"));
  h.LoadLanguage();
  EXPECT_EQ(U8(h.Get(u"view mode")), "Режим");
  EXPECT_EQ(U8(h.Get(u"Копировать")), "Copy");  // identifiers upper-cased beyond A to Z
  EXPECT_FALSE(h.Has(u"marked"));
  EXPECT_EQ(DecodeLanguageFile("\xEF\xBB\xBFx"), u"п»їx");
}
