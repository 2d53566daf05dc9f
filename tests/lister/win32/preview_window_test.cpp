// The thumbnail entries through the module, as Total Commander's thumbnail view calls them: the
// cover fitted to the box, a bitmap the host owns, nothing for a file without a usable cover or a
// bad argument, and neither a window nor a message box nor a handle of the module's left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister_host.h"

namespace corvina::testing {
namespace {

using PreviewW = HBITMAP(WINAPI*)(const wchar_t*, int32_t, int32_t, const uint8_t*, int32_t);
using PreviewA = HBITMAP(WINAPI*)(const char*, int32_t, int32_t, const uint8_t*, int32_t);

struct Pixels {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, top-down
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
};

Pixels Read(HBITMAP bmp) {
  Pixels p;
  BITMAP info{};
  if (GetObjectW(bmp, sizeof info, &info) == 0) return p;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  p.px.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bmp, 0, info.bmHeight, p.px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != info.bmHeight) return Pixels{};
  p.w = info.bmWidth;
  p.h = info.bmHeight;
  return p;
}

uint32_t R(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t G(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t B(uint32_t c) { return c & 0xFF; }

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.Loaded());
    wide_ = reinterpret_cast<PreviewW>(module_.Export("ListGetPreviewBitmapW"));
    ansi_ = reinterpret_cast<PreviewA>(module_.Export("ListGetPreviewBitmap"));
    ASSERT_NE(wide_, nullptr);
    ASSERT_NE(ansi_, nullptr);
  }
  HBITMAP Get(const std::wstring& file, int w, int h) {
    // The host's first bytes of the file, as Total Commander passes them (not needed by us).
    static const uint8_t head[16] = {'I', 'D', '3'};
    return wide_(FixturePath(file).c_str(), w, h, head, sizeof head);
  }

  ListerModule module_{ListerConfig("", "", "")};
  PreviewW wide_ = nullptr;
  PreviewA ansi_ = nullptr;
};

// The fixtures' covers are 64 x 64 colour bars across the top two thirds, ten pixels each: grey,
// yellow, cyan, green, magenta, red, and blue in the last four.
TEST_F(Preview, CoverFittedToTheBoxAsABitmapTheHostOwns) {
  struct Case {
    const wchar_t* file;  // JPEG (ID3 APIC) and PNG (MP4 covr) covers
    int boxW, boxH, wantW, wantH;
  } cases[] = {
      {L"song.mp3", 96, 96, 96, 96},
      {L"song.mp3", 200, 50, 50, 50},
      {L"clip.mp4", 96, 96, 96, 96},
      {L"clip.mp4", 200, 50, 50, 50},
      {L"clip.mp4", 30, 120, 30, 30},
  };
  MessageBoxWatcher boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.file) + " " + std::to_string(c.boxW) + "x" + std::to_string(c.boxH));
    HBITMAP bmp = Get(c.file, c.boxW, c.boxH);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(GetObjectType(bmp), static_cast<DWORD>(OBJ_BITMAP));
    Pixels p = Read(bmp);
    ASSERT_EQ(p.w, c.wantW);
    ASSERT_EQ(p.h, c.wantH);
    // Middles of the first (grey) and sixth (red) bars, a fifth of the way down.
    uint32_t grey = p.At(p.w * 5 / 64, p.h / 5);
    uint32_t red = p.At(p.w * 55 / 64, p.h / 5);
    EXPECT_GT(R(grey), 0x80u) << std::hex << grey;
    EXPECT_GT(G(grey), 0x80u) << std::hex << grey;
    EXPECT_GT(B(grey), 0x80u) << std::hex << grey;
    EXPECT_GT(R(red), 0x80u) << std::hex << red;
    EXPECT_LT(G(red), 0x60u) << std::hex << red;
    EXPECT_LT(B(red), 0x60u) << std::hex << red;
    // The host deletes it; the module kept nothing of it.
    EXPECT_TRUE(DeleteObject(bmp));
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Preview, TheAnsiEntryGivesTheSameThumbnail) {
  std::string name = Utf8(FixturePath(L"clip.mp4"));  // an ASCII path
  HBITMAP bmp = ansi_(name.c_str(), 96, 96, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  Pixels p = Read(bmp);
  EXPECT_EQ(p.w, 96);
  EXPECT_EQ(p.h, 96);
  DeleteObject(bmp);
  EXPECT_EQ(ansi_(nullptr, 96, 96, nullptr, 0), nullptr);
}

TEST_F(Preview, NothingForFilesWithoutAUsableCoverOrBadArguments) {
  // What the process keeps once (GDI+, the library) is there after a first thumbnail.
  HBITMAP first = Get(L"song.mp3", 32, 32);
  ASSERT_NE(first, nullptr);
  DeleteObject(first);
  std::vector<int> before = module_.AllLive();
  MessageBoxWatcher boxes;
  struct Case {
    const char* what;
    const wchar_t* file;
    int w, h;
  } cases[] = {
      {"no cover", L"movie.mkv", 96, 96},
      {"no cover, audio", L"sound.flac", 96, 96},
      {"cover that is text", L"badcover.mp3", 96, 96},
      {"decompression bomb", L"bomb.mp3", 96, 96},
      {"not a media file", L"notmedia.mkv", 96, 96},
      {"no extension", L"noext", 96, 96},
      {"missing file", L"nothere.mp3", 96, 96},
      {"zero width", L"song.mp3", 0, 96},
      {"negative height", L"song.mp3", 96, -5},
      {"side beyond the limits", L"song.mp3", 100000, 96},
      {"box beyond the pixel limit", L"song.mp3", 10000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Get(c.file, c.w, c.h), nullptr);
  }
  EXPECT_EQ(wide_(nullptr, 96, 96, nullptr, 0), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(module_.AllLive(), before);
}

TEST_F(Preview, FiveHundredThumbnailsLeaveNoHandle) {
  HBITMAP first = Get(L"song.mp3", 64, 64);
  ASSERT_NE(first, nullptr);
  DeleteObject(first);
  std::vector<int> before = module_.AllLive();
  int made = 0;
  for (int i = 0; i < 500; ++i) {
    HBITMAP bmp = Get(i % 2 == 0 ? L"song.mp3" : L"clip.mp4", 96, 64);
    if (bmp == nullptr) continue;
    ++made;
    DeleteObject(bmp);
    // A deleted bitmap is gone: the handle was a new object, not one the module still uses.
    if (i < 2) {
      EXPECT_EQ(GetObjectType(bmp), 0u);
    }
  }
  EXPECT_EQ(made, 500);
  EXPECT_EQ(module_.AllLive(), before);
}

TEST(PreviewFormats, AnExtensionOutsideFormatsGetsNothing) {
  // Covers of MP3 files, but the configuration reads only MP4 files.
  ListerModule module("<?xml version='1.0' encoding='UTF-8'?><corvina><options><MediaInfoPath>" +
                      Utf8(MediaInfoLibrary()) + "</MediaInfoPath><Formats>MP4</Formats></options></corvina>");
  ASSERT_TRUE(module.Loaded());
  auto wide = reinterpret_cast<PreviewW>(module.Export("ListGetPreviewBitmapW"));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide(FixturePath(L"song.mp3").c_str(), 96, 96, nullptr, 0), nullptr);
  HBITMAP mp4 = wide(FixturePath(L"clip.mp4").c_str(), 96, 96, nullptr, 0);
  EXPECT_NE(mp4, nullptr);
  DeleteObject(mp4);
}

}  // namespace
}  // namespace corvina::testing
