// The report's drawing backend on Linux: Pango font descriptions (faces resolved by fontconfig),
// the Ay height measured by laying the text out on the screen's Pango context, solid colours
// for brushes and the colours of the GTK theme for the system colours. The draw manager owns
// what it creates here and gives it back through DeleteFont and DeleteBrush.
#pragma once

#include <pango/pango.h>

#include <cstdint>

#include "lister/draw_backend.h"

namespace corvina::lister::gtk2 {

// What a font handle points at: the description and the two styles Pango draws as attributes.
struct TPangoFont {
  PangoFontDescription* Desc = nullptr;  // owned
  bool Underline = false;
  bool StrikeOut = false;
};

// What a brush handle points at.
struct TSolidBrush {
  double R = 0, G = 0, B = 0;
};

class TPangoDrawBackend final : public TDrawBackend {
 public:
  TPangoDrawBackend();
  ~TPangoDrawBackend() override;
  TPangoDrawBackend(const TPangoDrawBackend&) = delete;
  TPangoDrawBackend& operator=(const TPangoDrawBackend&) = delete;

  TGdiHandle CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) override;
  void DeleteFont(TGdiHandle AFont) override;
  TGdiHandle SystemFont() override;
  int32_t MeasureAyHeight(TGdiHandle AFont) override;
  TGdiHandle CreateSolidBrush(uint32_t AColorRef) override;
  void DeleteBrush(TGdiHandle ABrush) override;
  uint32_t SysColor(TSysColor AColor) override;

 private:
  TPangoFont FSystem;
};

// The one backend of the module, made on first use (GTK must be initialised by then).
TPangoDrawBackend& PangoDrawBackend();

// A font handle's description and attributes; the system font's for 0 or an unknown handle.
const TPangoFont& FontOf(TGdiHandle AFont);

// Width in pixels of a UTF-16 text laid out with a font on a Pango context.
int32_t TextWidth(PangoContext* AContext, TGdiHandle AFont, std::u16string_view AText);

// A layout of a text with a font's description, underline and strike-out; the caller unrefs it.
PangoLayout* MakeLayout(PangoContext* AContext, TGdiHandle AFont, std::u16string_view AText);

}  // namespace corvina::lister::gtk2
