// The GDI+ binding: the flat entry points resolved by name from the system's gdiplus.dll at module
// load, and the decoding of a picture file held in memory into a platform bitmap. GDI+ runs only
// inside one decoding: each call starts and shuts it down, so no GDI+ state outlives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "lister/win32/owners.h"

namespace corvina::lister::win32 {

// Loads gdiplus.dll (it stays loaded for the life of the process) and resolves its entry points;
// false when the library or one of them is missing. Safe to call more than once.
bool LoadGdiPlus();
bool GdiPlusLoaded();

struct TDecodedPicture {
  BitmapOwner Bitmap;  // at the picture's own size, compatible with the screen
  int32_t Width = 0;
  int32_t Height = 0;
};

// A picture file (PNG, JPEG, BMP, GIF ...) in memory decoded by GDI+; nullopt when GDI+ is not
// loaded or the bytes are no picture it can read.
std::optional<TDecodedPicture> DecodePicture(const uint8_t* data, size_t size);

// A new screen-compatible bitmap of width x height with the source stretched over it (HALFTONE).
BitmapOwner StretchBitmap(HBITMAP source, int32_t sourceWidth, int32_t sourceHeight, int32_t width,
                          int32_t height);
// Copies a bitmap at its own size with its top left corner at x, y.
void DrawBitmap(HDC dc, HBITMAP bitmap, int32_t x, int32_t y);

}  // namespace corvina::lister::win32
