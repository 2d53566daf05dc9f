// The GDI+ binding: the flat entry points resolved by name from the system's gdiplus.dll at module
// load, and the decoding of a picture file held in memory into a platform bitmap. GDI+ runs only
// inside one decoding: each call starts and shuts it down, so no GDI+ state outlives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "lister/cover.h"
#include "lister/win32/owners.h"

namespace corvina::lister::win32 {

// Loads gdiplus.dll (it stays loaded for the life of the process) and resolves its entry points;
// false when the library or one of them is missing. Done once, at the first report that may show
// a cover rather than in the module's entry: loading a library under the loader lock can
// deadlock. Safe to call more than once and from any thread.
bool LoadGdiPlus();
bool GdiPlusLoaded();

struct TDecodedPicture {
  BitmapOwner Bitmap;  // at the picture's own size, compatible with the screen
  int32_t Width = 0;
  int32_t Height = 0;
};

// A picture file (PNG, JPEG, BMP, GIF ...) in memory decoded by GDI+; nullopt when GDI+ is not
// loaded, the bytes are no picture it can read, or the size it declares is beyond the limits
// (checked before the pixels are decoded).
std::optional<TDecodedPicture> DecodePicture(const uint8_t* data, size_t size,
                                             const TPictureLimits& limits = kCoverLimits);

// A decoded picture as the report's cover lines hold it.
class TGdiPicture final : public TPicture {
 public:
  TGdiPicture(BitmapOwner ABitmap, int32_t AWidth, int32_t AHeight)
      : FBitmap(std::move(ABitmap)), FWidth(AWidth), FHeight(AHeight) {}
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(FBitmap.Get()); }
  HBITMAP Bitmap() const { return FBitmap.Get(); }
  // The bitmap for a new owner, who deletes it; this picture holds none afterwards.
  HBITMAP ReleaseBitmap() { return FBitmap.Release(); }

 private:
  BitmapOwner FBitmap;
  int32_t FWidth, FHeight;
};

// The report's picture decoder on Windows: GDI+ for decoding, GDI's HALFTONE for stretching.
class TGdiPictureDecoder final : public TPictureDecoder {
 public:
  std::unique_ptr<TPicture> Decode(std::string_view ABytes, const TPictureLimits& ALimits) override;
  std::unique_ptr<TPicture> Stretch(const TPicture& APicture, int32_t AWidth, int32_t AHeight) override;
};

// The module's decoder; null when GDI+ could not be loaded (reports then show no covers).
TPictureDecoder* GdiPictureDecoder();

// A new screen-compatible bitmap of width x height with the source stretched over it (HALFTONE).
BitmapOwner StretchBitmap(HBITMAP source, int32_t sourceWidth, int32_t sourceHeight, int32_t width,
                          int32_t height);
// Copies a bitmap at its own size with its top left corner at x, y.
void DrawBitmap(HDC dc, HBITMAP bitmap, int32_t x, int32_t y);

}  // namespace corvina::lister::win32
