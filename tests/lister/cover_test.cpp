// Cover text and geometry without a picture decoder: base64, the first of several pictures, the
// sizes picture headers declare, the row picture, the hit test, the enlarged display's fit and
// the thumbnail's.
#include <gtest/gtest.h>

#include <climits>

#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/preview.h"
#include "platform/text.h"
#include "progressive_jpeg.h"

using namespace corvina;
using namespace corvina::lister;
using text::U16;
using corvina::lister::testing::GifFrames;
using corvina::lister::testing::ProgressiveJpeg;

namespace {

// Taking int lets callers write values above 0x7F without narrowing errors, and building the
// string byte by byte keeps zeros that would end a C string.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Most significant byte first, as PNG stores its numbers: 30000 is 0x7530 and becomes 00 00 75 30.
std::string Be32(uint32_t v) { return Bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)}); }

}  // namespace

// Four letters carry 6 bits each and make three bytes. The last case covers the two letters that
// are not alphanumeric: + is 62 and / is 63, so "+/+/" is 111110 111111 111110 111111, which
// regroups to FB FF BF.
TEST(Base64, DecodesGroupsPaddingShortGroupsAndSkipsJunk) {
  struct Case {
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {u"QUJD", "ABC"},
      {u"QUI=", "AB"},
      {u"QQ==", "A"},
      {u"QUJDRA", "ABCD"},          // final group of two characters
      {u"QUJDREU", "ABCDE"},        // of three
      {u"QUJDR", "ABC"},            // a single final character gives nothing
      {u"QU\r\nJD\nRA==\r\n", "ABCD"},  // line breaks anywhere
      {u" Q U*J\tD-_.", "ABC"},     // blanks and characters outside the alphabet
      {u"QU\u20ACJ\u00E9D", "ABC"},
      {u"QQ==QUJD", "AABC"},        // padding ends a group, not the text
      {u"=QUJD", ""},               // padding in a group's first two places gives nothing
      {u"", ""},
      {u"\r\n", ""},
      {u"+/+/", "\xFB\xFF\xBF"},
  };
  for (const auto& c : cases) {
    auto out = DecodeBase64(c.text, 100);
    // Malformed text still yields a value, perhaps an empty one. No value is the answer for text
    // over the limit, which the 100 here is far above.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.bytes) << text::U8(c.text);
  }
}

TEST(Base64, RefusesMoreThanTheLimitBeforeDecoding) {
  // Eight letters are two full groups, so 2 x 3 = 6 bytes: exactly the limit passes and one less
  // is refused.
  EXPECT_EQ(DecodeBase64(u"QUJDQUJD", 6), std::optional<std::string>("ABCABC"));
  EXPECT_FALSE(DecodeBase64(u"QUJDQUJD", 5).has_value());
  // The size is judged before decoding and may be too high: the six letters decode to 4 bytes but
  // count as 3 + 2 = 5, so a limit of 4 refuses them.
  EXPECT_FALSE(DecodeBase64(u"QUJDQU", 4).has_value());  // a short group counts as two bytes
  // Skipped characters do not count.
  EXPECT_TRUE(DecodeBase64(std::u16string(100000, u'\n') + u"QUJD", 3).has_value());
}

TEST(Base64, OnlyTheFirstOfSeveralPictures) {
  EXPECT_EQ(FirstCoverText(u"QUJD / REVG"), u"QUJD");
  EXPECT_EQ(FirstCoverText(u"QU/JD / RE / VG"), u"QU/JD");  // '/' alone is a base64 letter
  EXPECT_EQ(FirstCoverText(u"QUJD"), u"QUJD");
  // A separator at the very start makes the first picture empty; the second one does not take its
  // place.
  EXPECT_EQ(FirstCoverText(u" / QUJD"), u"");
}

TEST(PictureHeaders, DeclaredSizes) {
  // The signature, the chunk length and the chunk type fill 16 bytes; the width follows at 16 and
  // the height at 20. The 20-byte piece tried further down therefore has a width but no height and
  // must give no size.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(30000) + Be32(20000) +
                          Bytes({8, 6, 0, 0, 0});
  // JFIF segment, then a baseline frame of 120 rows and 160 columns.
  const std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'J') +
                           Bytes({0xFF, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x78, 0x00, 0xA0, 0x03});
  // Height comes before width in a JPEG frame header, though here both are 0x7530 = 30000. The
  // frame follows the start marker directly, with no JFIF segment between them.
  const std::string progressive = Bytes({0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x75, 0x30, 0x75, 0x30, 3});
  // GIF stores the low byte first: 40 01 is 0x0140 = 320 and F0 00 is 240.
  const std::string gif = std::string("GIF89a") + Bytes({0x40, 0x01, 0xF0, 0x00, 0, 0});
  // The two letters and 12 zeros fill the 14-byte file header. The height field F0 FF FF FF is
  // -16, a negative height marking rows stored from the top down; the size has to come out as 16.
  const std::string bmp = "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0, 0x10, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF});
  // The extended WebP header holds each side less one in three bytes, low byte first: 2F 75 00 is
  // 29999 for a width of 30000, and 1F 4E 00 is 19999 for a height of 20000.
  const std::string webp = "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0') +
                           Bytes({0x2F, 0x75, 0x00, 0x1F, 0x4E, 0x00});
  struct Case {
    const char* name;
    std::string bytes;
    int64_t w, h;
  } cases[] = {
      {"png", png, 30000, 20000}, {"jpeg", jpeg, 160, 120}, {"progressive jpeg", progressive, 30000, 30000},
      {"gif", gif, 320, 240},     {"bmp top-down", bmp, 16, 16},  {"webp", webp, 30000, 20000},
  };
  for (const auto& c : cases) {
    auto size = ProbePictureSize(c.bytes);
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(size.has_value()) << c.name;
    EXPECT_EQ(size->Width, c.w) << c.name;
    EXPECT_EQ(size->Height, c.h) << c.name;
  }
  for (const std::string& other : {std::string("hello world, not a picture"), png.substr(0, 20), jpeg.substr(0, 12),
                                   std::string("II*\0", 4) + std::string(20, '\0')})
    EXPECT_FALSE(ProbePictureSize(other).has_value());
}

// Scans are counted through the entropy-coded data (stuffed bytes and restart markers are not
// markers of a scan), and the count stops after the bound.
TEST(PictureHeaders, JpegScans) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes. After the first scan header the data holds FF 00, a stuffed
  // byte, and FF D0, a restart marker; neither ends the scan. In FF FF DA the first FF is fill, so
  // a second scan begins there, and FF D9 closes the picture.
  const std::string stuffed = "\xFF\xD8\xFF\xDA\x00\x02\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xDA\x00\x02\xFF\xD9"s;
  struct Case {
    const char* what;
    std::string bytes;
    // Counting ends at stopAfter + 1: a result of 101 for a bound of 100 says "too many" without
    // reading the thousands of scans that follow.
    size_t stopAfter, scans;
  } cases[] = {
      {"progressive, ten scans", ProgressiveJpeg(128, 9), 100, 10},
      {"a scan bomb, counted to one past the bound", ProgressiveJpeg(128, 5000), 100, 101},
      {"stuffed bytes, restart and fill bytes in the data", stuffed, 100, 2},
      {"cut short inside a segment", ProgressiveJpeg(128, 3).substr(0, 150), 100, 1},
      {"no JPEG", "\x89PNG\r\n\x1a\n", 100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(JpegScanCount(c.bytes, c.stopAfter), c.scans) << c.what;
}

// A frame counts as soon as it begins, so the picture cut inside its second frame still gives 2.
// With the bound of 256 a count of 257 means more frames than allowed, while exactly 256 is still
// an exact count.
TEST(PictureHeaders, GifFrames) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t frames;
  } cases[] = {
      {"one frame", GifFrames(64, 1), 1},
      {"as many as the bound", GifFrames(64, 256), 256},
      {"a frame bomb, counted to one past the bound", GifFrames(64, 100000), 257},
      {"cut short inside the second frame", GifFrames(64, 3).substr(0, 60), 2},
      {"no GIF", ProgressiveJpeg(128, 1), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GifFrameCount(c.bytes, 256), c.frames) << c.what;
}

TEST(PictureHeaders, PngChunks) {
  using corvina::lister::testing::PngChunks;
  using Chunks = std::vector<std::pair<std::string, std::string>>;
  // The explicit length keeps the zero byte that separates keyword and text in a tEXt chunk.
  Chunks text(300, {"tEXt", std::string("a\0b", 3)});
  Chunks idats(1000, {"IDAT", "xyz"});
  // IHDR and IEND are counted, the two IDAT chunks are not, and the text after IEND is not
  // reached: 2 in all.
  Chunks plain = {{"IHDR", std::string(13, '\1')}, {"IDAT", "abc"}, {"IDAT", "def"}, {"IEND", ""}, {"tEXt", "after"}};
  struct Case {
    const char* what;
    std::string bytes;
    size_t chunks;
  } cases[] = {
      {"image data split in many chunks is not counted", PngChunks(idats), 0},
      {"up to the end chunk", PngChunks(plain), 2},
      {"text chunks past the bound", PngChunks(text), 101},
      {"a length past the end", PngChunks({{"IHDR", std::string(13, '\1')}}).substr(0, 20), 1},
      {"no PNG", GifFrames(64, 1), 0},
  };
  // The bound of 100 turns the 300 text chunks into 101. The piece of 20 bytes ends four bytes
  // into the IHDR data, yet that chunk is counted.
  for (const auto& c : cases) EXPECT_EQ(PngChunkCount(c.bytes, 100), c.chunks) << c.what;
}

// Two limits work together. 4096 x 4096 passes and one more column fails on area, while 16385 x 1
// has a tiny area and fails on its side. Zero and negative sides are refused, and the largest
// 64-bit values must be turned down without multiplying them, as the product would overflow.
TEST(PictureHeaders, Limits) {
  struct Case {
    int64_t w, h;
    bool ok;
  } cases[] = {{64, 64, true},      {4096, 4096, true}, {4097, 4096, false}, {30000, 30000, false},
               {16384, 1, true},    {16385, 1, false},  {0, 10, false},      {10, -1, false},
               {1, 16384, true},    {INT64_MAX, INT64_MAX, false}};
  for (const auto& c : cases) EXPECT_EQ(SizeWithinLimits(c.w, c.h, kCoverLimits), c.ok) << c.w << "x" << c.h;
}

// The offset y is left free above and below the picture: 255 - 2 x 3 = 249 pixels of height, and a
// 200 x 100 picture gets 200 x 249 / 100 = 498 of width. At y = 127 one pixel remains, at 128
// none. Positions are held to 0 to 10000 first, since doubling INT_MAX would overflow. Row heights
// of 0 and 400 both become 255.
TEST(CoverGeometry, RowPicture) {
  const int32_t row = TDrawManager::CoverRowHeight(255);
  struct Case {
    int32_t row, x, y, fw, fh;
    std::optional<TCoverRect> rect;
  } cases[] = {
      {row, 300, 3, 64, 64, TCoverRect{300, 3, 249, 249}},  // the defaults: a square picture
      {row, 10, 0, 64, 64, TCoverRect{10, 0, 255, 255}},
      {row, 300, 3, 200, 100, TCoverRect{300, 3, 498, 249}},
      {row, 300, 3, 100, 300, TCoverRect{300, 3, 83, 249}},  // truncated toward zero
      {row, 0, 127, 64, 64, TCoverRect{0, 127, 1, 1}},
      {row, 0, 128, 64, 64, std::nullopt},  // no height left
      {row, 0, INT_MAX, 64, 64, std::nullopt},
      {row, 0, 3, 64, 0, std::nullopt},     // a picture of no height divides nothing
      {row, 0, 3, 0, 64, std::nullopt},
      {row, INT_MAX, INT_MIN, 64, 64, TCoverRect{10000, 0, 255, 255}},
      {row, -50, -7, 64, 64, TCoverRect{0, 0, 255, 255}},
      {row, 0, 3, 16384, 1, TCoverRect{0, 3, kMaxCoverRowWidth, 1}},  // very wide: capped, lower
      {row, 0, 3, 16384, 16, TCoverRect{0, 3, kMaxCoverRowWidth, 4}},
      {row, 0, 3, 1, 16384, TCoverRect{0, 3, 1, 249}},  // very narrow: at least a pixel
      {TDrawManager::CoverRowHeight(100), 0, 10, 64, 64, TCoverRect{0, 10, 80, 80}},
      {TDrawManager::CoverRowHeight(0), 0, 3, 64, 64, TCoverRect{0, 3, 249, 249}},
      {TDrawManager::CoverRowHeight(400), 0, 3, 64, 64, TCoverRect{0, 3, 249, 249}},
  };
  for (const auto& c : cases) {
    auto r = CoverRowGeometry(c.row, c.x, c.y, c.fw, c.fh);
    // Both sides must agree on whether there is a rectangle; after that, an empty result ends the
    // case before anything is dereferenced.
    ASSERT_EQ(r.has_value(), c.rect.has_value()) << c.x << "," << c.y << " " << c.fw << "x" << c.fh;
    if (!r) continue;
    EXPECT_EQ(r->X, c.rect->X);
    EXPECT_EQ(r->Y, c.rect->Y);
    EXPECT_EQ(r->W, c.rect->W) << c.fw << "x" << c.fh;
    EXPECT_EQ(r->H, c.rect->H) << c.fw << "x" << c.fh;
  }
}

// The row starts at 0, 100 and the picture at 300, 3 within it, so it spans 300 to 549 across and
// 103 to 352 down. Points on these four edges miss: 301 and 548 hit, 300 and 549 do not.
TEST(CoverGeometry, HitTestIsStrictlyInside) {
  const TCoverRect pic{300, 3, 249, 249};
  struct Case {
    int32_t x, y;
    bool hit;
  } cases[] = {{301, 104, true}, {300, 104, false}, {548, 351, true}, {549, 200, false},
               {548, 352, false}, {400, 103, false}, {100, 200, false}};  // beside the picture, in its row
  for (const auto& c : cases) EXPECT_EQ(CoverHit(0, 100, pic, c.x, c.y), c.hit) << c.x << "," << c.y;
  // Adding the picture's offset and size to INT_MAX does not fit 32 bits; a sum that wrapped to a
  // negative number could report a hit here.
  EXPECT_FALSE(CoverHit(INT_MAX, INT_MAX, TCoverRect{10000, 10000, 4096, 255}, INT_MIN, INT_MIN));
}

TEST(CoverGeometry, EnlargedFit) {
  struct Case {
    int32_t cw, ch, fw, fh, rw, rh;  // client, full picture, the row's copy
    TEnlargedCover fit;
  } cases[] = {
      {800, 700, 500, 500, 249, 249, {true, 500, 500, 150, 100}},
      {520, 520, 500, 500, 249, 249, {true, 500, 500, 10, 10}},
      {519, 700, 500, 500, 249, 249, {false, 499, 499, 10, 100}},
      {400, 300, 500, 500, 249, 249, {false, 280, 280, 60, 10}},
      {1000, 300, 1000, 250, 996, 249, {false, 996, 249, 2, 25}},  // the row's copy is larger than the fit
      {1000, 300, 1000, 250, 0, 0, {false, 280, 70, 360, 115}},     // the square's side: the smaller dimension
      {1000, 300, 250, 1000, 0, 0, {false, 70, 280, 465, 10}},
      {15, 15, 64, 64, 0, 0, {false, 1, 1, 7, 7}},  // smaller than the margin: a pixel, not nothing
      {0, 0, 64, 64, 0, 0, {false, 1, 1, 0, 0}},
      {400, 300, 0, 0, 0, 0, {true, 1, 1, 199, 149}},
      // A small picture the row shows scaled up is enlarged to the row's size at least: it fits
      // the client, but its own size would shrink it.
      {800, 600, 48, 32, 282, 188, {false, 282, 188, 259, 206}},
      {800, 700, 64, 64, 94, 94, {false, 94, 94, 353, 303}},
      {800, 700, 64, 64, 64, 64, {true, 64, 64, 368, 318}},  // the row's copy at its own size
      // Also in a client too small for the fit: never smaller than what was clicked.
      {360, 80, 64, 64, 94, 94, {false, 94, 94, 133, -7}},
      {250, 250, 500, 500, 249, 249, {false, 249, 249, 0, 0}},
  };
  for (const auto& c : cases) {
    TEnlargedCover f = FitEnlargedCover(c.cw, c.ch, c.fw, c.fh, c.rw, c.rh);
    const std::string what = std::to_string(c.cw) + "x" + std::to_string(c.ch) + " " + std::to_string(c.fw) + "x" +
                             std::to_string(c.fh) + " row " + std::to_string(c.rw) + "x" + std::to_string(c.rh);
    EXPECT_EQ(f.UseFullCover, c.fit.UseFullCover) << what;
    EXPECT_EQ(f.Width, c.fit.Width) << what;
    EXPECT_EQ(f.Height, c.fit.Height) << what;
    EXPECT_EQ(f.Left, c.fit.Left) << what;
    EXPECT_EQ(f.Top, c.fit.Top) << what;
  }
}

// The scale is the smaller of the two box-to-picture ratios. For 300 x 200 in a box of 100 it is
// 1/3, and 66.7 rounds to 67. For 16384 x 1 in 96 the height would round to 0 and is raised to 1.
TEST(CoverGeometry, ThumbnailFitKeepsProportions) {
  struct Case {
    int32_t bw, bh, pw, ph;
    TPreviewSize fit;
  } cases[] = {
      {96, 96, 64, 64, {96, 96}},    // a small cover is enlarged to the box
      {200, 50, 64, 64, {50, 50}},   // the lower side decides
      {96, 96, 500, 250, {96, 48}},
      {96, 96, 250, 500, {48, 96}},
      {100, 100, 300, 200, {100, 67}},  // rounded to the nearest pixel
      {120, 30, 400, 100, {120, 30}},   // exactly the box's proportions
      {100, 30, 400, 100, {100, 25}},
      {96, 96, 16384, 1, {96, 1}},      // never a side of 0
      {96, 96, 1, 16384, {1, 96}},
      {1, 1, 64, 48, {1, 1}},
  };
  for (const auto& c : cases) {
    TPreviewSize f = FitPreview(c.bw, c.bh, c.pw, c.ph);
    EXPECT_EQ(f.Width, c.fit.Width) << c.bw << "x" << c.bh << " " << c.pw << "x" << c.ph;
    EXPECT_EQ(f.Height, c.fit.Height) << c.bw << "x" << c.bh << " " << c.pw << "x" << c.ph;
  }
}

TEST(CoverCache, WithoutDecoderNoCover) {
  // A null decoder is a valid state of the cache: Prepare must answer with no rectangle and must
  // not call through the pointer.
  TCoverCache cache(nullptr);
  EXPECT_FALSE(cache.Prepare(u"QUJD", 255, 300, 3).has_value());
}
