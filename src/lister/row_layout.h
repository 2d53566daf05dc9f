// The rows of a report in a window that lays them out and paints them itself (GTK, Qt; the Win32
// list box does its own): the top of each line's row, the total height, the horizontal extent,
// and the line under a point.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace corvina::lister {

class TReport;

class TRowLayout {
 public:
  // The rows of the report's lines at the heights of its draw manager; the extent is the info
  // margin plus the widest value, AValueWidth measuring a value in the info font.
  void Build(const TReport& AReport, const std::function<int64_t(std::u16string_view)>& AValueWidth);

  int32_t Count() const { return static_cast<int32_t>(FTops.size()) - 1; }
  // The line whose row holds the point at AY; -1 above the first and below the last.
  int32_t LineAt(double AY) const;
  int32_t Top(int32_t ALine) const { return FTops[static_cast<size_t>(ALine)]; }
  int32_t Height(int32_t ALine) const { return FTops[static_cast<size_t>(ALine) + 1] - FTops[static_cast<size_t>(ALine)]; }
  int32_t TotalHeight() const { return FTops.back(); }
  int32_t Extent() const { return FExtent; }

 private:
  std::vector<int32_t> FTops = std::vector<int32_t>(1, 0);  // one entry more than lines
  int32_t FExtent = 0;
};

}  // namespace corvina::lister
