// Text helpers of the script function library: decimal-number text, placeholder formatting
// (Format / StrFormat) and duration formatting (TimingFormat).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/pascalc.h"
#include "script/value.h"

namespace corvina::scripthost {

// Decimal-number text: blanks (codes 0 to 32) trimmed, then an optional sign, digits, optionally
// a full stop and digits, optionally E or e with an optional sign and digits. Either digit run may
// be empty (a lone "." and "e5" read as 0), but something must follow the sign. The decimal mark
// is always the full stop. False for other text and for values beyond the range of a double.
bool ParseDecimalText(std::u16string_view S, double& R);

// One placeholder text ("%-8.2f", "%%d" ...) formatted with one argument. nullopt when a number
// placeholder cannot be formatted (argument not a number, malformed placeholder); throws
// script::EScriptError when an s placeholder is malformed. Letters other than d x e f g n s
// give empty text. A width or a number of digits that would make the text longer than
// AMaxLength units (0: no bound) throws script::EStringLimit before anything is built.
std::optional<std::u16string> FormatPlaceholder(std::u16string_view APlaceholder,
                                                const script::TValue& AArg, size_t AMaxLength = 0);
// Walks AFormat, formatting the i-th placeholder with AArgs[i-1]; placeholders beyond the
// arguments give nothing, an unterminated one is copied as it stands. Throws
// script::EStringLimit when the text grows beyond AMaxLength units (0: no bound).
std::u16string FormatText(std::u16string_view AFormat, const std::vector<script::TValue>& AArgs,
                          size_t AMaxLength = 0);

// The text message of a malformed s placeholder.
std::u16string FormatErrorMessage(std::u16string_view APlaceholder);

// Pattern with %h %hh %hhh, %m %mm, %s %ss, %f %ff %fff and %z replaced for a duration of
// AMilliseconds.
std::u16string TimingFormatText(std::u16string_view APattern, uint32_t AMilliseconds);

}  // namespace corvina::scripthost
