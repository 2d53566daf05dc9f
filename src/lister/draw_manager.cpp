// Drawing settings, their configuration forms, DisplayOption and the bounded font and brush caches.
#include "lister/draw_manager.h"

#include <algorithm>
#include <limits>

#include "config/numbers.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::lister {

namespace {

// Turns defaults, configuration values and script arguments into one current set, DrawInfo, which
// row measuring and painting read. These sources all go through SetFont, SetColor, SetBkColor and
// SetOption, where numbers are bounded and handles come from the shared caches. InitialSet is a
// second copy that can be restored, so its handles keep cache entries alive too. Row heights are
// derived separately: after a font or option changes, CalcLineHeights has to run before ItemHeight
// matches the new settings.
bool IsHeightOption(TDrawOptions o) { return o <= doCoverHeight; }

int32_t ClampOption(TDrawOptions o, int32_t AValue) {
  // The limit depends on the enum order, with the four heights ahead of the margins: 400 becomes
  // 255 as a height but stays 400 as a margin.
  return std::clamp(AValue, 0, IsHeightOption(o) ? kMaxRowHeight : kMaxMargin);
}

int32_t NormalizeFontSize(int32_t ASize) {
  if (ASize == 0) return kDefaultFontSize;
  // Widened before negating, because the magnitude of the lowest 32-bit value does not fit in 32
  // bits. A size of -20 gives 20, and -400 gives 255.
  int64_t magnitude = ASize < 0 ? -int64_t{ASize} : int64_t{ASize};
  return static_cast<int32_t>(std::min<int64_t>(magnitude, kMaxFontSize));
}

int32_t ClampRow(int32_t AHeight) { return std::clamp(AHeight, 1, kMaxRowHeight); }

bool KeyEquals(const char* AKey, std::u16string_view AText) {
  size_t i = 0;
  for (; AKey[i] != 0; ++i) {
    if (i >= AText.size()) return false;
    if (text::AsciiUpper(static_cast<char16_t>(AKey[i])) != text::AsciiUpper(AText[i])) return false;
  }
  // Both texts must end together: the key "LineBackColor" stops at 13 characters and so does not
  // match "LineBackColorSecond".
  return i == AText.size();
}

// An absent node and unreadable text both give no value, which the loaders take as "leave the
// setting alone".
std::optional<int32_t> NodeNumber(config::XmlNode ANode) {
  if (!ANode) return std::nullopt;
  return config::ParseWholeNumber32(std::string_view(config::ElementText(ANode)));
}

}  // namespace

const TDisplayKey* FindScriptKey(std::u16string_view AKey) {
  // Scripts are matched by ScriptKey alone, so "CoverHeight" is found while the configuration's
  // "CoverLineHeight" is not.
  for (const TDisplayKey& key : kDisplayKeys)
    if (KeyEquals(key.ScriptKey, AKey)) return &key;
  return nullptr;
}

TDrawManager::TDrawManager(TDrawBackend& ABackend) : FBackend(ABackend) {}

TDrawManager::~TDrawManager() {
  for (const TResFont& font : FFonts) FBackend.DeleteFont(font.Handle);
  for (const TResBrush& brush : FBrushes) FBackend.DeleteBrush(brush.Handle);
}

// Sets fonts, colours and options but not the derived heights, which need CalcLineHeights
// afterwards. System colours arrive as colour references, hence AInvert is true throughout.
void TDrawManager::SetDefaults() {
  const std::u16string face = text::U16(kDefaultFontFace);
  SetFont(dtHeader, face, 17, fsBold);
  SetFont(dtSubHeader, face, 15, fsBold);
  SetFont(dtFieldText, face, 13, fsBold);
  SetFont(dtInfoText, face, 13, 0);
  for (TDrawType t : {dtHeader, dtSubHeader, dtFieldText, dtInfoText})
    SetColor(t, FBackend.SysColor(scWindowText), true);
  SetBkColor(dtHeader, FBackend.SysColor(scButtonFace), true);
  SetBkColor(dtSubHeader, FBackend.SysColor(scButtonFace), true);
  for (TDrawType t : {dtLine, dtEvenLine, dtBackground, dtCover})
    SetBkColor(t, FBackend.SysColor(scWindow), true);
  SetColor(dtHighlight, FBackend.SysColor(scHighlightText), true);
  SetBkColor(dtHighlight, FBackend.SysColor(scHighlight), true);
  SetOption(doLineHeight, 0);
  SetOption(doHeaderHeight, 0);
  SetOption(doSubHeaderHeight, 0);
  SetOption(doCoverHeight, 255);
  SetOption(doHeaderMargin, 5);
  SetOption(doSubHeaderMargin, 5);
  SetOption(doFieldMargin, 5);
  SetOption(doInfoMargin, 300);
}

int32_t TDrawManager::GetFontHeight(TGdiHandle AFont) {
  // Capping at 1022 before adding 2 keeps the result in [2, 1024], so a failed measurement of 0
  // still gives a usable height.
  return std::clamp(FBackend.MeasureAyHeight(AFont), 0, kMaxFontHeight - 2) + 2;
}

bool TDrawManager::FontInUse(TGdiHandle AHandle) const {
  // InitialSet counts as well as DrawInfo, because LoadInitialSet can bring its handles back into
  // use at a later time.
  return std::find(DrawInfo.Font.begin(), DrawInfo.Font.end(), AHandle) != DrawInfo.Font.end() ||
         std::find(InitialSet.Font.begin(), InitialSet.Font.end(), AHandle) != InitialSet.Font.end();
}

bool TDrawManager::BrushInUse(TGdiHandle AHandle) const {
  return std::find(DrawInfo.BkColor.begin(), DrawInfo.BkColor.end(), AHandle) != DrawInfo.BkColor.end() ||
         std::find(InitialSet.BkColor.begin(), InitialSet.BkColor.end(), AHandle) !=
             InitialSet.BkColor.end();
}

// The bounds exceed what the two sets can refer to, so there is always an entry to evict.
void TDrawManager::EvictFont() {
  auto victim = FFonts.end();
  // Finds the unreferenced entry with the smallest LastUse; end() means no candidate so far.
  for (auto it = FFonts.begin(); it != FFonts.end(); ++it)
    if (!FontInUse(it->Handle) && (victim == FFonts.end() || it->LastUse < victim->LastUse)) victim = it;
  if (victim == FFonts.end()) return;
  FBackend.DeleteFont(victim->Handle);
  FFonts.erase(victim);
}

void TDrawManager::EvictBrush() {
  auto victim = FBrushes.end();
  for (auto it = FBrushes.begin(); it != FBrushes.end(); ++it)
    if (!BrushInUse(it->Handle) && (victim == FBrushes.end() || it->LastUse < victim->LastUse))
      victim = it;
  if (victim == FBrushes.end()) return;
  FBackend.DeleteBrush(victim->Handle);
  FBrushes.erase(victim);
}

void TDrawManager::SetFont(TDrawType t, const std::u16string& AFace, int32_t ASize, int32_t AStyle) {
  const int32_t size = NormalizeFontSize(ASize);
  const int32_t style = AStyle & fsAllStyles;
  // The upper-cased face serves only for comparing; the font itself is created with the spelling
  // given.
  const std::u16string upperFace = platform::UpperCaseUnicode(AFace);
  for (TResFont& font : FFonts) {
    if (font.Size == size && font.Style == style && font.FaceKey == upperFace) {
      // A hit also renews the entry's age, so fonts in regular demand are evicted last.
      font.LastUse = ++FClock;
      DrawInfo.Font[t] = font.Handle;
      DrawInfo.FontHeight[t] = font.Height;
      return;
    }
  }
  // Makes room before creating, so the cache stays within its bound. The font t is about to give
  // up still counts as in use here.
  if (FFonts.size() >= kMaxCachedFonts) EvictFont();
  TGdiHandle handle = FBackend.CreateFont(AFace, size, style);
  // The failure is not cached, so a later request for the same font tries the backend again. The
  // stock font stays out of FFonts, which keeps eviction and the destructor from deleting it.
  if (handle == 0) {
    DrawInfo.Font[t] = FBackend.SystemFont();
    DrawInfo.FontHeight[t] = GetFontHeight(DrawInfo.Font[t]);
    return;
  }
  FFonts.push_back(TResFont{AFace, size, style, handle, GetFontHeight(handle), ++FClock, upperFace});
  DrawInfo.Font[t] = handle;
  DrawInfo.FontHeight[t] = FFonts.back().Height;
}

void TDrawManager::SetColor(TDrawType t, uint32_t AColor, bool AInvert) {
  DrawInfo.Color[t] = (AInvert ? SwapColor(AColor) : AColor) & 0xFFFFFFu;
}

void TDrawManager::SetBkColor(TDrawType t, uint32_t AColor, bool AInvert) {
  // The swap is the reverse of SetColor's because brushes are made from colour references while
  // text colours are stored red-green-blue. A configured 0xFF0000 gives the reference 0x0000FF,
  // and BkColorValue gets 0xFF0000 back.
  const uint32_t colorRef = (AInvert ? AColor : SwapColor(AColor)) & 0xFFFFFFu;
  DrawInfo.BkColorValue[t] = SwapColor(colorRef);
  for (TResBrush& brush : FBrushes) {
    if (brush.Color == colorRef) {
      brush.LastUse = ++FClock;
      DrawInfo.BkColor[t] = brush.Handle;
      return;
    }
  }
  if (FBrushes.size() >= kMaxCachedBrushes) EvictBrush();
  TGdiHandle handle = FBackend.CreateSolidBrush(colorRef);
  DrawInfo.BkColor[t] = handle;
  // A brush that could not be made is not remembered, so the next request for that colour tries
  // again.
  if (handle != 0) FBrushes.push_back(TResBrush{colorRef, handle, ++FClock});
}

void TDrawManager::SetOption(TDrawOptions o, int32_t AValue) { DrawInfo.Options[o] = ClampOption(o, AValue); }

void TDrawManager::LoadFont(TDrawType t, config::XmlNode ANode) {
  if (!ANode) return;
  // Absent attributes take the fixed defaults, not the values of the font t has now.
  std::string face = config::ReadAttrText(ANode, "name", kDefaultFontFace);
  int32_t size = config::ReadAttrInteger(ANode, "size", kDefaultFontSize);
  int32_t style = config::ReadAttrInteger(ANode, "style", 0);
  SetFont(t, text::Utf8ToUtf16(face), size, style);
}

void TDrawManager::LoadColor(TDrawType t, config::XmlNode ANode) {
  // A negative number wraps in the cast and loses its top byte in SetColor: -1 becomes 0xFFFFFF.
  if (auto v = NodeNumber(ANode)) SetColor(t, static_cast<uint32_t>(*v), false);
}

void TDrawManager::LoadBkColor(TDrawType t, config::XmlNode ANode) {
  if (auto v = NodeNumber(ANode)) SetBkColor(t, static_cast<uint32_t>(*v), false);
}

void TDrawManager::LoadOption(TDrawOptions o, config::XmlNode ANode) {
  if (auto v = NodeNumber(ANode)) SetOption(o, *v);
}

void TDrawManager::LoadDisplay(config::XmlNode ADisplay) {
  if (!ADisplay) return;
  for (const TDisplayKey& key : kDisplayKeys) {
    config::XmlNode node = config::ChildElement(ADisplay, key.ConfigKey);
    switch (key.Kind) {
      case dkFont: LoadFont(static_cast<TDrawType>(key.Index), node); break;
      case dkColor: LoadColor(static_cast<TDrawType>(key.Index), node); break;
      case dkBkColor: LoadBkColor(static_cast<TDrawType>(key.Index), node); break;
      case dkOption: LoadOption(static_cast<TDrawOptions>(key.Index), node); break;
    }
  }
}

namespace {
// Handles are copied as plain values without creating anything; the in-use checks scan both sets
// instead of counting references. The derived heights in ATo still describe its former settings
// until CalcLineHeights runs.
void CopySet(const TDrawManagerInfo& AFrom, TDrawManagerInfo& ATo) {
  ATo.Font = AFrom.Font;
  ATo.FontHeight = AFrom.FontHeight;
  ATo.Color = AFrom.Color;
  ATo.BkColor = AFrom.BkColor;
  ATo.BkColorValue = AFrom.BkColorValue;
  ATo.Options = AFrom.Options;
}
}  // namespace

void TDrawManager::SaveInitialSet() { CopySet(DrawInfo, InitialSet); }
void TDrawManager::LoadInitialSet() { CopySet(InitialSet, DrawInfo); }

int32_t TDrawManager::CoverRowHeight(int32_t ACoverOption) {
  // A cover row has no font to derive a height from, so 0 means the tallest row.
  if (ACoverOption <= 0) return kMaxRowHeight;
  return std::min(ACoverOption, kMaxRowHeight);
}

void TDrawManager::CalcLineHeights() {
  const auto& o = DrawInfo.Options;
  const auto& fh = DrawInfo.FontHeight;
  // A line shows both field and info text, so the taller font decides. With the portable backend
  // the default size 13 measures 15, plus 2 gives 17. The clamp matters because a font height may
  // reach 1024.
  DrawInfo.LineHeight = ClampRow(o[doLineHeight] != 0 ? o[doLineHeight] : std::max(fh[dtFieldText], fh[dtInfoText]));
  DrawInfo.HeaderHeight = ClampRow(o[doHeaderHeight] != 0 ? o[doHeaderHeight] : fh[dtHeader]);
  DrawInfo.SubHeaderHeight = ClampRow(o[doSubHeaderHeight] != 0 ? o[doSubHeaderHeight] : fh[dtSubHeader]);
  DrawInfo.CoverHeight = CoverRowHeight(o[doCoverHeight]);
}

// Changes DrawInfo only, leaving InitialSet to restore from. New fonts or height options reach the
// rows once CalcLineHeights has run.
bool TDrawManager::DisplayOption(const std::vector<std::u16string>& AArgs) {
  if (AArgs.size() < 2) return false;
  const TDisplayKey* key = FindScriptKey(AArgs[0]);
  if (key == nullptr) return true;
  if (key->Kind == dkFont) {
    if (AArgs.size() != 4) return true;
    auto size = config::ParseWholeNumber32(std::u16string_view(AArgs[2]));
    auto style = config::ParseWholeNumber32(std::u16string_view(AArgs[3]));
    // Both numbers are checked before SetFont is called, so a bad style cannot leave a
    // half-applied font.
    if (!size || !style) return false;
    SetFont(static_cast<TDrawType>(key->Index), AArgs[1], *size, *style);
    return true;
  }
  auto value = config::ParseWholeNumber32(std::u16string_view(AArgs[1]));
  if (!value) return false;
  switch (key->Kind) {
    case dkColor: SetColor(static_cast<TDrawType>(key->Index), static_cast<uint32_t>(*value), false); break;
    case dkBkColor: SetBkColor(static_cast<TDrawType>(key->Index), static_cast<uint32_t>(*value), false); break;
    case dkOption: SetOption(static_cast<TDrawOptions>(key->Index), *value); break;
    // Font keys have returned above.
    case dkFont: break;
  }
  return true;
}

int32_t TDrawManager::ItemHeight(const TListData* ALine, int32_t AProposed) const {
  if (ALine == nullptr) return AProposed;
  switch (ALine->LineType) {
    case ltCover: return DrawInfo.CoverHeight;
    case ltHeader: return DrawInfo.HeaderHeight;
    case ltSubHeader: return DrawInfo.SubHeaderHeight;
    default: return DrawInfo.LineHeight;
  }
}

TLinePaint TDrawManager::PaintLine(const TListData* ALine, bool ASelected) const {
  TLinePaint paint;
  if (ALine == nullptr) return paint;
  const TDrawManagerInfo& d = DrawInfo;
  auto run = [&](std::u16string_view AText, int32_t ALeft, TDrawType AFont, TDrawType AColor) {
    // Runs has two slots and each line type adds at most two texts. Text is a view into the line,
    // so the line must outlive the paint. Stored text colours are swapped into the platform's
    // order here.
    paint.Runs[paint.RunCount++] =
        TTextRun{AText, ALeft, d.Font[AFont], d.FontHeight[AFont], SwapColor(d.Color[AColor])};
  };
  switch (ALine->LineType) {
    case ltHeader:
    case ltSubHeader: {
      const TDrawType t = ALine->LineType == ltHeader ? dtHeader : dtSubHeader;
      paint.Background = d.BkColor[ASelected ? dtHighlight : t];
      run(ALine->FName, d.Options[t == dtHeader ? doHeaderMargin : doSubHeaderMargin], t, ASelected ? dtHighlight : t);
      break;
    }
    case ltCover: {
      paint.Background = d.BkColor[dtCover];
      const TListImageData* cover = AsCover(ALine);
      // Without a picture the row shows just its background, and the name is left out too.
      if (cover == nullptr || !cover->Cover) break;
      if (!cover->FName.empty()) run(cover->FName, 0, dtFieldText, dtFieldText);
      paint.DrawCover = true;
      paint.CoverLeft = cover->X;
      paint.CoverTop = cover->Y;
      break;
    }
    default:
      // Selection takes precedence over the even-line colour.
      paint.Background = d.BkColor[ASelected ? dtHighlight : ALine->EvenLine ? dtEvenLine : dtLine];
      run(ALine->FName, d.Options[doFieldMargin], dtFieldText, ASelected ? dtHighlight : dtFieldText);
      // The info text starts at its own margin from the row's edge, 300 by default, however wide
      // the field text is.
      run(ALine->FData, d.Options[doInfoMargin], dtInfoText, ASelected ? dtHighlight : dtInfoText);
      break;
  }
  return paint;
}

int32_t TDrawManager::TextTop(int32_t ATop, int32_t AHeight, int32_t AFontHeight) {
  // A text taller than its row starts above it: top 10, height 17 and font height 20 give 10 - 1 =
  // 9.
  return static_cast<int32_t>(int64_t{ATop} + (int64_t{AHeight} - AFontHeight) / 2);
}

uint32_t TDrawManager::KeyColor(const TDisplayKey& AKey) const {
  if (AKey.Kind == dkColor) return DrawInfo.Color[AKey.Index];
  // Read from the stored value because a brush handle does not tell its colour.
  if (AKey.Kind == dkBkColor) return DrawInfo.BkColorValue[AKey.Index];
  return 0;
}

int32_t TDrawManager::HorizontalExtent(int64_t AWidestValue) const {
  // A negative width counts as 0. The sum is formed in 64 bits and capped afterwards, so a margin
  // of 300 and a width of 500 give 800, while a huge width gives the 32-bit maximum.
  const int64_t widest = std::clamp<int64_t>(AWidestValue, 0, std::numeric_limits<int32_t>::max());
  const int64_t extent = int64_t{DrawInfo.Options[doInfoMargin]} + widest;
  return static_cast<int32_t>(std::min<int64_t>(extent, std::numeric_limits<int32_t>::max()));
}

}  // namespace corvina::lister
