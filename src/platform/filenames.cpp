// The parts of a path.
#include "platform/filenames.h"

#include "platform/platform.h"

namespace corvina::platform {

size_t NameStart(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  // In "C:\a\b.txt" the last separator is at 4, so the name starts at 5. A path ending with a
  // separator gives its length, hence an empty name.
  return slash == std::u16string_view::npos ? 0 : slash + 1;
}

std::u16string FolderOf(std::u16string_view path) { return std::u16string(path.substr(0, NameStart(path))); }

std::u16string NameOf(std::u16string_view path) { return std::u16string(path.substr(NameStart(path))); }

std::u16string WithTrailingDelimiter(std::u16string path) {
  // The empty test must come first: back() on an empty string is undefined.
  if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += kPathDelimiter;
  return path;
}

}  // namespace corvina::platform
