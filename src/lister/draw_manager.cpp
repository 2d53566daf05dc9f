// Drawing settings, their configuration forms, DisplayOption and the measured heights of fonts.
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

void TDrawManager::SetDefaults() {
  const std::u16string face = text::U16(kDefaultFontFace);
  SetFont(dtHeader, face, 17, fsBold);
  SetFont(dtSubHeader, face, 15, fsBold);
  SetFont(dtFieldText, face, 13, fsBold);
  SetFont(dtInfoText, face, 13, 0);
  for (TDrawType t : {dtHeader, dtSubHeader, dtFieldText, dtInfoText}) SetColor(t, FBackend.SysColor(scWindowText));
  SetBkColor(dtHeader, FBackend.SysColor(scButtonFace));
  SetBkColor(dtSubHeader, FBackend.SysColor(scButtonFace));
  for (TDrawType t : {dtLine, dtEvenLine, dtBackground, dtCover}) SetBkColor(t, FBackend.SysColor(scWindow));
  SetColor(dtHighlight, FBackend.SysColor(scHighlightText));
  SetBkColor(dtHighlight, FBackend.SysColor(scHighlight));
  SetOption(doLineHeight, 0);
  SetOption(doHeaderHeight, 0);
  SetOption(doSubHeaderHeight, 0);
  SetOption(doCoverHeight, 255);
  SetOption(doHeaderMargin, 5);
  SetOption(doSubHeaderMargin, 5);
  SetOption(doFieldMargin, 5);
  SetOption(doInfoMargin, 300);
}

void TDrawManager::SetFont(TDrawType t, const std::u16string& AFace, int32_t ASize, int32_t AStyle) {
  TFontSpec font{AFace, NormalizeFontSize(ASize), AStyle & fsAllStyles, platform::UpperCaseUnicode(AFace)};
  const THeight* height = FHeights.Get(font, [&] {
    return THeight{std::clamp(FBackend.MeasureAyHeight(font), 0, kMaxFontHeight - 2) + 2};
  });
  DrawInfo.FontHeight[t] = height->Value;
  DrawInfo.Font[t] = std::move(font);
}

void TDrawManager::SetColor(TDrawType t, TRgb AColor) { DrawInfo.Color[t] = AColor & 0xFFFFFFu; }

void TDrawManager::SetBkColor(TDrawType t, TRgb AColor) { DrawInfo.BkColor[t] = AColor & 0xFFFFFFu; }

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
  if (auto v = NodeNumber(ANode)) SetColor(t, static_cast<TRgb>(*v));
}

void TDrawManager::LoadBkColor(TDrawType t, config::XmlNode ANode) {
  if (auto v = NodeNumber(ANode)) SetBkColor(t, static_cast<TRgb>(*v));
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
void CopySet(const TDrawManagerInfo& AFrom, TDrawManagerInfo& ATo) {
  ATo.Font = AFrom.Font;
  ATo.FontHeight = AFrom.FontHeight;
  ATo.Color = AFrom.Color;
  ATo.BkColor = AFrom.BkColor;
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

bool TDrawManager::DisplayOption(const std::vector<std::u16string>& AArgs) {
  if (AArgs.size() < 2) return false;
  const TDisplayKey* key = FindScriptKey(AArgs[0]);
  if (key == nullptr) return true;
  if (key->Kind == dkFont) {
    if (AArgs.size() != 4) return true;
    auto size = config::ParseWholeNumber32(std::u16string_view(AArgs[2]));
    auto style = config::ParseWholeNumber32(std::u16string_view(AArgs[3]));
    if (!size || !style) return false;
    SetFont(static_cast<TDrawType>(key->Index), AArgs[1], *size, *style);
    return true;
  }
  auto value = config::ParseWholeNumber32(std::u16string_view(AArgs[1]));
  if (!value) return false;
  switch (key->Kind) {
    case dkColor: SetColor(static_cast<TDrawType>(key->Index), static_cast<TRgb>(*value)); break;
    case dkBkColor: SetBkColor(static_cast<TDrawType>(key->Index), static_cast<TRgb>(*value)); break;
    case dkOption: SetOption(static_cast<TDrawOptions>(key->Index), *value); break;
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
  paint.Fill = true;
  const TDrawManagerInfo& d = DrawInfo;
  auto run = [&](std::u16string_view AText, int32_t ALeft, TDrawType AFont, TDrawType AColor) {
    paint.Runs[paint.RunCount++] = TTextRun{AText, ALeft, &d.Font[AFont], d.FontHeight[AFont], d.Color[AColor]};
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
      if (cover == nullptr || !cover->Cover) break;
      if (!cover->FName.empty()) run(cover->FName, 0, dtFieldText, dtFieldText);
      paint.DrawCover = true;
      paint.CoverLeft = cover->X;
      paint.CoverTop = cover->Y;
      break;
    }
    default:
      paint.Background = d.BkColor[ASelected ? dtHighlight : ALine->EvenLine ? dtEvenLine : dtLine];
      run(ALine->FName, d.Options[doFieldMargin], dtFieldText, ASelected ? dtHighlight : dtFieldText);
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

TRgb TDrawManager::KeyColor(const TDisplayKey& AKey) const {
  if (AKey.Kind == dkColor) return DrawInfo.Color[AKey.Index];
  if (AKey.Kind == dkBkColor) return DrawInfo.BkColor[AKey.Index];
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
