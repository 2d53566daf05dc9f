// GDI+ decoding from memory, stretching, and the owners' counters, on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/win32/gdiplus.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::lister::win32 {
namespace {

// Wine shows the Unix root as drive Z:, hence the prefix. An unreadable file is recorded as a
// failure and returned as an empty string, so callers that go on must cope with no bytes.
std::string Fixture(const char* name) {
  std::u16string dir = u"Z:" + text::U16(CORVINA_TEST_FIXTURES_DEFAULT) + u"/" + text::U16(name);
  auto bytes = platform::ReadFileBytes(dir);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or("");
}

// The JPEG cover inside the MP3's APIC frame: from its start marker to its end marker.
std::string JpegInside(const std::string& file) {
  // The end marker is searched from the back, so an earlier FF D9 within the data does not cut the
  // picture short. With start 100 and end 500 the result is 402 bytes, the two marker bytes
  // included.
  size_t start = file.find("\xFF\xD8\xFF");
  size_t end = file.rfind("\xFF\xD9");
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  return file.substr(start, end + 2 - start);
}

// The pointer borrows the string's memory and is valid only while the string lives unchanged. An
// empty string still gives a non-null pointer, so the "empty" case tests a zero size and not a
// null pointer.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Reads the whole bitmap as 32-bit rows and returns one pixel as 0xRRGGBB. The failure value
// 0xDEADBEEF has bits above the low 24, so it cannot be mistaken for a colour. The caller must
// keep x and y inside the bitmap.
uint32_t PixelAt(HBITMAP bmp, int x, int y) {
  BITMAP info{};
  if (GetObjectW(bmp, sizeof info, &info) == 0) return 0xDEADBEEF;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> px(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  WindowDC screen(nullptr);
  if (GetDIBits(screen.Get(), bmp, 0, info.bmHeight, px.data(), &bi, DIB_RGB_COLORS) == 0) return 0xDEADBEEF;
  return px[static_cast<size_t>(y) * info.bmWidth + x] & 0xFFFFFF;
}

// Adds up the counters of all owner kinds, with Live::Count as the end of the enumeration. Zero
// means that no owner holds a handle.
int LiveTotal() {
  int n = 0;
  for (int k = 0; k < static_cast<int>(Live::Count); ++k) n += LiveCount(static_cast<Live>(k));
  return n;
}

TEST(GdiPlus, LoadsAllEntryPoints) {
  EXPECT_TRUE(LoadGdiPlus());
  EXPECT_TRUE(LoadGdiPlus());  // a second call keeps the first result
  EXPECT_TRUE(GdiPlusLoaded());
}

TEST(GdiPlus, DecodesPngAndJpegFromMemory) {
  ASSERT_TRUE(LoadGdiPlus());
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"png", Fixture("image.png")}, {"jpeg", JpegInside(Fixture("song.mp3"))}};
  for (auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.what;
    auto pic = DecodePicture(Bytes(c.bytes), c.bytes.size());
    ASSERT_TRUE(pic.has_value()) << c.what;
    EXPECT_EQ(pic->Width, 64) << c.what;
    EXPECT_EQ(pic->Height, 64) << c.what;
    BITMAP info{};
    ASSERT_NE(GetObjectW(pic->Bitmap.Get(), sizeof info, &info), 0) << c.what;
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 64);
    // Colour bars: the first bar is light grey-white, not black (a blank bitmap would be).
    uint32_t left = PixelAt(pic->Bitmap.Get(), 2, 10);
    EXPECT_GT((left >> 16) & 0xFF, 0x80u) << c.what << std::hex << left;
  }
  // Each picture went out of scope at the end of its loop pass, so nothing may be left here.
  EXPECT_EQ(LiveTotal(), 0);
}

// The 20-byte cut keeps the 8-byte signature, the first chunk's length and type, and the width,
// but ends before the height.
TEST(GdiPlus, RejectsWhatIsNoPicture) {
  ASSERT_TRUE(LoadGdiPlus());
  std::string png = Fixture("image.png");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"text", "not a picture at all"},
               {"truncated png header", png.substr(0, 20)},
               {"png signature only", png.substr(0, 8)},
               {"empty", ""}};
  for (auto& c : cases) {
    EXPECT_FALSE(DecodePicture(Bytes(c.bytes), c.bytes.size()).has_value()) << c.what;
  }
  EXPECT_FALSE(DecodePicture(nullptr, 10).has_value());
  // Every stream, session and bitmap of the failed decodings is gone.
  EXPECT_EQ(LiveTotal(), 0);
}

// Stretches 64 pixels to 249, a factor of about 3.9, so the source point (2, 10) lands near (8,
// 40).
TEST(GdiPlus, StretchKeepsSizeAndContent) {
  ASSERT_TRUE(LoadGdiPlus());
  std::string png = Fixture("image.png");
  auto pic = DecodePicture(Bytes(png), png.size());
  ASSERT_TRUE(pic.has_value());
  BitmapOwner big = StretchBitmap(pic->Bitmap.Get(), 64, 64, 249, 249);
  ASSERT_TRUE(big);
  BITMAP info{};
  GetObjectW(big.Get(), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 249);
  EXPECT_EQ(info.bmHeight, 249);
  // Shifting by 20 leaves the top four bits of red, so small differences from interpolation do not
  // matter.
  EXPECT_EQ(PixelAt(big.Get(), 8, 40) >> 20, PixelAt(pic->Bitmap.Get(), 2, 10) >> 20);
  EXPECT_FALSE(StretchBitmap(pic->Bitmap.Get(), 64, 64, 0, 10));
  EXPECT_FALSE(StretchBitmap(nullptr, 64, 64, 10, 10));
  int bitmaps = LiveCount(Live::Bitmap);
  // The decoded picture and the stretched one; the two refused calls above added nothing.
  EXPECT_EQ(bitmaps, 2);
  big.Reset();
  EXPECT_EQ(LiveCount(Live::Bitmap), 1);
}

// The counts inside the block are absolute, so the test needs a start with no live brush, font,
// menu or DC.
TEST(Owners, CountWhatTheyHold) {
  int before = LiveTotal();
  {
    BrushOwner b(CreateSolidBrush(RGB(1, 2, 3)));
    FontOwner f(CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH, L"Arial"));
    MenuOwner m(CreatePopupMenu());
    WindowDC dc(nullptr);
    MemoryDC mem(dc.Get());
    EXPECT_EQ(LiveCount(Live::Brush), 1);
    EXPECT_EQ(LiveCount(Live::Font), 1);
    EXPECT_EQ(LiveCount(Live::Menu), 1);
    EXPECT_EQ(LiveCount(Live::DC), 2);
    // Moving hands over the handle without counting it twice, and leaves the source empty.
    BrushOwner moved = std::move(b);
    EXPECT_EQ(LiveCount(Live::Brush), 1);
    EXPECT_FALSE(b);
    {
      // The font is selected only within this block. It must be out of the DC before its owner
      // deletes it.
      ScopedSelect sel(mem.Get(), f.Get());
      EXPECT_EQ(GetCurrentObject(mem.Get(), OBJ_FONT), f.Get());
    }
    EXPECT_NE(GetCurrentObject(mem.Get(), OBJ_FONT), f.Get());
  }
  EXPECT_EQ(LiveTotal(), before);
}

}  // namespace
}  // namespace corvina::lister::win32
