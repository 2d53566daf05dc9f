// GDI fonts and brushes from the report's values, and the measurement of fonts.
#include "lister/win32/gdi_backend.h"

#include <string>

namespace corvina::lister::win32 {

COLORREF ColorRef(TRgb AColor) {
  return RGB(static_cast<BYTE>(RedOf(AColor)), static_cast<BYTE>(GreenOf(AColor)), static_cast<BYTE>(BlueOf(AColor)));
}

FontOwner MakeFont(const TFontSpec& ASpec) {
  if (ASpec.Size <= 0) return FontOwner();
  const int32_t style = ASpec.Style;
  return FontOwner(CreateFontW(-ASpec.Size, 0, 0, 0, (style & fsBold) ? FW_BOLD : FW_NORMAL, (style & fsItalic) ? TRUE : FALSE,
                               (style & fsUnderline) ? TRUE : FALSE, (style & fsStrikeOut) ? TRUE : FALSE, ANSI_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH,
                               reinterpret_cast<const wchar_t*>(ASpec.Face.c_str())));
}

int32_t TGdiDrawBackend::MeasureAyHeight(const TFontSpec& ASpec) {
  WindowDC screen(nullptr);
  if (screen.Get() == nullptr) return 0;
  FontOwner font = MakeFont(ASpec);
  ScopedSelect sel(screen.Get(), font ? static_cast<HGDIOBJ>(font.Get()) : GetStockObject(SYSTEM_FONT));
  SIZE size{};
  if (!GetTextExtentPoint32W(screen.Get(), L"Ay", 2, &size)) return 0;
  return size.cy;
}

TRgb TGdiDrawBackend::SysColor(TSysColor AColor) {
  int index = COLOR_WINDOW;
  switch (AColor) {
    case scWindowText: index = COLOR_WINDOWTEXT; break;
    case scButtonFace: index = COLOR_BTNFACE; break;
    case scWindow: index = COLOR_WINDOW; break;
    case scHighlightText: index = COLOR_HIGHLIGHTTEXT; break;
    case scHighlight: index = COLOR_HIGHLIGHT; break;
  }
  const COLORREF c = GetSysColor(index);
  return (TRgb{GetRValue(c)} << 16) | (TRgb{GetGValue(c)} << 8) | TRgb{GetBValue(c)};
}

TGdiDrawBackend& GdiDrawBackend() {
  static TGdiDrawBackend backend;
  return backend;
}

HFONT TGdiObjects::Font(const TFontSpec& ASpec) {
  const FontOwner* font = FFonts.Get(ASpec, [&] { return MakeFont(ASpec); });
  return font != nullptr ? font->Get() : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

HBRUSH TGdiObjects::Brush(TRgb AColor) {
  const BrushOwner* brush = FBrushes.Get(AColor, [&] { return BrushOwner(CreateSolidBrush(ColorRef(AColor))); });
  return brush != nullptr ? brush->Get() : nullptr;
}

}  // namespace corvina::lister::win32
