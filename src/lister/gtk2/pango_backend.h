// The report's drawing on Linux: the backend the draw manager measures fonts with (the Ay height
// of the text laid out on the screen's Pango context) and reads the GTK theme's colours from, and
// the Pango fonts a window makes from the report's font specifications (faces resolved by
// fontconfig) and keeps while it is open. Colours need nothing made: Cairo paints them as they are.
#pragma once

#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "lister/draw_backend.h"

namespace corvina::lister::gtk2 {

// A font as Pango draws it: the description and the two styles Pango draws as attributes.
struct TPangoFont {
  TPangoFont(PangoFontDescription* ADesc, bool AUnderline, bool AStrikeOut)
      : Desc(ADesc), Underline(AUnderline), StrikeOut(AStrikeOut) {}
  ~TPangoFont() {
    if (Desc != nullptr) pango_font_description_free(Desc);
  }
  TPangoFont(const TPangoFont&) = delete;
  TPangoFont& operator=(const TPangoFont&) = delete;

  PangoFontDescription* Desc;  // owned
  bool Underline;
  bool StrikeOut;
};

// The font a TFontSpec describes: the face, ASpec.Size pixels high (as GDI's negative lfHeight asks
// for it), bold and italic by its style; null for Size 0.
std::unique_ptr<TPangoFont> MakeFont(const TFontSpec& ASpec);
// The theme's font, for a Size of 0.
const TPangoFont& SystemFont();

class TPangoDrawBackend final : public TDrawBackend {
 public:
  int32_t MeasureAyHeight(const TFontSpec& ASpec) override;
  TRgb SysColor(TSysColor AColor) override;
};

// The one backend of the module (GTK must be initialised when it is first used).
TPangoDrawBackend& PangoDrawBackend();

// One window's fonts, at most kMaxCachedFonts, freed with it.
class TPangoFonts {
 public:
  const TPangoFont& Font(const TFontSpec& ASpec);

 private:
  TObjectCache<TFontSpec, std::unique_ptr<TPangoFont>> FFonts{kMaxCachedFonts};
};

// Width in pixels of a UTF-16 text laid out with a font on a Pango context.
int32_t TextWidth(PangoContext* AContext, const TPangoFont& AFont, std::u16string_view AText);

// A layout of a text with a font's description, underline and strike-out; the caller unrefs it.
PangoLayout* MakeLayout(PangoContext* AContext, const TPangoFont& AFont, std::u16string_view AText);

}  // namespace corvina::lister::gtk2
