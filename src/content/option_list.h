// Writes MediaInfo's list of parameters to a file: an ini file (name=description under
// [stream kind] sections) or an aligned plain-text table.
#pragma once

#include <string>
#include <vector>

namespace corvina::content {

// The lines of either form from the library's Info_Parameters_CSV text.
std::vector<std::u16string> FormatParameterList(const std::u16string& csv, bool ini);

// False when the library or its Option entry point is missing, or the file cannot be written.
// A library this process already had loaded stays loaded.
bool SaveLibraryOptionsList(const std::u16string& outputFile);

}  // namespace corvina::content
