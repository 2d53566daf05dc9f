// A small list of strings; the standard view splits the library's text report with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::lister {

class TSimpleStringList {
 public:
  // Grows the capacity by 4 below 9 entries, by 16 up to 64, and by a quarter above.
  void Add(std::u16string AText);
  // 0-based; the caller stays below Count().
  const std::u16string& Get(int32_t AIndex) const { return FList[static_cast<size_t>(AIndex)]; }
  void Clear();
  // Clears the list, then appends every piece before an occurrence of ADelimiter and finally the
  // rest after the last one, even when empty: "a\r\nb\r\n" at CR LF gives a, b and "".
  void AddDelimitedText(std::u16string_view AText, std::u16string_view ADelimiter);

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }

 private:
  std::vector<std::u16string> FList;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
};

}  // namespace corvina::lister
