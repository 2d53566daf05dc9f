// The parameter-list parser, on hand-made lists.
#include <gtest/gtest.h>

#include <ostream>

#include "media/media_library.h"
#include "platform/text.h"

namespace corvina::media {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace. It makes a failed comparison show names and kinds in readable form.
void PrintTo(const TMIFieldEntry& e, std::ostream* os) {
  *os << "(\"" << text::U8(e.Name) << "\", " << e.Kind << ")";
}

namespace {

using Entries = std::vector<TMIFieldEntry>;

// Every line yields one entry, so five lines give five: headings and blank lines hold their place
// as nameless ones. A heading sets the kind of the parameters after it, hence Count is General and
// Width is Video.
TEST(ParseFieldList, FiveLineExample) {
  EXPECT_EQ(ParseFieldList(u"General\nCount;Number of objects\n\nVideo\nWidth;Width in pixels"),
            (Entries{{u"", kFieldNoKind},
                     {u"Count", Stream_General},
                     {u"", kFieldNoKind},
                     {u"", kFieldNoKind},
                     {u"Width", Stream_Video}}));
}

TEST(ParseFieldList, LineBreaksHeadingsAndTrimming) {
  struct Case {
    const char* what;
    std::u16string text;
    Entries expected;
  };
  // In the first case the breaks are CRLF, CR, CRLF and a final CRLF, which makes four entries and
  // not five. In the case of the unknown line, " Audio" keeps its blank because trimming applies
  // to names before a semicolon, and since it does not count as a heading, BitRate still belongs
  // to Video.
  const Case cases[] = {
      {"CRLF and lone CR split like LF; a final break adds no line",
       u"Audio\r\n Language ;Language code\rText\r\nFormat;Format used\r\n",
       {{u"", kFieldNoKind}, {u"Language", Stream_Audio}, {u"", kFieldNoKind}, {u"Format", Stream_Text}}},
      {"blank lines between CRLFs stay as empty entries", u"Menu\r\n\r\nChapters_Pos_Begin;x",
       {{u"", kFieldNoKind}, {u"", kFieldNoKind}, {u"Chapters_Pos_Begin", Stream_Menu}}},
      {"parameters before any heading count as General; headings ignore case",
       u"Duration;Play time\nimage\nWidth;w\nOTHER\nType;t",
       {{u"Duration", Stream_General}, {u"", kFieldNoKind}, {u"Width", Stream_Image},
        {u"", kFieldNoKind}, {u"Type", Stream_Other}}},
      {"only the first semicolon ends the name; tabs and controls are trimmed",
       u"Video\n\tFrameRate\x01;a;b", {{u"", kFieldNoKind}, {u"FrameRate", Stream_Video}}},
      {"an unknown line without semicolon is kept with kind 0; a heading with blanks is no heading",
       u"Video\nSomething else\n Audio\nBitRate;b",
       {{u"", kFieldNoKind}, {u"Something else", 0}, {u" Audio", 0}, {u"BitRate", Stream_Video}}},
      {"empty text gives no entries", u"", {}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a failure.
  for (const auto& c : cases) EXPECT_EQ(ParseFieldList(c.text), c.expected) << c.what;
}

}  // namespace
}  // namespace corvina::media
