// What the content plugin tells the host besides fields and values: which files to ask about
// (the detect string) and which way a column sorts first.
#pragma once

#include <cstdint>
#include <string>

namespace corvina::content {

// The detect string for a Formats match form (".AVI|.MKV|"): EXT="AVI" | EXT="MKV", in the order
// of Formats. Empty when a format cannot be written in the host's expression (a quote, a
// control or non-ASCII character): the host then asks about every file and Formats decides, so
// no handled file is ever kept from the plugin.
std::string DetectStringFor(const std::u16string& formatsMatchForm);

// ContentGetDetectString: the detect string of the configuration's Formats, zero-terminated.
// The host stores what it gets and tests files by it, so a cut expression would hide handled
// files or be unreadable: when the whole string does not fit into AMaxLen bytes, the empty
// string is written instead. Nothing for a null buffer or a size below 1.
void CopyDetectString(char* ADetectString, int32_t AMaxLen);

// ContentGetDefaultSortOrder: -1 (largest or newest first, as the host's own size and date
// columns sort) for number and date fields, 1 (a..z) for text fields and any other index.
int32_t DefaultSortOrder(int32_t FieldIndex);

}  // namespace corvina::content
