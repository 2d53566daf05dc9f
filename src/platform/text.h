// Portable text conversions, comparisons, byte-order marks and lines.
// UTF-8 <-> UTF-16 and ISO 8859-1 need no OS help, so they live here rather than behind the
// per-OS files; the system ANSI code page and Unicode case mapping are in platform.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::text {

// Invalid sequences become U+FFFD; never throws.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-32 (Linux wchar_t) <-> UTF-16.
std::u16string Utf32ToUtf16(std::u32string_view utf32);
std::u32string Utf16ToUtf32(std::u16string_view utf16);

// ISO 8859-1 (code page 28591): one byte per character; characters above U+00FF become '?'.
std::string Utf16ToLatin1(std::u16string_view text);
std::u16string Latin1ToUtf16(std::string_view bytes);

// ASCII-only case handling (letters a-z / A-Z), as the plugin's name comparisons use.
char16_t AsciiUpper(char16_t c);
std::u16string AsciiUpper(std::u16string_view s);
std::string AsciiUpper(std::string_view s);
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The byte-order mark a file's bytes start with: EF BB BF, FF FE or FE FF. Which marks a reader
// honours, and what it does without one, is the reader's own rule.
enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE };
ByteOrderMark SniffByteOrderMark(std::string_view bytes);
// 3, 2 or 2 bytes; 0 for None.
size_t ByteOrderMarkLength(ByteOrderMark mark);
// Bytes (without a mark) as UTF-16 code units in the given byte order; an odd last byte is dropped.
std::u16string Utf16BytesToUtf16(std::string_view bytes, bool bigEndian);

// Lines ending at CR, LF or CR LF; a break at the very end starts no further line, so an empty
// text has no lines.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);
// Lines ending at LF, each without one CR before its LF; every LF ends a line, so a text ending
// with one has an empty last line and an empty text has one empty line. A lone CR is text.
std::vector<std::u16string_view> SplitLinesAtLineFeed(std::u16string_view text);

// Convenience for literals in tests and messages.
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }
inline std::string U8(std::u16string_view utf16) { return Utf16ToUtf8(utf16); }

}  // namespace corvina::text
