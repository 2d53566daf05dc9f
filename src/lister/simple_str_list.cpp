// The small string list.
#include "lister/simple_str_list.h"

namespace corvina::lister {

void TSimpleStringList::Add(std::u16string AText) {
  if (FCount == FCapacity) {
    // From empty, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
    const int32_t delta = FCapacity < 9 ? 4 : FCapacity <= 64 ? 16 : FCapacity / 4;
    FCapacity += delta;
    FList.reserve(static_cast<size_t>(FCapacity));
  }
  FList.push_back(std::move(AText));
  ++FCount;
}

void TSimpleStringList::Clear() {
  FList.clear();
  FList.shrink_to_fit();
  FCount = 0;
  FCapacity = 0;
}

void TSimpleStringList::AddDelimitedText(std::u16string_view AText, std::u16string_view ADelimiter) {
  // The list is emptied first, so AText must not view a string held in it.
  Clear();
  // An empty delimiter would be found at the same place forever, so the whole text becomes one
  // piece.
  if (ADelimiter.empty()) {
    Add(std::u16string(AText));
    return;
  }
  size_t start = 0;
  for (size_t at = AText.find(ADelimiter); at != std::u16string_view::npos; at = AText.find(ADelimiter, start)) {
    Add(std::u16string(AText.substr(start, at - start)));
    start = at + ADelimiter.size();
  }
  Add(std::u16string(AText.substr(start)));
}

}  // namespace corvina::lister
