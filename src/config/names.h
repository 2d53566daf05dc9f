// Configuration names (sources, replacement lists, function libraries).
#pragma once

#include <string_view>

namespace corvina::config {

// Non-empty and made only of ASCII letters, digits and '_' (digits may come first). Checked on
// the UTF-8 form, so any non-ASCII character fails.
inline bool IsValidConfigName(std::string_view utf8) {
  if (utf8.empty()) return false;
  for (char c : utf8) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace corvina::config
