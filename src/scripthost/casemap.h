// Lower-casing through the platform's Unicode case tables.
#pragma once

#include <string>
#include <string_view>

namespace corvina::scripthost {

// Every character of the Basic Multilingual Plane mapped to its lower-case form; the length never
// changes, so positions found in the result are positions in the original.
std::u16string LowerCaseUnicode(std::u16string_view S);

}  // namespace corvina::scripthost
