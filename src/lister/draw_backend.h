// What the report's drawing asks of a window system: fonts, solid brushes, the height of a
// font's text and the system colours. Each window layer implements it (GDI in lister/win32/,
// Pango and Cairo in lister/gtk2/); the draw manager and its tests never know which.
//
// TPortableDrawBackend is the implementation for places without a window system: the tests and
// the `corvina report` tool. It links no font engine, so it does not measure glyphs: it applies
// one fixed, documented rule (MeasureAyHeight below) that gives every face the cell of the
// default face, Courier New. Its results are deterministic on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace corvina::lister {

// A window-system object as the core stores it: HFONT or HBRUSH on Windows, a pointer to the
// toolkit's object elsewhere. 0 is "none". The core only compares and hands these back.
using TGdiHandle = uintptr_t;

// Font style bits of the configuration and of DisplayOption.
inline constexpr int32_t fsBold = 1;
inline constexpr int32_t fsItalic = 2;
inline constexpr int32_t fsUnderline = 4;
inline constexpr int32_t fsStrikeOut = 8;
inline constexpr int32_t fsAllStyles = fsBold | fsItalic | fsUnderline | fsStrikeOut;

// The system colours the defaults are made of (COLOR_WINDOWTEXT and so on on Windows).
enum TSysColor : uint8_t {
  scWindowText,
  scButtonFace,
  scWindow,
  scHighlightText,
  scHighlight,
};

class TDrawBackend {
 public:
  virtual ~TDrawBackend() = default;

  // A font whose characters are ASize pixels high (GDI: lfHeight = -ASize), bold for fsBold,
  // italic, underlined and struck out for the other bits; ANSI character set, variable pitch.
  // The draw manager passes only ASize in [1, kMaxFontSize] and AStyle within fsAllStyles.
  // Returns 0 when the font cannot be created. The caller owns the font and frees it with
  // DeleteFont.
  virtual TGdiHandle CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) = 0;
  virtual void DeleteFont(TGdiHandle AFont) = 0;
  // The stock system font: used when a font cannot be created; never deleted.
  virtual TGdiHandle SystemFont() = 0;
  // Height in pixels of the text "Ay" drawn with the font on the screen (without the 2 pixels
  // the draw manager adds). A font of 0 is the system font.
  virtual int32_t MeasureAyHeight(TGdiHandle AFont) = 0;

  // A solid brush of a colour reference (the platform's order: red in bits 0 to 7, blue in bits
  // 16 to 23). Returns 0 when it cannot be created; the caller owns it (DeleteBrush).
  virtual TGdiHandle CreateSolidBrush(uint32_t AColorRef) = 0;
  virtual void DeleteBrush(TGdiHandle ABrush) = 0;

  // The current system colour, as a colour reference.
  virtual uint32_t SysColor(TSysColor AColor) = 0;
};

// The backend of the tests and the `corvina report` tool. Handles are numbers it hands out; it
// counts what is created and what is still alive, so tests can see sharing, bounds and leaks.
class TPortableDrawBackend : public TDrawBackend {
 public:
  TGdiHandle CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) override;
  void DeleteFont(TGdiHandle AFont) override;
  TGdiHandle SystemFont() override { return kSystemFont; }
  // The rule without a font engine: the cell of Courier New, whose ascent and descent together
  // are 2320/2048 of its character height, rounded to the nearest pixel (13 gives 15, 15 gives
  // 17, 17 gives 19), for every face and style. The system font measures 16, as Windows' does.
  int32_t MeasureAyHeight(TGdiHandle AFont) override;
  TGdiHandle CreateSolidBrush(uint32_t AColorRef) override;
  void DeleteBrush(TGdiHandle ABrush) override;
  // Windows' default colours: window text black, button face #F0F0F0, window white, highlight
  // text white, highlight #0078D7.
  uint32_t SysColor(TSysColor AColor) override;

  // Objects created so far, and objects created and not yet deleted.
  int64_t FontsCreated() const { return FFontsCreated; }
  int64_t BrushesCreated() const { return FBrushesCreated; }
  size_t LiveFonts() const { return FFontSizes.size(); }
  size_t LiveBrushes() const { return FBrushes.size(); }
  // For tests: is this handle a live object of that kind?
  bool IsLiveFont(TGdiHandle AFont) const { return FFontSizes.count(AFont) != 0; }
  bool IsLiveBrush(TGdiHandle ABrush) const { return FBrushes.count(ABrush) != 0; }

  // Portable rule of MeasureAyHeight for a character height.
  static int32_t CellHeight(int32_t ASize);

  static constexpr TGdiHandle kSystemFont = 1;
  static constexpr int32_t kSystemFontHeight = 16;

 private:
  TGdiHandle FNext = 2;
  int64_t FFontsCreated = 0;
  int64_t FBrushesCreated = 0;
  std::unordered_map<TGdiHandle, int32_t> FFontSizes;  // live font -> its character height
  std::unordered_set<TGdiHandle> FBrushes;
};

}  // namespace corvina::lister
