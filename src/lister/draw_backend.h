// What the report's drawing asks of a window system, and the values it speaks in: colours as
// red-green-blue numbers and fonts as descriptions (face, size, style), never the toolkit's own
// objects. A window layer makes its fonts and brushes from these values when it paints, and keeps
// what it made in a TObjectCache of its own; the draw manager and its tests never see them.
//
// TDrawBackend is what the draw manager needs while it sets fonts up: the height of a font's text
// and the system colours. Each window layer implements it (GDI in lister/win32/, Pango in
// lister/gtk2/). TPortableDrawBackend is the implementation for places without a window system:
// the tests and the `corvina report` tool. It links no font engine, so it does not measure
// glyphs: it applies one fixed, documented rule (MeasureAyHeight below) that gives every face the
// cell of the default face, Courier New. Its results are deterministic on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvina::lister {

// Font style bits of the configuration and of DisplayOption.
inline constexpr int32_t fsBold = 1;
inline constexpr int32_t fsItalic = 2;
inline constexpr int32_t fsUnderline = 4;
inline constexpr int32_t fsStrikeOut = 8;
inline constexpr int32_t fsAllStyles = fsBold | fsItalic | fsUnderline | fsStrikeOut;

// A colour: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7 (the configuration's order).
using TRgb = uint32_t;
constexpr uint32_t RedOf(TRgb AColor) { return (AColor >> 16) & 0xFFu; }
constexpr uint32_t GreenOf(TRgb AColor) { return (AColor >> 8) & 0xFFu; }
constexpr uint32_t BlueOf(TRgb AColor) { return AColor & 0xFFu; }

// A font as the report asks for it. Size is the characters' height in pixels (GDI: lfHeight =
// -Size); a Size of 0 stands for the toolkit's system font. Two font descriptions name the same
// font when their sizes, styles and FaceKeys (the face upper-cased by the platform) are equal.
struct TFontSpec {
  std::u16string Face;
  int32_t Size = 0;
  int32_t Style = 0;
  std::u16string FaceKey;
  bool operator==(const TFontSpec& AOther) const {
    return Size == AOther.Size && Style == AOther.Style && FaceKey == AOther.FaceKey;
  }
};

// Bounds of what is kept of fonts and colours (the draw manager's measured heights, the window
// layers' fonts and brushes): each is more than the current and the initial set refer to.
inline constexpr size_t kMaxCachedFonts = 32;
inline constexpr size_t kMaxCachedBrushes = 64;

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
  // Height in pixels of the text "Ay" drawn with the font on the screen (without the 2 pixels the
  // draw manager adds): a font of that face, size and style (bold, italic, underlined, struck
  // out), ANSI character set, variable pitch; the system font when the font cannot be made or
  // ASpec.Size is 0. The draw manager asks only for Size in [0, kMaxFontSize] and Style within
  // fsAllStyles, and once per distinct font.
  virtual int32_t MeasureAyHeight(const TFontSpec& ASpec) = 0;
  // The current system colour.
  virtual TRgb SysColor(TSysColor AColor) = 0;
};

// The backend of the tests and the `corvina report` tool.
class TPortableDrawBackend : public TDrawBackend {
 public:
  // The rule without a font engine: the cell of Courier New, whose ascent and descent together
  // are 2320/2048 of its character height, rounded to the nearest pixel (13 gives 15, 15 gives
  // 17, 17 gives 19), for every face and style. The system font measures 16, as Windows' does.
  int32_t MeasureAyHeight(const TFontSpec& ASpec) override;
  // Windows' default colours: window text black, button face #F0F0F0, window white, highlight
  // text white, highlight #0078D7.
  TRgb SysColor(TSysColor AColor) override;

  // Fonts measured so far (tests: each distinct font once).
  int64_t Measurements() const { return FMeasurements; }

  // Portable rule of MeasureAyHeight for a character height.
  static int32_t CellHeight(int32_t ASize);
  static constexpr int32_t kSystemFontHeight = 16;

 private:
  int64_t FMeasurements = 0;
};

// The objects a window layer makes from the core's values (fonts from their descriptions, brushes
// from colours), kept for reuse and bounded: a view may ask for any number of distinct sizes or
// colours, and the window system's objects are few (Windows gives a process 10,000 GDI objects,
// shared by every window of the host). Past the bound the least recently used object is freed;
// a painter uses what Get answers before it asks for the next object of the same cache.
// TObject is a move-only owner that tests true when it holds an object.
template <typename TKey, typename TObject>
class TObjectCache {
 public:
  explicit TObjectCache(size_t ABound) : FBound(ABound < 1 ? 1 : ABound) {}

  // The object kept for AKey, or the one AMake() makes now; null when AMake made none (nothing
  // is kept then, and the next Get tries again).
  template <typename TMake>
  const TObject* Get(const TKey& AKey, TMake&& AMake) {
    for (TEntry& e : FEntries) {
      if (e.Key == AKey) {
        e.LastUse = ++FClock;
        return &e.Object;
      }
    }
    TObject made = AMake();
    if (!made) return nullptr;
    if (FEntries.size() >= FBound) {
      size_t oldest = 0;
      for (size_t i = 1; i < FEntries.size(); ++i)
        if (FEntries[i].LastUse < FEntries[oldest].LastUse) oldest = i;
      FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    FEntries.push_back(TEntry{AKey, std::move(made), ++FClock});
    return &FEntries.back().Object;
  }
  size_t Count() const { return FEntries.size(); }
  void Clear() { FEntries.clear(); }

 private:
  struct TEntry {
    TKey Key;
    TObject Object;
    uint64_t LastUse;
  };
  std::vector<TEntry> FEntries;
  size_t FBound;
  uint64_t FClock = 0;
};

}  // namespace corvina::lister
