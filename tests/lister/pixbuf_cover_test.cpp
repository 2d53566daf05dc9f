// Cover lines from real pictures on Linux: the gdk-pixbuf decoder and the cover pipeline over
// the fixtures' PNG and the JPEG that MediaInfo gives as base64 from an MP3's tag, with the
// faults a file can carry (several pictures, junk, pictures that are not pictures, bombs).
#include <gtest/gtest.h>

#include <string>

#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/gtk2/pixbuf_decoder.h"
#include "media/mediainfo_dll.h"
#include "media/media_library.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "progressive_jpeg.h"

using namespace corvina;
using namespace corvina::lister;
using text::U16;
using corvina::lister::testing::ProgressiveJpeg;

namespace {

std::u16string Fixture(const char* name) {
  auto dir = platform::GetEnvVar(u"CORVINA_TEST_FIXTURES");
  return (dir && !dir->empty() ? *dir : U16(CORVINA_TEST_FIXTURES_DEFAULT)) + u"/" + U16(name);
}

std::u16string Base64(std::string_view bytes, size_t lineLength = 0) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
    out += char16_t(alphabet[(n >> 18) & 63]);
    out += char16_t(alphabet[(n >> 12) & 63]);
    out += i + 1 < bytes.size() ? char16_t(alphabet[(n >> 6) & 63]) : u'=';
    out += i + 2 < bytes.size() ? char16_t(alphabet[n & 63]) : u'=';
    if (lineLength != 0 && (out.size() + 2) % (lineLength + 2) == 0) out += u"\r\n";
  }
  return out;
}

uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Be32(uint32_t v) {
  return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// A PNG whose header is valid and declares AWidth x AHeight, followed by a little image data.
std::string DeclaredPng(uint32_t AWidth, uint32_t AHeight) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Be32(AWidth) + Be32(AHeight) + std::string("\x08\x02\x00\x00\x00", 5)) +
         PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
}

class PixbufCover : public ::testing::Test {
 protected:
  void SetUp() override {
    decoder = gtk2::CreatePixbufDecoder();
    ASSERT_NE(decoder, nullptr) << "gdk-pixbuf could not be loaded";
    auto bytes = platform::ReadFileBytes(Fixture("image.png"));
    ASSERT_TRUE(bytes.has_value());
    png = *bytes;
  }
  std::unique_ptr<TPictureDecoder> decoder;
  std::string png;
  const int32_t row = TDrawManager::CoverRowHeight(255);
};

}  // namespace

TEST_F(PixbufCover, DecodesAndStretches) {
  auto picture = decoder->Decode(png, kCoverLimits);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 64);
  EXPECT_EQ(picture->Height(), 64);
  EXPECT_NE(picture->Handle(), 0u);
  auto scaled = decoder->Stretch(*picture, 10, 249);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->Width(), 10);
  EXPECT_EQ(scaled->Height(), 249);
  EXPECT_EQ(decoder->Stretch(*picture, 0, 10), nullptr);
  // (A picture cut short within its image data decodes as far as it goes, as in a browser.)
  for (const std::string& bad : {std::string(), std::string("not a picture at all"), png.substr(0, 40)})
    EXPECT_EQ(decoder->Decode(bad, kCoverLimits), nullptr) << bad.size();
}

TEST_F(PixbufCover, DecoderRefusesDeclaredSizesBeyondItsLimits) {
  // The loader's own check, for formats the header probe does not know.
  const TPictureLimits small{kCoverLimits.MaxBytes, 64 * 63, 16384};
  EXPECT_EQ(decoder->Decode(png, small), nullptr);
  const TPictureLimits narrow{kCoverLimits.MaxBytes, kCoverLimits.MaxPixels, 63};
  EXPECT_EQ(decoder->Decode(png, narrow), nullptr);
  const TPictureLimits fewBytes{png.size() - 1, kCoverLimits.MaxPixels, 16384};
  EXPECT_EQ(decoder->Decode(png, fewBytes), nullptr);
  // A header declaring a 30,000 x 30,000 picture (2.7 GB of pixels) in a hundred bytes.
  EXPECT_EQ(decoder->Decode(DeclaredPng(30000, 30000), kCoverLimits), nullptr);
}

TEST_F(PixbufCover, CoverLinesFromTheFixturesPictures) {
  // The JPEG of song.mp3's tag, as the report's library instance returns it.
  auto lib = media::TMediaLibrary::Create(U16(CORVINA_TEST_MEDIAINFO_DEFAULT));
  ASSERT_TRUE(lib && lib->Loaded());
  lib->Option(u"Cover_Data", u"base64");
  ASSERT_TRUE(lib->LoadFile(Fixture("song.mp3")));
  const std::u16string jpeg = lib->GetValue(u"Cover_Data", media::Stream_General, 0);
  lib->Option(u"Cover_Data", u"");
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"jpeg", jpeg},
      {"png", Base64(png)},
      {"png in lines of 76", Base64(png, 76)},
      {"two pictures", Base64(png) + u" / " + jpeg},
  };
  for (const auto& c : cases) {
    TCoverCache cache(decoder.get());
    auto line = cache.Prepare(c.text, row, 300, 3);
    ASSERT_TRUE(line.has_value()) << c.name;
    EXPECT_EQ(line->FullWidth, 64) << c.name;
    EXPECT_EQ(line->FullHeight, 64) << c.name;
    EXPECT_EQ(line->X, 300);
    EXPECT_EQ(line->Y, 3);
    EXPECT_EQ(line->W, 249);
    EXPECT_EQ(line->H, 249);
    ASSERT_TRUE(line->Cover && line->FullCover);
    EXPECT_EQ(line->Cover->Width(), 249);
    EXPECT_EQ(line->Cover->Height(), 249);
    EXPECT_EQ(line->FullCover->Width(), 64);
  }
}

TEST_F(PixbufCover, FixturesWithSeveralBadAndHugePictures) {
  auto lib = media::TMediaLibrary::Create(U16(CORVINA_TEST_MEDIAINFO_DEFAULT));
  ASSERT_TRUE(lib && lib->Loaded());
  lib->Option(u"Cover_Data", u"base64");
  auto coverData = [&](const char* name) {
    EXPECT_TRUE(lib->LoadFile(Fixture(name))) << name;
    return lib->GetValue(u"Cover_Data", media::Stream_General, 0);
  };
  const std::u16string two = coverData("covers.mp3");
  const std::u16string bomb = coverData("bomb.mp3");
  const std::u16string text = coverData("badcover.mp3");
  lib->Option(u"Cover_Data", u"");
  // Two pictures: the first (the 48 x 32 JPEG) is shown.
  ASSERT_NE(two.find(u" / "), std::u16string::npos);
  TCoverCache cache(decoder.get());
  auto line = cache.Prepare(two, row, 300, 3);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->FullWidth, 48);
  EXPECT_EQ(line->FullHeight, 32);
  EXPECT_EQ(line->W, 48 * 249 / 32);
  EXPECT_EQ(line->H, 249);
  // The bomb is refused from its header, by the probe and by the decoder's own check.
  ASSERT_FALSE(bomb.empty());
  EXPECT_FALSE(TCoverCache(decoder.get()).Prepare(bomb, row, 300, 3).has_value());
  auto bombBytes = DecodeBase64(bomb, kCoverLimits.MaxBytes);
  ASSERT_TRUE(bombBytes.has_value());
  auto declared = ProbePictureSize(*bombBytes);
  ASSERT_TRUE(declared.has_value());
  EXPECT_EQ(declared->Width, 30000);
  EXPECT_EQ(decoder->Decode(*bombBytes, kCoverLimits), nullptr);
  // A picture frame holding text.
  ASSERT_FALSE(text.empty());
  EXPECT_FALSE(TCoverCache(decoder.get()).Prepare(text, row, 300, 3).has_value());
}

TEST_F(PixbufCover, NoCoverLineForWhatIsNoPicture) {
  const std::string bomb = DeclaredPng(30000, 30000);
  // Text chunks after the header (their CRCs wrong: the decoder skips such chunks).
  const std::string many = corvina::lister::testing::PngChunks(
      std::vector<std::pair<std::string, std::string>>(kMaxPngChunks, {"tEXt", std::string("a\0b", 3)}));
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"empty", u""},
      {"not base64", u"!!!! **** ...."},
      {"the library's answer without base64", u"Yes"},
      {"bytes that are no picture", Base64("hello, this is text and not any picture")},
      {"a picture cut short", Base64(png.substr(0, 60))},
      {"only the second of two is a picture", u"QUJD / " + Base64(png)},
      {"a decompression bomb", Base64(bomb)},
      {"a 30000 x 30000 JPEG frame", Base64(std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x75\x30\x75\x30\x03", 12))},
      {"more cover text than any picture", std::u16string(46u << 20, u'A')},
      // Every scan is a pass over the whole picture: 3,000 kept the decoder busy for 47 s.
      {"a JPEG of more scans than any encoder writes", Base64(ProgressiveJpeg(512, kMaxJpegScans))},
      {"a GIF of more frames than a cover needs", Base64(corvina::lister::testing::GifFrames(64, kMaxGifFrames + 1))},
      {"a PNG of more chunks than a cover needs", Base64(png.substr(0, 33) + many.substr(8) + png.substr(33))},
  };
  for (const auto& c : cases) {
    TCoverCache cache(decoder.get());
    EXPECT_FALSE(cache.Prepare(c.text, row, 300, 3).has_value()) << c.name;
  }
  TCoverCache cache(decoder.get());
  EXPECT_FALSE(cache.Prepare(Base64(png), row, 0, 128).has_value());  // no room in the row
  // As many scans as the bound allows (with the DC scan) is a cover.
  TCoverCache progressive(decoder.get());
  auto line = progressive.Prepare(Base64(ProgressiveJpeg(512, kMaxJpegScans - 1)), row, 300, 3);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->FullWidth, 512);
  TCoverCache texts(decoder.get());
  const std::string fewer = corvina::lister::testing::PngChunks(
      std::vector<std::pair<std::string, std::string>>(kMaxPngChunks - 10, {"tEXt", std::string("a\0b", 3)}));
  EXPECT_TRUE(texts.Prepare(Base64(png.substr(0, 33) + fewer.substr(8) + png.substr(33)), row, 300, 3).has_value());
  TCoverCache animated(decoder.get());
  auto first = animated.Prepare(Base64(corvina::lister::testing::GifFrames(64, kMaxGifFrames)), row, 300, 3);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->FullWidth, 64);
}

TEST_F(PixbufCover, OneDecodingPerReport) {
  TCoverCache cache(decoder.get());
  const std::u16string text = Base64(png);
  auto first = cache.Prepare(text, row, 300, 3);
  ASSERT_TRUE(first.has_value());
  for (int i = 0; i < 50; ++i) {
    auto again = cache.Prepare(text, row, 300, 3);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->FullCover, first->FullCover);
    EXPECT_EQ(again->Cover, first->Cover);
  }
  auto smaller = cache.Prepare(text, TDrawManager::CoverRowHeight(100), 0, 0);
  ASSERT_TRUE(smaller.has_value());
  EXPECT_EQ(smaller->FullCover, first->FullCover);
  EXPECT_EQ(smaller->Cover->Height(), 100);
  EXPECT_EQ(cache.Decodings(), 1);
  // A failure is remembered too; another text is decoded afresh.
  EXPECT_FALSE(cache.Prepare(u"QUJD", row, 0, 3).has_value());
  EXPECT_FALSE(cache.Prepare(u"QUJD", row, 0, 3).has_value());
  EXPECT_EQ(cache.Decodings(), 2);
  EXPECT_TRUE(cache.Prepare(text, row, 0, 3).has_value());
  EXPECT_EQ(cache.Decodings(), 3);
}

TEST_F(PixbufCover, CoverLinePainting) {
  TCoverCache cache(decoder.get());
  auto prepared = cache.Prepare(Base64(png), row, 300, 3);
  ASSERT_TRUE(prepared.has_value());
  TListImageData line;
  line.FName = u"Front";
  line.Cover = prepared->Cover;
  line.FullCover = prepared->FullCover;
  line.X = prepared->X;
  line.Y = prepared->Y;
  TPortableDrawBackend backend;
  TDrawManager dm(backend);
  dm.SetDefaults();
  dm.CalcLineHeights();
  for (bool selected : {false, true}) {
    TLinePaint p = dm.PaintLine(&line, selected);
    EXPECT_EQ(p.Background, dm.DrawInfo.BkColor[dtCover]);  // a cover line shows no selection
    ASSERT_EQ(p.RunCount, 1);
    EXPECT_EQ(p.Runs[0].Text, u"Front");
    EXPECT_EQ(p.Runs[0].Left, 0);  // the caption has no margin
    EXPECT_EQ(p.Runs[0].Font, &dm.DrawInfo.Font[dtFieldText]);
    EXPECT_TRUE(p.DrawCover);
    EXPECT_EQ(p.CoverLeft, 300);
    EXPECT_EQ(p.CoverTop, 3);
  }
  line.FName.clear();
  EXPECT_EQ(dm.PaintLine(&line, false).RunCount, 0);
  EXPECT_TRUE(dm.PaintLine(&line, false).DrawCover);
}
