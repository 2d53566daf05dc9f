// Portable text conversions: UTF-8, UTF-16, UTF-32 and ISO 8859-1.
#include "platform/text.h"

namespace corvina::text {

namespace {
// Stands in for input that is not a valid character, so the decoders here go on instead of
// failing.
constexpr char32_t kReplacement = 0xFFFD;

// Surrogate values and numbers above 0x10FFFF become the replacement, so the output is well
// formed. For 0x1F600, subtracting 0x10000 leaves 0xF600; its upper bits 0x3D and lower ten bits
// 0x200 give the pair D83D DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x110000 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Does not check cp: the caller must pass a valid code point, which NextUtf16 ensures by replacing
// lone surrogates. 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads one code point from UTF-16 at i, advancing i.
char32_t NextUtf16(std::u16string_view s, size_t& i) {
  // i must be below s.size() on entry. An unpaired high surrogate consumes only itself, so the
  // unit after it is read normally by the next call.
  char16_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      char32_t lo = s[i++];
      return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (lo - 0xDC00);
    }
    return kReplacement;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return kReplacement;
  return c;
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input: a sequence never gives more UTF-16 units than it has bytes, as even four
  // bytes make just a pair.
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // min is the smallest value that needs this length. It exposes overlong forms: C0 80 decodes
    // to 0, which is below 0x80, and is rejected.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else { out.push_back(static_cast<char16_t>(kReplacement)); ++i; continue; }
    // The sequence is cut off by the end of the text. Only its first byte is replaced, so the
    // continuation bytes left over each give a replacement of their own.
    if (i + len > n) { out.push_back(static_cast<char16_t>(kReplacement)); ++i; continue; }
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Advances by one byte and not by len, so a valid character after a damaged lead byte is kept:
    // C3 41 gives the replacement and then "A".
    if (!ok || cp < min) { out.push_back(static_cast<char16_t>(kReplacement)); ++i; continue; }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  // A starting size only; a single unit can need three bytes, and the string then grows.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf8(out, NextUtf16(s, i));
  return out;
}

std::u16string Utf32ToUtf16(std::u32string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf16(out, c);
  return out;
}

std::u32string Utf16ToUtf32(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(NextUtf16(s, i));
  return out;
}

std::string Utf16ToLatin1(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return out;
}

std::u16string Latin1ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  // The cast prevents sign extension where char is signed: byte E9 must become 00E9, not FFE9.
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::u16string AsciiUpper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = AsciiUpper(c);
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Letters outside ASCII must match exactly, so the result does not depend on a locale. Equal
// length is required, and two empty strings are equal.
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

ByteOrderMark SniffByteOrderMark(std::string_view bytes) {
  // substr shortens its count at the end of the data, so input of fewer than three bytes compares
  // unequal instead of reading past the end.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ByteOrderMark::Utf8;
  if (bytes.substr(0, 2) == "\xFF\xFE") return ByteOrderMark::Utf16LE;
  if (bytes.substr(0, 2) == "\xFE\xFF") return ByteOrderMark::Utf16BE;
  return ByteOrderMark::None;
}

size_t ByteOrderMarkLength(ByteOrderMark mark) {
  switch (mark) {
    case ByteOrderMark::Utf8: return 3;
    case ByteOrderMark::Utf16LE:
    case ByteOrderMark::Utf16BE: return 2;
    case ByteOrderMark::None: break;
  }
  return 0;
}

std::u16string Utf16BytesToUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // The condition requires a full pair, so an odd last byte is dropped. 41 00 in little-endian and
  // 00 41 in big-endian order both give 0x0041.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
    auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
    out.push_back(static_cast<char16_t>(lo | hi << 8));
  }
  return out;
}

// CR, LF and CRLF each end a line, and a break at the very end adds no empty line: "a\r\nb\n"
// gives "a" and "b". The views point into text, which must outlive them.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the LF of a CRLF, which would otherwise count as a second, empty line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Differs from SplitLines in two ways: a CR alone does not split, and the part after the last LF
// is kept even when empty. "a\n" gives "a" and "", and empty text gives one empty line. The views
// point into text here too.
std::vector<std::u16string_view> SplitLinesAtLineFeed(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(u'\n', start);
    std::u16string_view line = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::u16string_view::npos) return lines;
    // May equal text.size() after a final LF; find and substr both accept that position, and the
    // next round adds the empty last line and returns.
    start = end + 1;
  }
}

}  // namespace corvina::text
