// The portable text and path helpers every layer shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;
using text::ByteOrderMark;

namespace {

// Copies the views into strings of their own, so that EXPECT_EQ can compare the result with a
// table's vector. The views point into the split text, so that text must outlive the call, as
// c.text does.
std::vector<std::u16string> Owned(const std::vector<std::u16string_view>& lines) {
  return std::vector<std::u16string>(lines.begin(), lines.end());
}

}  // namespace

TEST(ByteOrderMark, SniffAndLength) {
  struct Case {
    std::string bytes;
    ByteOrderMark mark;
    size_t length;
  };
  // A mark counts only when whole and at the very start: two of the three UTF-8 bytes, or a lone
  // FF, give None.
  const Case cases[] = {
      {"\xEF\xBB\xBFx", ByteOrderMark::Utf8, 3},   {"\xFF\xFEx", ByteOrderMark::Utf16LE, 2},
      {"\xFE\xFFx", ByteOrderMark::Utf16BE, 2},    {"\xEF\xBB", ByteOrderMark::None, 0},
      {"\xFF", ByteOrderMark::None, 0},            {"", ByteOrderMark::None, 0},
      {"[x]\xEF\xBB\xBF", ByteOrderMark::None, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::SniffByteOrderMark(c.bytes), c.mark) << c.bytes;
    // The length is asked for the sniffed mark, so None must map to 0 bytes to skip.
    EXPECT_EQ(text::ByteOrderMarkLength(text::SniffByteOrderMark(c.bytes)), c.length) << c.bytes;
  }
}

TEST(ByteOrderMark, Utf16BytesInBothOrders) {
  // The explicit size keeps the zero bytes; without it the string would end at the first one.
  // Bytes 3F 04 in little-endian order make 0x043F.
  EXPECT_EQ(text::Utf16BytesToUtf16(std::string("A\0\x3F\x04", 4), false), u"A\u043F");
  EXPECT_EQ(text::Utf16BytesToUtf16(std::string("\0A\x04\x3F", 4), true), u"A\u043F");
  // An odd last byte is no code unit.
  EXPECT_EQ(text::Utf16BytesToUtf16(std::string("A\0B", 3), false), u"A");
}

TEST(Lines, SplitAtAnyBreak) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  // A break ends a line and opens none after it, so "a\n" is one line and an empty text has none.
  // CR LF counts as one break.
  const Case cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
      {u"a\n", {u"a"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"\r\n", {u""}},
      {u"a\n\r", {u"a", u""}},  // LF then a lone CR: two breaks
  };
  for (const auto& c : cases) EXPECT_EQ(Owned(text::SplitLines(c.text)), c.lines) << text::U8(c.text);
}

TEST(Lines, SplitAtLineFeeds) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  // The result has one line more than there are line feeds: none gives one line, even for empty
  // text, and "\n\n" gives three.
  const Case cases[] = {
      {u"", {u""}},
      {u"a", {u"a"}},
      {u"a\r\nb\n", {u"a", u"b", u""}},
      {u"a\rb\r\r\nc", {u"a\rb\r", u"c"}},  // a lone CR is text; one CR before the LF goes
      {u"\n\n", {u"", u"", u""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Owned(text::SplitLinesAtLineFeed(c.text)), c.lines) << text::U8(c.text);
}

TEST(FileNames, FolderNameAndDelimiter) {
  struct Case {
    std::u16string path, folder, name;
  };
  // Both slashes separate on every platform, and the last of either kind decides. The folder keeps
  // it, so folder plus name restores the path.
  const Case cases[] = {
      {u"C:\\a\\b.txt", u"C:\\a\\", u"b.txt"},
      {u"/a/b/c.xml", u"/a/b/", u"c.xml"},
      {u"C:\\a/b.txt", u"C:\\a/", u"b.txt"},
      {u"b.txt", u"", u"b.txt"},
      {u"/a/", u"/a/", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FolderOf(c.path), c.folder) << text::U8(c.path);
    EXPECT_EQ(platform::NameOf(c.path), c.name) << text::U8(c.path);
    EXPECT_EQ(platform::FolderOf(c.path) + platform::NameOf(c.path), c.path);
  }
  // Only an added delimiter is the platform's own; one of either kind already there stays.
  const std::u16string d(1, platform::kPathDelimiter);
  EXPECT_EQ(platform::WithTrailingDelimiter(u"x"), u"x" + d);
  EXPECT_EQ(platform::WithTrailingDelimiter(u"x/"), u"x/");
  EXPECT_EQ(platform::WithTrailingDelimiter(u"x\\"), u"x\\");
  EXPECT_EQ(platform::WithTrailingDelimiter(u""), d);
}

TEST(FileNames, AbsolutePathIsInTheCurrentFolder) {
  // x.xml need not exist: only its folder is checked on disk.
  const std::u16string here = platform::AbsolutePath(u"x.xml");
  EXPECT_TRUE(platform::IsRootedPath(here)) << text::U8(here);
  EXPECT_EQ(platform::NameOf(here), u"x.xml");
  EXPECT_TRUE(platform::DirectoryExists(platform::FolderOf(here))) << text::U8(here);
  EXPECT_EQ(platform::AbsolutePath(u"./x.xml"), here);
  EXPECT_EQ(platform::AbsolutePath(here), here);
  // Empty stays empty and does not turn into the current folder.
  EXPECT_EQ(platform::AbsolutePath(u""), u"");
}
