// GDI implementation of the drawing backend.
#include "lister/win32/gdi_backend.h"

#include <string>

namespace corvina::lister::win32 {

// Turns the drawing interface's plain handle values into GDI objects and back. Each successful
// creation raises a live counter and the matching delete lowers it, so a handle made here has to
// come back once, through the delete method of its own kind. A failed creation returns 0, which
// both deletes ignore and the measuring replaces by the system font.
TGdiHandle TGdiDrawBackend::CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) {
  HFONT font = ::CreateFontW(-ASize, 0, 0, 0, (AStyle & fsBold) ? FW_BOLD : FW_NORMAL, (AStyle & fsItalic) ? TRUE : FALSE,
                           (AStyle & fsUnderline) ? TRUE : FALSE, (AStyle & fsStrikeOut) ? TRUE : FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH,
                           reinterpret_cast<const wchar_t*>(AFace.c_str()));
  if (font != nullptr) CountCreated(Live::Font);
  return reinterpret_cast<TGdiHandle>(font);
}

void TGdiDrawBackend::DeleteFont(TGdiHandle AFont) {
  // The stock font was never counted, so releasing it here would put the font counter out of
  // balance.
  if (AFont == 0 || AFont == SystemFont()) return;
  DeleteObject(reinterpret_cast<HFONT>(AFont));
  CountReleased(Live::Font);
}

TGdiHandle TGdiDrawBackend::SystemFont() { return reinterpret_cast<TGdiHandle>(GetStockObject(SYSTEM_FONT)); }

int32_t TGdiDrawBackend::MeasureAyHeight(TGdiHandle AFont) {
  WindowDC screen(nullptr);
  if (screen.Get() == nullptr) return 0;
  HGDIOBJ font = AFont != 0 ? reinterpret_cast<HGDIOBJ>(AFont) : GetStockObject(SYSTEM_FONT);
  // Declared after the screen context, so the previous font is selected back before that context
  // is released.
  ScopedSelect sel(screen.Get(), font);
  SIZE size{};
  if (!GetTextExtentPoint32W(screen.Get(), L"Ay", 2, &size)) return 0;
  return size.cy;
}

TGdiHandle TGdiDrawBackend::CreateSolidBrush(uint32_t AColorRef) {
  // Keeps the three colour bytes only: 0xFF123456 becomes 0x123456.
  HBRUSH brush = ::CreateSolidBrush(static_cast<COLORREF>(AColorRef & 0xFFFFFF));
  if (brush != nullptr) CountCreated(Live::Brush);
  return reinterpret_cast<TGdiHandle>(brush);
}

void TGdiDrawBackend::DeleteBrush(TGdiHandle ABrush) {
  if (ABrush == 0) return;
  DeleteObject(reinterpret_cast<HBRUSH>(ABrush));
  CountReleased(Live::Brush);
}

uint32_t TGdiDrawBackend::SysColor(TSysColor AColor) {
  switch (AColor) {
    case scWindowText: return GetSysColor(COLOR_WINDOWTEXT);
    case scButtonFace: return GetSysColor(COLOR_BTNFACE);
    case scWindow: return GetSysColor(COLOR_WINDOW);
    case scHighlightText: return GetSysColor(COLOR_HIGHLIGHTTEXT);
    case scHighlight: return GetSysColor(COLOR_HIGHLIGHT);
  }
  // A value outside the cases gives 0, which is black.
  return 0;
}

TGdiDrawBackend& GdiDrawBackend() {
  static TGdiDrawBackend backend;
  return backend;
}

}  // namespace corvina::lister::win32
