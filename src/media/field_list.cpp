// The library's parameter list ("Info_Parameters_CSV") as names with their stream kinds.
#include "media/media_library.h"
#include "media/stream_kinds.h"
#include "platform/text.h"

namespace corvina::media {

namespace {

// Blanks and control characters off both ends.
std::u16string_view Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

std::vector<TMIFieldEntry> ParseFieldList(std::u16string_view text) {
  std::vector<TMIFieldEntry> fields;
  int section = Stream_General;
  for (std::u16string_view line : text::SplitLines(text)) {
    if (line.empty()) {
      fields.push_back({u"", kFieldNoKind});
      continue;
    }
    size_t semicolon = line.find(u';');
    if (semicolon != std::u16string_view::npos) {
      fields.push_back({std::u16string(Trim(line.substr(0, semicolon))), static_cast<uint32_t>(section)});
      continue;
    }
    int heading = StreamKindFromName(line);  // a heading names its stream kind
    if (heading >= 0) {
      section = heading;
      fields.push_back({u"", kFieldNoKind});
    } else {
      fields.push_back({std::u16string(line), 0});
    }
  }
  return fields;
}

}  // namespace corvina::media
