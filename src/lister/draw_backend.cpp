// The window-system-free drawing backend of the tests and the `corvina report` tool.
#include "lister/draw_backend.h"

namespace corvina::lister {

// Plays the window system with plain bookkeeping: one counter numbers fonts and brushes alike, and
// containers hold the live ones until they are deleted. Of a font only its size is kept, since
// measuring depends on nothing else.
int32_t TPortableDrawBackend::CellHeight(int32_t ASize) {
  if (ASize <= 0) return 0;
  // Adding half the divisor rounds to nearest: 10 gives 24224 / 2048 = 11. The product is 64-bit
  // so large sizes cannot overflow it.
  return static_cast<int32_t>((int64_t{ASize} * 2320 + 1024) / 2048);
}

TGdiHandle TPortableDrawBackend::CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) {
  TGdiHandle handle = FNext++;
  FFontSizes.emplace(handle, ASize);
  ++FFontsCreated;
  return handle;
}

void TPortableDrawBackend::DeleteFont(TGdiHandle AFont) { FFontSizes.erase(AFont); }

int32_t TPortableDrawBackend::MeasureAyHeight(TGdiHandle AFont) {
  if (AFont == 0 || AFont == kSystemFont) return kSystemFontHeight;
  auto it = FFontSizes.find(AFont);
  // A deleted or unknown handle measures 0.
  return it == FFontSizes.end() ? 0 : CellHeight(it->second);
}

TGdiHandle TPortableDrawBackend::CreateSolidBrush(uint32_t AColorRef) {
  TGdiHandle handle = FNext++;
  FBrushes.insert(handle);
  ++FBrushesCreated;
  return handle;
}

void TPortableDrawBackend::DeleteBrush(TGdiHandle ABrush) { FBrushes.erase(ABrush); }

uint32_t TPortableDrawBackend::SysColor(TSysColor AColor) {
  switch (AColor) {
    case scWindowText: return 0x000000;
    case scButtonFace: return 0xF0F0F0;
    case scWindow: return 0xFFFFFF;
    case scHighlightText: return 0xFFFFFF;
    case scHighlight: return 0xD77800;  // colour reference of #0078D7
  }
  return 0;
}

}  // namespace corvina::lister
