// The rules that act on a report's lines for the user: the clipboard texts of a selection, the
// selection a right click leaves, and the text search.
#include "hostapi/listplug.h"
#include "lister/report.h"
#include "lister/texts.h"
#include "scripthost/services.h"
#include "scripthost/casemap.h"

namespace corvina::lister {

namespace {
inline constexpr const char16_t* kLineEnd = u"\r\n";
inline constexpr const char16_t* kNameValueSeparator = u" : ";

bool IsHeader(const TListData& L) { return L.LineType == ltHeader || L.LineType == ltSubHeader; }
}  // namespace

std::u16string TReport::CopyText(const std::vector<bool>& ASelected, bool ANamesAndValues) const {
  std::u16string out;
  const size_t n = std::min(ASelected.size(), FLines.size());
  for (size_t i = 0; i < n; ++i) {
    if (!ASelected[i]) continue;
    const TListData* L = FLines[i].get();
    if (L == nullptr || L->LineType == ltCover) continue;
    if (!ANamesAndValues) {
      if (IsHeader(*L)) continue;
      out += L->FData;
      out += kLineEnd;
    } else {
      out += L->FName;
      if (!IsHeader(*L)) {
        out += kNameValueSeparator;
        out += L->FData;
      }
      out += kLineEnd;
    }
  }
  return out;
}

std::vector<bool> TReport::RightClickSelection(std::vector<bool> ASelected, int32_t AItem) const {
  ASelected.resize(FLines.size(), false);
  if (AItem < 0 || static_cast<size_t>(AItem) >= FLines.size()) return ASelected;
  if (ASelected[static_cast<size_t>(AItem)]) return ASelected;
  for (size_t i = 0; i < ASelected.size(); ++i)
    if (FLines[i] == nullptr || FLines[i]->LineType != ltCover) ASelected[i] = false;
  ASelected[static_cast<size_t>(AItem)] = true;
  return ASelected;
}

TSearchResult TReport::Search(std::u16string_view AText, int32_t AFlags) {
  if (AFlags & hostapi::lcs_findfirst) FSearchPos = -1;
  const std::u16string needle = scripthost::LowerCaseUnicode(AText);
  for (size_t i = static_cast<size_t>(FSearchPos + 1); i < FLines.size(); ++i) {
    const TListData* L = FLines[i].get();
    if (L == nullptr) continue;
    if (scripthost::LowerCaseUnicode(L->FName).find(needle) != std::u16string::npos ||
        scripthost::LowerCaseUnicode(L->FData).find(needle) != std::u16string::npos) {
      FSearchPos = static_cast<int32_t>(i);
      return {FSearchPos, std::nullopt};
    }
  }
  FSearchPos = -1;
  return {-1, TReportMessage{Translate(FServices->Lang, kNotFoundCaptionText), std::u16string(AText), miNone}};
}

}  // namespace corvina::lister
