// Stream-kind names.
#include "media/stream_kinds.h"

#include <array>

#include "platform/text.h"

namespace corvina::media {

namespace {

// At the ordinal of their kind.
constexpr std::array<std::u16string_view, Stream_Max> kKindNames = {
    u"General", u"Video", u"Audio", u"Text", u"Other", u"Image", u"Menu"};

}  // namespace

std::u16string_view StreamKindName(int AKind) {
  // The test is made on the signed value, so -1 from StreamKindFromName gives an empty name and
  // never reaches the cast, where it would become a huge index.
  if (AKind < 0 || AKind >= Stream_Max) return {};
  return kKindNames[static_cast<size_t>(AKind)];
}

int StreamKindFromName(std::u16string_view AName) {
  // The table stands in ordinal order, so the index is the kind: "audio" matches entry 2 and gives
  // 2.
  for (size_t i = 0; i < kKindNames.size(); ++i)
    if (text::EqualsIgnoreAsciiCase(AName, kKindNames[i])) return static_cast<int>(i);
  return -1;
}

}  // namespace corvina::media
