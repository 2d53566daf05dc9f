// Covers decoded and scaled by Qt's image classes (the Qt window layer's picture decoder): the
// fixtures' PNG and JPEG, pictures that are not pictures, and headers that declare more than the
// limits, refused before the pixels are allocated.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <cstdint>
#include <string>

#include "lister/cover.h"
#include "lister/qt5/qt_backend.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;
using namespace corvina::lister;

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)}; }

// A PNG whose header declares AWidth x AHeight, with a wrong checksum Qt does not look at before
// it has read the size, and a little image data.
std::string DeclaredPng(uint32_t AWidth, uint32_t AHeight) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(AWidth) + Be32(AHeight) +
         std::string("\x08\x02\x00\x00\x00", 5) + Be32(0) + Be32(9) + "IDAT" +
         std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9) + Be32(0);
}

std::string Encoded(const char* format) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

TEST(QtCover, DecodesAndStretchesRealPictures) {
  auto decoder = qt5::CreateQtPictureDecoder();
  auto png = platform::ReadFileBytes(text::Utf8ToUtf16(CORVINA_TEST_FIXTURES_DEFAULT "/image.png"));
  ASSERT_TRUE(png.has_value());
  struct Case {
    const char* what;
    std::string bytes;
    int32_t w, h;
  } cases[] = {{"the fixture's PNG", *png, 64, 64}, {"a JPEG", Encoded("JPG"), 40, 30}, {"a BMP", Encoded("BMP"), 40, 30}};
  for (const Case& c : cases) {
    auto picture = decoder->Decode(c.bytes, kCoverLimits);
    ASSERT_NE(picture, nullptr) << c.what;
    EXPECT_EQ(picture->Width(), c.w) << c.what;
    EXPECT_EQ(picture->Height(), c.h) << c.what;
    const auto* image = reinterpret_cast<const QImage*>(picture->Handle());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(c.w, c.h));
    auto scaled = decoder->Stretch(*picture, 10, 249);
    ASSERT_NE(scaled, nullptr) << c.what;
    EXPECT_EQ(scaled->Width(), 10);
    EXPECT_EQ(scaled->Height(), 249);
    EXPECT_EQ(decoder->Stretch(*picture, 0, 10), nullptr);
    EXPECT_EQ(decoder->Stretch(*picture, 10, 16385), nullptr);
  }
  // The core's pipeline over it: a cover line's two pictures.
  TCoverCache covers(decoder.get());
  std::string b64 = QByteArray::fromStdString(*png).toBase64().toStdString();
  auto line = covers.Prepare(text::Utf8ToUtf16(b64), 100, 5, 3);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->FullWidth, 64);
  EXPECT_EQ(line->Cover->Height(), 94);
}

TEST(QtCover, RefusesWhatIsNoPictureAndWhatExceedsTheLimits) {
  auto decoder = qt5::CreateQtPictureDecoder();
  auto png = *platform::ReadFileBytes(text::Utf8ToUtf16(CORVINA_TEST_FIXTURES_DEFAULT "/image.png"));
  struct Case {
    const char* what;
    std::string bytes;
    TPictureLimits limits;
  } cases[] = {
      {"nothing", std::string(), kCoverLimits},
      {"text", "not a picture at all", kCoverLimits},
      {"a header cut short", png.substr(0, 20), kCoverLimits},
      {"more pixels than allowed", png, {kCoverLimits.MaxBytes, 64 * 63, 16384}},
      {"a side longer than allowed", png, {kCoverLimits.MaxBytes, kCoverLimits.MaxPixels, 63}},
      {"more bytes than allowed", png, {png.size() - 1, kCoverLimits.MaxPixels, 16384}},
      // 2.7 GB of pixels declared in a hundred bytes: refused from the header.
      {"a 30,000 x 30,000 header", DeclaredPng(30000, 30000), kCoverLimits},
  };
  for (const Case& c : cases) EXPECT_EQ(decoder->Decode(c.bytes, c.limits), nullptr) << c.what;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt's image plugins (JPEG) are found through the application; no display is needed.
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
