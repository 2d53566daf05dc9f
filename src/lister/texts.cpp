// Translating the lister's own texts and filling their placeholders.
#include "lister/texts.h"

#include <vector>

#include "scripthost/lang.h"

namespace corvina::lister {

std::u16string Translate(const scripthost::TLangHost& ALang, const TUiText& AText) {
  return ALang.GetDef(AText.Key, std::u16string(AText.English));
}

std::u16string FillPlaceholders(std::u16string_view ATemplate, std::initializer_list<std::u16string_view> AArgs) {
  const std::vector<std::u16string_view> args(AArgs);
  std::u16string out;
  out.reserve(ATemplate.size());
  for (size_t i = 0; i < ATemplate.size(); ++i) {
    const char16_t c = ATemplate[i];
    if (c == u'%' && i + 1 < ATemplate.size()) {
      const char16_t next = ATemplate[i + 1];
      if (next == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if (next >= u'1' && next <= u'9' && static_cast<size_t>(next - u'1') < args.size()) {
        out += args[static_cast<size_t>(next - u'1')];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace corvina::lister
