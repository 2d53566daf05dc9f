// The Qt 5 drawing backend and picture decoder (qt_backend.h).
#include "lister/qt5/qt_backend.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QString>

namespace corvina::lister::qt5 {

namespace {

QString ToQString(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<int>(s.size())); }

TRgb Rgb(const QColor& c) {
  return (static_cast<TRgb>(c.red()) << 16) | (static_cast<TRgb>(c.green()) << 8) | static_cast<TRgb>(c.blue());
}

}  // namespace

QFont MakeFont(const TFontSpec& ASpec) {
  if (ASpec.Size <= 0) return QApplication::font();
  QFont font(ToQString(ASpec.Face));
  font.setPixelSize(ASpec.Size);
  font.setBold((ASpec.Style & fsBold) != 0);
  font.setItalic((ASpec.Style & fsItalic) != 0);
  font.setUnderline((ASpec.Style & fsUnderline) != 0);
  font.setStrikeOut((ASpec.Style & fsStrikeOut) != 0);
  return font;
}

// The height Qt lays the text "Ay" out in: the font's ascent and descent, as GDI's text extent.
int32_t TQtDrawBackend::MeasureAyHeight(const TFontSpec& ASpec) {
  return QFontMetrics(MakeFont(ASpec)).size(Qt::TextSingleLine, QStringLiteral("Ay")).height();
}

TRgb TQtDrawBackend::SysColor(TSysColor AColor) {
  const QPalette palette = QApplication::palette();
  switch (AColor) {
    case scWindowText: return Rgb(palette.color(QPalette::Active, QPalette::Text));
    case scButtonFace: return Rgb(palette.color(QPalette::Active, QPalette::Button));
    case scWindow: return Rgb(palette.color(QPalette::Active, QPalette::Base));
    case scHighlightText: return Rgb(palette.color(QPalette::Active, QPalette::HighlightedText));
    case scHighlight: return Rgb(palette.color(QPalette::Active, QPalette::Highlight));
  }
  return 0;
}

TQtDrawBackend& QtDrawBackend() {
  static TQtDrawBackend backend;
  return backend;
}

const QFont& TQtFonts::Font(const TFontSpec& ASpec) {
  return **FFonts.Get(ASpec, [&] { return std::make_unique<QFont>(MakeFont(ASpec)); });
}

int32_t TextWidth(const QFont& AFont, std::u16string_view AText) {
  return QFontMetrics(AFont).horizontalAdvance(ToQString(AText));
}

// ---- pictures -------------------------------------------------------------------------------------

namespace {

class TQtPicture : public TPicture {
 public:
  explicit TQtPicture(QImage AImage) : FImage(std::move(AImage)) {}
  int32_t Width() const override { return FImage.width(); }
  int32_t Height() const override { return FImage.height(); }
  uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(&FImage); }

 private:
  QImage FImage;
};

class TQtPictureDecoder : public TPictureDecoder {
 public:
  std::unique_ptr<TPicture> Decode(std::string_view ABytes, const TPictureLimits& ALimits) override {
    if (ABytes.empty() || ABytes.size() > ALimits.MaxBytes) return nullptr;
    // The bytes are read in place: the buffer lives only for this call.
    QByteArray bytes = QByteArray::fromRawData(ABytes.data(), static_cast<int>(ABytes.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
    QImageReader reader(&buffer);
    // The size the header declares, checked before any pixel is allocated.
    const QSize declared = reader.size();
    if (!declared.isValid() || !SizeWithinLimits(declared.width(), declared.height(), ALimits)) return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return nullptr;
    if (!SizeWithinLimits(image.width(), image.height(), ALimits)) return nullptr;
    return std::make_unique<TQtPicture>(std::move(image));
  }

  std::unique_ptr<TPicture> Stretch(const TPicture& APicture, int32_t AWidth, int32_t AHeight) override {
    if (AWidth < 1 || AHeight < 1 || AWidth > 16384 || AHeight > 16384) return nullptr;
    const auto* source = reinterpret_cast<const QImage*>(APicture.Handle());
    QImage scaled = source->scaled(AWidth, AHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return nullptr;
    return std::make_unique<TQtPicture>(std::move(scaled));
  }
};

}  // namespace

std::unique_ptr<TPictureDecoder> CreateQtPictureDecoder() { return std::make_unique<TQtPictureDecoder>(); }

}  // namespace corvina::lister::qt5
