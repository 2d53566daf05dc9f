// The library's parameter list ("Info_Parameters_CSV") as names with their stream kinds.
#include "media/media_library.h"
#include "media/stream_kinds.h"

namespace corvina::media {

namespace {

// Blanks and control characters off both ends.
std::u16string_view Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// Lines split at CR, LF or CRLF; a break at the very end starts no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::vector<TMIFieldEntry> ParseFieldList(std::u16string_view text) {
  std::vector<TMIFieldEntry> fields;
  int section = Stream_General;
  for (std::u16string_view line : SplitLines(text)) {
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
