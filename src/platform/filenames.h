// The parts of a path, portable. Both '\' and '/' separate folders on every OS, as everywhere
// else in Corvina (a Windows path may carry either; a Linux path never holds '\' in a name the
// product reads).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvina::platform {

// Index of the name part: just past the last separator, 0 when there is none.
size_t NameStart(std::u16string_view path);
// The folder part ending with its separator, ready to have a name appended ("C:\a\b.txt" gives
// "C:\a\"); empty for a path without a separator.
std::u16string FolderOf(std::u16string_view path);
// The name part ("C:\a\b.txt" gives "b.txt").
std::u16string NameOf(std::u16string_view path);
// The path ending with a separator: kPathDelimiter appended unless it ends with one already
// (an empty path becomes the separator alone).
std::u16string WithTrailingDelimiter(std::u16string path);

}  // namespace corvina::platform
