// The code-page repair of tag texts. Run twice: in the usual environment, and with a Windows-1251
// ANSI code page (the environment's locale on Linux, LANG under Wine).
#include <gtest/gtest.h>

#include "media/codepage.h"
#include "platform/platform.h"

using corvina::media::RepairCodepage;

TEST(RepairCodepage, PortableCases) {
  EXPECT_EQ(RepairCodepage(u""), u"");
  EXPECT_EQ(RepairCodepage(u"???"), u"");
  EXPECT_EQ(RepairCodepage(u"Why?"), u"Why");
  // Characters outside ISO 8859-1 mean the text was decoded right: only '?' goes.
  EXPECT_EQ(RepairCodepage(u"\u041F\u0440\u0438?"), u"\u041F\u0440\u0438");
}

TEST(RepairCodepageCp1251, LatinOneTextBecomesCyrillic) {
  // Only meaningful where the process really got the Cyrillic code page.
  if (corvina::platform::AnsiToUtf16("\xCF") != u"\u041F") GTEST_SKIP() << "ANSI code page is not Windows-1251 here";
  // "Привет мир" as MediaInfo returns it from a Latin-1 marked ID3 frame: one U+00xx per byte.
  const std::u16string misread = u"\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2 \u00EC\u00E8\u00F0";
  EXPECT_EQ(RepairCodepage(misread), u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440");
  EXPECT_EQ(RepairCodepage(u"Test Song?"), u"Test Song");
  // Text that already holds characters beyond ISO 8859-1 stays as it is.
  EXPECT_EQ(RepairCodepage(u"\u041F\u0440\u0438"), u"\u041F\u0440\u0438");
}
