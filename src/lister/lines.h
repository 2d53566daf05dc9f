// The report's lines: headers, sub-headers, name-and-value lines and cover lines, in display
// order. A report owns its lines; a window layer keeps only references to them as item data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvina::lister {

enum TLineType : uint8_t {
  ltInfo,      // a name and a value
  ltInfoEven,  // made by no operation; painted like ltInfo
  ltHeader,
  ltSubHeader,
  ltCover,
};

// A decoded picture owned by the window system's decoder (a bitmap on Windows, a pixbuf on
// Linux); the complete type is in lister/cover.h. Lines hold pictures through shared_ptr, so they
// can be freed where that type is not known, and so that the cover lines of one report share the
// one decoded picture of the file.
class TPicture;

class TListData {
 public:
  TListData() = default;
  explicit TListData(TLineType AType) : LineType(AType) {}
  TListData(TLineType AType, std::u16string AName, std::u16string AData)
      : LineType(AType), FName(std::move(AName)), FData(std::move(AData)) {}
  virtual ~TListData() = default;

  TLineType LineType = ltInfo;
  std::u16string FName;  // header text, field name or cover caption
  std::u16string FData;  // the value of an info line; empty for other kinds
  bool EvenLine = false;  // painted with the second line colour
};

// A cover line. Every ltCover line is one of these, and nothing else is.
class TListImageData : public TListData {
 public:
  TListImageData() : TListData(ltCover) {}

  std::shared_ptr<const TPicture> Cover;  // the picture scaled to W x H, painted in the row
  int32_t X = 0;  // offsets of the painted picture from the row's left and top edges
  int32_t Y = 0;
  int32_t W = 0;
  int32_t H = 0;
  std::shared_ptr<const TPicture> FullCover;  // the picture at its own size
  int32_t FullWidth = 0;
  int32_t FullHeight = 0;
};

// The line as a cover line, or null when it is none (or there is no line).
inline const TListImageData* AsCover(const TListData* ALine) {
  return ALine != nullptr && ALine->LineType == ltCover ? static_cast<const TListImageData*>(ALine) : nullptr;
}

using TLines = std::vector<std::unique_ptr<TListData>>;

}  // namespace corvina::lister
