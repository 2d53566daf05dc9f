// The report's drawing backend and picture decoder in Double Commander's Qt 5 build: fonts are
// QFonts (faces resolved by fontconfig through Qt), the Ay height is measured with QFontMetrics,
// brushes are solid QColors, the system colours come from the application's palette, and covers
// are decoded and scaled by QImageReader and QImage. The draw manager owns what it creates here and
// gives it back through DeleteFont and DeleteBrush.
#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>
#include <memory>
#include <string_view>

#include "lister/cover.h"
#include "lister/draw_backend.h"

namespace corvina::lister::qt5 {

class TQtDrawBackend final : public TDrawBackend {
 public:
  TGdiHandle CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) override;
  void DeleteFont(TGdiHandle AFont) override;
  TGdiHandle SystemFont() override;
  int32_t MeasureAyHeight(TGdiHandle AFont) override;
  TGdiHandle CreateSolidBrush(uint32_t AColorRef) override;
  void DeleteBrush(TGdiHandle ABrush) override;
  uint32_t SysColor(TSysColor AColor) override;

  // Fonts and brushes made and not yet deleted (the benchmark's and the tests' leak check).
  int64_t LiveObjects() const { return FLive; }

 private:
  std::unique_ptr<QFont> FSystem;
  int64_t FLive = 0;
};

// The one backend of the layer, made on first use (the QApplication must exist by then).
TQtDrawBackend& QtDrawBackend();

// A font handle's QFont; the application's font for 0.
const QFont& FontOf(TGdiHandle AFont);
// A brush handle's colour.
inline const QColor& ColorOf(TGdiHandle ABrush) { return *reinterpret_cast<const QColor*>(ABrush); }
// A colour reference (red in bits 0 to 7) as a QColor.
QColor FromColorRef(uint32_t AColorRef);

// Width in pixels of a UTF-16 text in a font.
int32_t TextWidth(TGdiHandle AFont, std::u16string_view AText);

// Covers: pictures whose Handle is the QImage* they own.
std::unique_ptr<TPictureDecoder> CreateQtPictureDecoder();

}  // namespace corvina::lister::qt5
