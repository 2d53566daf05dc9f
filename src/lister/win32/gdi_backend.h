// The report's drawing on Windows: the backend the draw manager measures fonts with (the Ay height
// on the screen's device context) and reads the system colours from, and the GDI fonts and solid
// brushes a window makes from the report's font specifications and colours and keeps while it is
// open. The live counters of the owners follow every one of them.
#pragma once

#include "lister/draw_backend.h"
#include "lister/win32/owners.h"

namespace corvina::lister::win32 {

class TGdiDrawBackend final : public TDrawBackend {
 public:
  int32_t MeasureAyHeight(const TFontSpec& ASpec) override;
  TRgb SysColor(TSysColor AColor) override;
};

// The one backend of the module; it holds no state of its own.
TGdiDrawBackend& GdiDrawBackend();

COLORREF ColorRef(TRgb AColor);

// The GDI font a TFontSpec describes: ASpec.Size pixels high (lfHeight = -Size), bold, italic,
// underlined and struck out by its style, ANSI character set, variable pitch; none for Size 0 or
// when GDI cannot make it.
FontOwner MakeFont(const TFontSpec& ASpec);

// One window's fonts and brushes, at most kMaxCachedFonts and kMaxCachedBrushes, freed with it.
class TGdiObjects {
 public:
  // The font a TFontSpec describes; the stock system font when it cannot be made (never deleted).
  HFONT Font(const TFontSpec& ASpec);
  // A solid brush of a colour; null when GDI cannot make it (the window then fills nothing).
  HBRUSH Brush(TRgb AColor);

 private:
  TObjectCache<TFontSpec, FontOwner> FFonts{kMaxCachedFonts};
  TObjectCache<TRgb, BrushOwner> FBrushes{kMaxCachedBrushes};
};

}  // namespace corvina::lister::win32
