// ListGetPreviewBitmapW: the core's thumbnail, decoded by GDI+ and stretched with HALFTONE as the
// report's covers are, handed to the host as a bitmap of its own.
#include "lister/cover.h"
#include "lister/preview.h"
#include "lister/win32/gdiplus.h"
#include "lister/win32/lister_exports.h"

namespace corvina::lister::win32 {

void* ListGetPreviewBitmapW(const char16_t* AFileName, int32_t AWidth, int32_t AHeight) {
  if (AFileName == nullptr) return nullptr;
  std::unique_ptr<TPicture> picture = PreviewPicture(AFileName, AWidth, AHeight, GdiPictureDecoder());
  // Every picture of this decoder is a GDI one; the host deletes the bitmap (DeleteObject).
  auto* gdi = dynamic_cast<TGdiPicture*>(picture.get());
  return gdi != nullptr ? gdi->ReleaseBitmap() : nullptr;
}

}  // namespace corvina::lister::win32
