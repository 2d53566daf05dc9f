// The report's drawing backend and picture decoder in Double Commander's Qt 5 build: fonts are
// QFonts made from the report's font specifications (faces resolved by fontconfig through Qt) and
// kept per window, the Ay height is measured with QFontMetrics, colours are QColors of the
// report's values, the system colours come from the application's palette, and covers are decoded
// and scaled by QImageReader and QImage.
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
  int32_t MeasureAyHeight(const TFontSpec& ASpec) override;
  TRgb SysColor(TSysColor AColor) override;
};

// The one backend of the layer (the QApplication must exist when it is used).
TQtDrawBackend& QtDrawBackend();

// The QFont a TFontSpec describes: the face, ASpec.Size pixels high, bold, italic, underlined and
// struck out by its style; the application's font for a Size of 0.
QFont MakeFont(const TFontSpec& ASpec);
inline QColor ToQColor(TRgb AColor) {
  return QColor(static_cast<int>(RedOf(AColor)), static_cast<int>(GreenOf(AColor)), static_cast<int>(BlueOf(AColor)));
}

// One window's fonts, at most kMaxCachedFonts, freed with it.
class TQtFonts {
 public:
  const QFont& Font(const TFontSpec& ASpec);

 private:
  TObjectCache<TFontSpec, std::unique_ptr<QFont>> FFonts{kMaxCachedFonts};
};

// Width in pixels of a UTF-16 text in a font.
int32_t TextWidth(const QFont& AFont, std::u16string_view AText);

// Covers: pictures whose Handle is the QImage* they own.
std::unique_ptr<TPictureDecoder> CreateQtPictureDecoder();

}  // namespace corvina::lister::qt5
