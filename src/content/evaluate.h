// Formula evaluation and the conversion of value texts to the host's field types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "content/fields.h"
#include "script/pascalc.h"

namespace corvina::content {

// The value text of a field or unit for the current source values. fileName is the file being
// processed (named in the report of a failing script).
std::u16string EvaluateFormula(const TUFData& U, const TFieldHost& host, script::TPasCalc& calc,
                               const std::u16string& fileName);

struct MediaDateTime {
  int year, month, day, hour, minute, second, millisecond;
};
// "yyyy-MM-dd", optionally " hh:mm", ":ss" and ".zzz"; an "UTC " mark in front (and, as newer
// MediaInfo versions write it, " UTC" behind) is dropped.
std::optional<MediaDateTime> ParseMediaDateTime(const std::u16string& V);
// 100-nanosecond intervals since 1601-01-01 (the host's FILETIME), no time-zone conversion.
uint64_t ToFileTime(const MediaDateTime& d);

// Writes V converted to the field type R into the host's buffer (maxlen bytes) and returns the
// result code.
int32_t ConvertValue(const std::u16string& V, int32_t R, void* FieldValue, int32_t maxlen);

}  // namespace corvina::content
