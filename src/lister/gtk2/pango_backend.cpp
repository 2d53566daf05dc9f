// Pango fonts from the report's values, and the measurement of fonts.
#include "lister/gtk2/pango_backend.h"

#include <gtk/gtk.h>

#include <string>

#include "lister/gtk2/owners.h"
#include "platform/text.h"

namespace corvina::lister::gtk2 {

namespace {

TRgb Rgb(const GdkColor& c) {
  return (TRgb{c.red} >> 8 << 16) | (TRgb{c.green} >> 8 << 8) | (TRgb{c.blue} >> 8);
}

// The screen's context: what the widgets of the window lay their text out with.
PangoContext* ScreenContext() {
  // The call returns a new reference, which the static adopts once; later measurements reuse the
  // same context.
  static ObjectRef<PangoContext> context = ObjectRef<PangoContext>::Adopt(gdk_pango_context_get());
  return context.Get();
}

}  // namespace

std::unique_ptr<TPangoFont> MakeFont(const TFontSpec& ASpec) {
  if (ASpec.Size <= 0) return nullptr;
  PangoFontDescription* desc = pango_font_description_new();
  if (desc == nullptr) return nullptr;
  std::string face = text::Utf16ToUtf8(ASpec.Face);
  pango_font_description_set_family(desc, face.c_str());
  pango_font_description_set_absolute_size(desc, static_cast<double>(ASpec.Size) * PANGO_SCALE);
  pango_font_description_set_weight(desc, (ASpec.Style & fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, (ASpec.Style & fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return std::make_unique<TPangoFont>(desc, (ASpec.Style & fsUnderline) != 0, (ASpec.Style & fsStrikeOut) != 0);
}

const TPangoFont& SystemFont() {
  static const TPangoFont font = [] {
    GtkStyle* style = gtk_widget_get_default_style();
    return TPangoFont(style != nullptr && style->font_desc != nullptr ? pango_font_description_copy(style->font_desc)
                                                                      : pango_font_description_from_string("Sans 10"),
                      false, false);
  }();
  return font;
}

int32_t TPangoDrawBackend::MeasureAyHeight(const TFontSpec& ASpec) {
  PangoContext* context = ScreenContext();
  if (context == nullptr) return 0;
  std::unique_ptr<TPangoFont> font = MakeFont(ASpec);
  ObjectRef<PangoLayout> layout = ObjectRef<PangoLayout>::Adopt(MakeLayout(context, font ? *font : SystemFont(), u"Ay"));
  if (!layout) return 0;
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.Get(), nullptr, &logical);
  return logical.height;
}

TRgb TPangoDrawBackend::SysColor(TSysColor AColor) {
  GtkStyle* style = gtk_widget_get_default_style();
  if (style == nullptr) return 0;
  switch (AColor) {
    case scWindowText: return Rgb(style->text[GTK_STATE_NORMAL]);
    case scButtonFace: return Rgb(style->bg[GTK_STATE_NORMAL]);
    case scWindow: return Rgb(style->base[GTK_STATE_NORMAL]);
    case scHighlightText: return Rgb(style->text[GTK_STATE_SELECTED]);
    case scHighlight: return Rgb(style->base[GTK_STATE_SELECTED]);
  }
  return 0;
}

TPangoDrawBackend& PangoDrawBackend() {
  static TPangoDrawBackend backend;
  return backend;
}

const TPangoFont& TPangoFonts::Font(const TFontSpec& ASpec) {
  const std::unique_ptr<TPangoFont>* font = FFonts.Get(ASpec, [&] { return MakeFont(ASpec); });
  return font != nullptr ? **font : SystemFont();
}

PangoLayout* MakeLayout(PangoContext* AContext, const TPangoFont& AFont, std::u16string_view AText) {
  PangoLayout* layout = pango_layout_new(AContext);
  if (layout == nullptr) return nullptr;
  pango_layout_set_font_description(layout, AFont.Desc);
  // One line, as GDI's TextOut draws it: a line break in a value is not a new line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (AFont.Underline || AFont.StrikeOut) {
    AttrListOwner attrs(pango_attr_list_new());
    if (AFont.Underline) pango_attr_list_insert(attrs.Get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (AFont.StrikeOut) pango_attr_list_insert(attrs.Get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs.Get());
  }
  std::string text = text::Utf16ToUtf8(AText);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

int32_t TextWidth(PangoContext* AContext, const TPangoFont& AFont, std::u16string_view AText) {
  if (AContext == nullptr || AText.empty()) return 0;
  ObjectRef<PangoLayout> layout = ObjectRef<PangoLayout>::Adopt(MakeLayout(AContext, AFont, AText));
  if (!layout) return 0;
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.Get(), nullptr, &logical);
  return logical.width;
}

}  // namespace corvina::lister::gtk2
