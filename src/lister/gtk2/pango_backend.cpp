// Pango implementation of the drawing backend.
#include "lister/gtk2/pango_backend.h"

#include <gtk/gtk.h>

#include <string>

#include "lister/gtk2/owners.h"
#include "platform/text.h"

namespace corvina::lister::gtk2 {

namespace {

// GDK channels have 16 bits, so the shift keeps the high byte of each, and red lands in the lowest
// byte as in a Windows COLORREF. Red 0xFFFF, green 0x8000 and blue 0 give 0x000080FF.
uint32_t ColorRef(const GdkColor& c) {
  return static_cast<uint32_t>(c.red >> 8) | (static_cast<uint32_t>(c.green >> 8) << 8) |
         (static_cast<uint32_t>(c.blue >> 8) << 16);
}

// The screen's context: what the widgets of the window lay their text out with.
PangoContext* ScreenContext() {
  // The call returns a new reference, which the static adopts once; later measurements reuse the
  // same context.
  static ObjectRef<PangoContext> context = ObjectRef<PangoContext>::Adopt(gdk_pango_context_get());
  return context.Get();
}

}  // namespace

TPangoDrawBackend::TPangoDrawBackend() {
  GtkStyle* style = gtk_widget_get_default_style();
  // A copy, because the style keeps its own description and the destructor frees this one.
  FSystem.Desc = style != nullptr && style->font_desc != nullptr ? pango_font_description_copy(style->font_desc)
                                                                  : pango_font_description_from_string("Sans 10");
}

TPangoDrawBackend::~TPangoDrawBackend() {
  if (FSystem.Desc != nullptr) pango_font_description_free(FSystem.Desc);
}

// The handle is the address of a heap TPangoFont, so it stays valid until DeleteFont. An ASize of
// 16 becomes 16 * 1024 = 16384 Pango units.
TGdiHandle TPangoDrawBackend::CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) {
  PangoFontDescription* desc = pango_font_description_new();
  if (desc == nullptr) return 0;
  std::string face = text::Utf16ToUtf8(AFace);
  pango_font_description_set_family(desc, face.c_str());
  // The character height in pixels, as GDI's negative lfHeight asks for it.
  pango_font_description_set_absolute_size(desc, static_cast<double>(ASize) * PANGO_SCALE);
  pango_font_description_set_weight(desc, (AStyle & fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, (AStyle & fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  auto* font = new TPangoFont{desc, (AStyle & fsUnderline) != 0, (AStyle & fsStrikeOut) != 0};
  return reinterpret_cast<TGdiHandle>(font);
}

void TPangoDrawBackend::DeleteFont(TGdiHandle AFont) {
  // The system font is a member, not a heap object: deleting it here would corrupt the heap, and
  // its description is freed by the destructor.
  if (AFont == 0 || AFont == SystemFont()) return;
  auto* font = reinterpret_cast<TPangoFont*>(AFont);
  pango_font_description_free(font->Desc);
  delete font;
}

// The same address on every call, which the comparison in DeleteFont relies on.
TGdiHandle TPangoDrawBackend::SystemFont() { return reinterpret_cast<TGdiHandle>(&FSystem); }

int32_t TPangoDrawBackend::MeasureAyHeight(TGdiHandle AFont) {
  PangoContext* context = ScreenContext();
  if (context == nullptr) return 0;
  ObjectRef<PangoLayout> layout = ObjectRef<PangoLayout>::Adopt(MakeLayout(context, AFont, u"Ay"));
  if (!layout) return 0;
  PangoRectangle logical{};
  // The logical rectangle follows the font's ascent and descent, not the ink of the two letters.
  pango_layout_get_pixel_extents(layout.Get(), nullptr, &logical);
  return logical.height;
}

TGdiHandle TPangoDrawBackend::CreateSolidBrush(uint32_t AColorRef) {
  // The reverse of ColorRef, scaled to Cairo's 0 to 1 range: 0x000080FF gives R 1.0, G 128/255
  // (about 0.5) and B 0. The top byte is ignored.
  auto* brush = new TSolidBrush{(AColorRef & 0xFF) / 255.0, ((AColorRef >> 8) & 0xFF) / 255.0,
                                ((AColorRef >> 16) & 0xFF) / 255.0};
  return reinterpret_cast<TGdiHandle>(brush);
}

void TPangoDrawBackend::DeleteBrush(TGdiHandle ABrush) {
  if (ABrush == 0) return;
  delete reinterpret_cast<TSolidBrush*>(ABrush);
}

uint32_t TPangoDrawBackend::SysColor(TSysColor AColor) {
  GtkStyle* style = gtk_widget_get_default_style();
  if (style == nullptr) return 0;
  // Window and highlight colours use the theme's text/base pair, the button face uses bg. A value
  // outside the cases gives 0, black.
  switch (AColor) {
    case scWindowText: return ColorRef(style->text[GTK_STATE_NORMAL]);
    case scButtonFace: return ColorRef(style->bg[GTK_STATE_NORMAL]);
    case scWindow: return ColorRef(style->base[GTK_STATE_NORMAL]);
    case scHighlightText: return ColorRef(style->text[GTK_STATE_SELECTED]);
    case scHighlight: return ColorRef(style->base[GTK_STATE_SELECTED]);
  }
  return 0;
}

TPangoDrawBackend& PangoDrawBackend() {
  static TPangoDrawBackend backend;
  return backend;
}

const TPangoFont& FontOf(TGdiHandle AFont) {
  // Only 0 falls back to the system font; other values are dereferenced unchecked, so they must be
  // live handles from CreateFont or SystemFont.
  if (AFont == 0) return *reinterpret_cast<const TPangoFont*>(PangoDrawBackend().SystemFont());
  return *reinterpret_cast<const TPangoFont*>(AFont);
}

// Measuring and painting both build their layouts here, so a measured width matches what is drawn.
PangoLayout* MakeLayout(PangoContext* AContext, TGdiHandle AFont, std::u16string_view AText) {
  PangoLayout* layout = pango_layout_new(AContext);
  if (layout == nullptr) return nullptr;
  const TPangoFont& font = FontOf(AFont);
  pango_layout_set_font_description(layout, font.Desc);
  // One line, as GDI's TextOut draws it: a line break in a value is not a new line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (font.Underline || font.StrikeOut) {
    // The list takes over each inserted attribute, and the layout takes its own reference to the
    // list, so the owner can drop its one at the end of the block. Without set indices an
    // attribute covers the whole text.
    AttrListOwner attrs(pango_attr_list_new());
    if (font.Underline) pango_attr_list_insert(attrs.Get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.StrikeOut) pango_attr_list_insert(attrs.Get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs.Get());
  }
  std::string text = text::Utf16ToUtf8(AText);
  // The length is in UTF-8 bytes, not characters: u"é" is one UTF-16 unit but two bytes. Pango
  // copies the text, so the local string may go.
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

int32_t TextWidth(PangoContext* AContext, TGdiHandle AFont, std::u16string_view AText) {
  if (AContext == nullptr || AText.empty()) return 0;
  ObjectRef<PangoLayout> layout = ObjectRef<PangoLayout>::Adopt(MakeLayout(AContext, AFont, AText));
  if (!layout) return 0;
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.Get(), nullptr, &logical);
  return logical.width;
}

}  // namespace corvina::lister::gtk2
