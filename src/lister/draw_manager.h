// The report's drawing settings: for every kind of drawn element a font, a text colour and a
// background colour, plus eight row heights and margins. Values start from built-in defaults, are
// overridden by the configuration's `display` keys, saved as the window's initial set, and may be
// changed by a view script through DisplayOption; switching to a configured view restores the
// initial set.
//
// Fonts are descriptions (TFontSpec) and colours red-green-blue numbers (lister/draw_backend.h): a window
// layer makes and keeps its own fonts and brushes from them. The height of each distinct font is
// measured once through the backend and remembered, for at most kMaxCachedFonts fonts.
//
// Every number that reaches a row height, a margin or a font size is held to the bounds below,
// whatever the configuration or a script asked for, so no derived height or margin overflows or
// becomes zero or negative.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/xml.h"
#include "lister/draw_backend.h"
#include "lister/lines.h"

namespace corvina::lister {

// The element a setting belongs to.
enum TDrawType : uint8_t {
  dtHeader,
  dtSubHeader,
  dtCover,
  dtBackground,
  dtLine,
  dtEvenLine,
  dtFieldText,
  dtInfoText,
  dtHighlight,
};
inline constexpr int kDrawTypeCount = 9;

// The numeric options, in pixels. A height of 0 is derived from the font.
enum TDrawOptions : uint8_t {
  doHeaderHeight,
  doSubHeaderHeight,
  doLineHeight,
  doCoverHeight,
  doHeaderMargin,
  doSubHeaderMargin,
  doFieldMargin,
  doInfoMargin,
};
inline constexpr int kDrawOptionCount = 8;

// ---- bounds -------------------------------------------------------------------------------------

// The owner-drawn list box cannot make an item taller than 255 pixels; every row height is at
// most this and at least 1.
inline constexpr int32_t kMaxRowHeight = 255;
// Height options are kept in [0, kMaxRowHeight]: a negative height reads as 0 (derived).
// Margins are kept in [0, kMaxMargin], wider than any screen, so that margin plus text width
// never overflows.
inline constexpr int32_t kMaxMargin = 10000;
// Font sizes are kept in [1, kMaxFontSize]; a size of 0 (also what an attribute that is not a
// whole number gives) means kDefaultFontSize, a negative size its magnitude.
inline constexpr int32_t kMaxFontSize = 255;
inline constexpr int32_t kDefaultFontSize = 13;
// What a backend's measurement may contribute to a font height (GetFontHeight: Ay plus 2).
inline constexpr int32_t kMaxFontHeight = 1024;

// ---- data model ---------------------------------------------------------------------------------

// One complete set of drawing settings.
struct TDrawManagerInfo {
  std::array<TFontSpec, kDrawTypeCount> Font{};
  std::array<int32_t, kDrawTypeCount> FontHeight{};
  std::array<TRgb, kDrawTypeCount> Color{};    // text colour
  std::array<TRgb, kDrawTypeCount> BkColor{};  // background colour
  std::array<int32_t, kDrawOptionCount> Options{};
  int32_t HeaderHeight = 0;
  int32_t SubHeaderHeight = 0;
  int32_t LineHeight = 0;
  int32_t CoverHeight = 0;
};

// ---- display keys -------------------------------------------------------------------------------

enum TDisplayKind : uint8_t { dkFont, dkColor, dkBkColor, dkOption };

struct TDisplayKey {
  const char* ConfigKey;  // element name under `display`
  const char* ScriptKey;  // DisplayOption's key (the same except CoverHeight)
  TDisplayKind Kind;
  uint8_t Index;  // a TDrawType, or a TDrawOptions for dkOption
};

// The keys in the order the configuration is read.
inline constexpr std::array<TDisplayKey, 24> kDisplayKeys = {{
    {"HeaderFont", "HeaderFont", dkFont, dtHeader},
    {"Header2Font", "Header2Font", dkFont, dtSubHeader},
    {"FieldFont", "FieldFont", dkFont, dtFieldText},
    {"InfoFont", "InfoFont", dkFont, dtInfoText},
    {"HeaderTextColor", "HeaderTextColor", dkColor, dtHeader},
    {"Header2TextColor", "Header2TextColor", dkColor, dtSubHeader},
    {"FieldTextColor", "FieldTextColor", dkColor, dtFieldText},
    {"InfoTextColor", "InfoTextColor", dkColor, dtInfoText},
    {"HeaderBackColor", "HeaderBackColor", dkBkColor, dtHeader},
    {"Header2BackColor", "Header2BackColor", dkBkColor, dtSubHeader},
    {"LineBackColor", "LineBackColor", dkBkColor, dtLine},
    {"LineBackColorSecond", "LineBackColorSecond", dkBkColor, dtEvenLine},
    {"BackColor", "BackColor", dkBkColor, dtBackground},
    {"CoverLineBackColor", "CoverLineBackColor", dkBkColor, dtCover},
    {"HighlightTextColor", "HighlightTextColor", dkColor, dtHighlight},
    {"HighlightBackColor", "HighlightBackColor", dkBkColor, dtHighlight},
    {"HeaderHeight", "HeaderHeight", dkOption, doHeaderHeight},
    {"Header2Height", "Header2Height", dkOption, doSubHeaderHeight},
    {"LineHeight", "LineHeight", dkOption, doLineHeight},
    {"CoverLineHeight", "CoverHeight", dkOption, doCoverHeight},
    {"HeaderLeftMargin", "HeaderLeftMargin", dkOption, doHeaderMargin},
    {"Header2LeftMargin", "Header2LeftMargin", dkOption, doSubHeaderMargin},
    {"FieldLeftMargin", "FieldLeftMargin", dkOption, doFieldMargin},
    {"InfoLeftMargin", "InfoLeftMargin", dkOption, doInfoMargin},
}};

// The display key whose ScriptKey equals AKey ignoring case; null when there is none.
const TDisplayKey* FindScriptKey(std::u16string_view AKey);

// Defaults of a font element's attributes.
inline constexpr const char* kDefaultFontFace = "Courier New";

// ---- painting -----------------------------------------------------------------------------------

// One text of a painted row: drawn with a transparent background from Left pixels right of the
// row's left edge, vertically centred (TextTop), in one piece without truncation.
struct TTextRun {
  std::u16string_view Text;
  int32_t Left = 0;
  const TFontSpec* Font = nullptr;  // the draw manager's; valid until its settings change
  int32_t FontHeight = 0;
  TRgb Color = 0;
};

// What a row shows: its background colour over the whole item, up to two texts, and for a cover
// line with a picture the picture's top left corner relative to the row's.
struct TLinePaint {
  bool Fill = false;  // false: nothing is painted (an item without a line)
  TRgb Background = 0;
  int RunCount = 0;
  TTextRun Runs[2];
  bool DrawCover = false;
  int32_t CoverLeft = 0;
  int32_t CoverTop = 0;
};

// ---- the draw manager ---------------------------------------------------------------------------

class TDrawManager {
 public:
  // The backend must outlive the manager.
  explicit TDrawManager(TDrawBackend& ABackend);
  TDrawManager(const TDrawManager&) = delete;
  TDrawManager& operator=(const TDrawManager&) = delete;

  // The built-in defaults, in their order: the four fonts, the four text colours, the header and
  // sub-header backgrounds, the line, second-line, background and cover backgrounds, the
  // highlight text and background colours, then the options. System colours are read from the
  // backend now.
  void SetDefaults();

  // Font and FontHeight of t: that face, size and style, the size and style first held to their
  // bounds (style to its four bits); the height as measured before for the same font (face
  // ignoring case), else measured now.
  void SetFont(TDrawType t, const std::u16string& AFace, int32_t ASize, int32_t AStyle);
  // Color (text) and BkColor (background) of t; bits 24 to 31 are cleared.
  void SetColor(TDrawType t, TRgb AColor);
  void SetBkColor(TDrawType t, TRgb AColor);
  // Options of o := AValue held to the bounds of its kind (heights, margins).
  void SetOption(TDrawOptions o, int32_t AValue);

  // The configuration forms. An empty node changes nothing.
  // Font: attributes name (default "Courier New"), size (default 13), style (default 0); a size
  // or style that is not a whole number reads as 0.
  void LoadFont(TDrawType t, config::XmlNode ANode);
  // Colours, heights and margins: the element's text as a whole number; otherwise unchanged.
  void LoadColor(TDrawType t, config::XmlNode ANode);
  void LoadBkColor(TDrawType t, config::XmlNode ANode);
  void LoadOption(TDrawOptions o, config::XmlNode ANode);
  // Every key of kDisplayKeys from the children of `display`, in table order.
  void LoadDisplay(config::XmlNode ADisplay);

  // Font, FontHeight, Color, BkColor and Options from DrawInfo to InitialSet, and back; the four
  // derived heights are not copied.
  void SaveInitialSet();
  void LoadInitialSet();

  // The four derived row heights, each in [1, kMaxRowHeight].
  void CalcLineHeights();
  // The cover row height a cover option gives: the option, at most 255; 255 when it is 0.
  static int32_t CoverRowHeight(int32_t ACoverOption);

  // The script function DisplayOption(Key, Value [, Size [, Style]]), its arguments as text.
  // False (the call fails) for fewer than 2 arguments or a number that cannot be read, the
  // setting unchanged; a font key acts only with exactly 4 arguments; an unknown key succeeds
  // and changes nothing.
  bool DisplayOption(const std::vector<std::u16string>& AArgs);

  // The height of a line's row: the derived height of the line's type; AProposed for an item
  // without a line.
  int32_t ItemHeight(const TListData* ALine, int32_t AProposed) const;
  // How a line is painted, selected or not (a cover line shows no selection). An item without a
  // line is not painted (Fill false, RunCount 0).
  TLinePaint PaintLine(const TListData* ALine, bool ASelected) const;
  // The top of a text of AFontHeight centred in a rectangle: ATop + (AHeight - AFontHeight) / 2,
  // rounded toward zero.
  static int32_t TextTop(int32_t ATop, int32_t AHeight, int32_t AFontHeight);
  // The colour a colour key of kDisplayKeys stands for: the text or the background colour; 0 for
  // other keys.
  TRgb KeyColor(const TDisplayKey& AKey) const;

  // The horizontal extent of the list: the info margin plus the widest value, without overflow.
  int32_t HorizontalExtent(int64_t AWidestValue) const;

  TDrawBackend& Backend() const { return FBackend; }
  // Fonts whose height is remembered (at most kMaxCachedFonts).
  size_t MeasuredFonts() const { return FHeights.Count(); }

  TDrawManagerInfo InitialSet;
  TDrawManagerInfo DrawInfo;

 private:
  struct THeight {
    int32_t Value = 0;
    explicit operator bool() const { return true; }
  };
  TDrawBackend& FBackend;
  TObjectCache<TFontSpec, THeight> FHeights{kMaxCachedFonts};
};

}  // namespace corvina::lister
