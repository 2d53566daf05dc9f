// Whole-number text, as the configuration and the field conversions read it.
#include "config/numbers.h"

#include <limits>

namespace corvina::config {

namespace {

// Shared by the UTF-16 and UTF-8 entry points. It works in 64 bits whatever the target width, and
// min and max reject what the caller's type can't hold. Hexadecimal text is a magnitude too:
// "$FFFFFFFF" is out of range for 32 bits, not -1, and "-$10" gives -16.
template <typename Char>
std::optional<int64_t> Parse(std::basic_string_view<Char> s, int64_t min, int64_t max) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Blank text, a lone sign and a bare prefix such as "0x" end here, as no digit is left.
  if (i >= s.size()) return std::nullopt;
  // Accumulate as a magnitude with one unit of room for the most negative value.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    unsigned digit;
    Char c = s[i];
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    // Tests before multiplying, so value never passes limit. With a 32-bit maximum, 214748364
    // followed by 7 passes since (2147483647 - 7) / 10 is 214748364; followed by 8 the quotient is
    // 214748363 and the text is refused.
    if (value > (limit - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  // Subtracting 1 before the cast keeps the magnitude 2^63 within int64_t. Zero is handled apart
  // because value - 1 would wrap.
  if (negative) return value == 0 ? 0 : -static_cast<int64_t>(value - 1) - 1;
  return static_cast<int64_t>(value);
}

}  // namespace

std::optional<int32_t> ParseWholeNumber32(std::u16string_view text) {
  auto v = Parse(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<int64_t> ParseWholeNumber64(std::u16string_view text) {
  return Parse(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::optional<int32_t> ParseWholeNumber32(std::string_view utf8) {
  auto v = Parse(utf8, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

}  // namespace corvina::config
