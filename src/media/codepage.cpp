// Code-page repair of tag texts.
#include "media/codepage.h"

#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::media {

std::u16string RepairCodepage(const std::u16string& V) {
  std::u16string W;
  W.reserve(V.size());
  for (char16_t c : V)
    if (c != u'?') W.push_back(c);
  if (W.empty()) return W;
  std::string B = text::Utf16ToLatin1(W);
  std::u16string R = platform::AnsiToUtf16(B);
  // A byte the ANSI code page cannot read comes back as '?' on Windows; a UTF-8 ANSI code page
  // (Linux) marks it U+FFFD instead. Either means the text was not mis-decoded ANSI.
  for (char16_t c : R)
    if (c == u'?' || c == 0xFFFD) return W;
  return R;
}

}  // namespace corvina::media
