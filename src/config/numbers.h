// Whole-number text: optional leading blanks, an optional sign, then decimal digits or a
// hexadecimal number introduced by "$", x, X, 0x or 0X; nothing may follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvina::config {

std::optional<int32_t> ParseWholeNumber32(std::u16string_view text);
std::optional<int64_t> ParseWholeNumber64(std::u16string_view text);
std::optional<int32_t> ParseWholeNumber32(std::string_view utf8);

}  // namespace corvina::config
