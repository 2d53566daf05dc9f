// Row geometry for windows that paint the report's rows themselves.
#include "lister/row_layout.h"

#include <algorithm>

#include "lister/draw_manager.h"
#include "lister/report.h"

namespace corvina::lister {

void TRowLayout::Build(const TReport& AReport, const std::function<int64_t(std::u16string_view)>& AValueWidth) {
  const TDrawManager& dm = AReport.Drawing();
  FTops.assign(1, 0);
  FTops.reserve(AReport.Lines().size() + 1);
  int64_t widest = 0;
  for (const auto& line : AReport.Lines()) {
    FTops.push_back(FTops.back() + dm.ItemHeight(line.get(), dm.DrawInfo.LineHeight));
    if (!line->FData.empty()) widest = std::max<int64_t>(widest, AValueWidth(line->FData));
  }
  FExtent = dm.HorizontalExtent(widest);
}

int32_t TRowLayout::LineAt(double AY) const {
  if (AY < 0 || FTops.size() < 2) return -1;
  auto it = std::upper_bound(FTops.begin(), FTops.end(), static_cast<int32_t>(AY));
  const int32_t line = static_cast<int32_t>(it - FTops.begin()) - 1;
  return line < Count() ? line : -1;
}

}  // namespace corvina::lister
