// Drawing settings: defaults, the display keys and their forms, DisplayOption, the initial set,
// derived row heights, fonts measured once, the window layers' bounded object cache, absurd values.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "config/xml.h"
#include "lister/draw_manager.h"
#include "platform/text.h"

using namespace corvina;
using namespace corvina::lister;
using text::U16;
using text::U8;

namespace {

// A backend that cannot make some fonts: it measures the system font for them, as GDI and Pango do.
class FailingBackend : public TPortableDrawBackend {
 public:
  int32_t MeasureAyHeight(const TFontSpec& ASpec) override {
    if (ASpec.Face != u"Missing") return TPortableDrawBackend::MeasureAyHeight(ASpec);
    return TPortableDrawBackend::MeasureAyHeight(TFontSpec{});
  }
};

struct Fixture {
  TPortableDrawBackend backend;
  std::unique_ptr<TDrawManager> dm = std::make_unique<TDrawManager>(backend);
  Fixture() { dm->SetDefaults(); }
  const TFontSpec& FontOf(TDrawType t) const { return dm->DrawInfo.Font[t]; }
  bool Option(std::vector<std::u16string> args) { return dm->DisplayOption(args); }
};

void LoadDisplayXml(TDrawManager& dm, const std::string& inner) {
  config::XmlDocument doc;
  // A failed assertion returns from this helper only; the calling test is marked as failed but
  // carries on with the settings unchanged.
  ASSERT_TRUE(doc.LoadText("<display>" + inner + "</display>"));
  dm.LoadDisplay(doc.Root());
}

}  // namespace

TEST(DrawManager, Defaults) {
  Fixture f;
  struct FontCase {
    TDrawType t;
    int32_t size, style;
  } fonts[] = {{dtHeader, 17, fsBold}, {dtSubHeader, 15, fsBold}, {dtFieldText, 13, fsBold}, {dtInfoText, 13, 0}};
  for (const auto& c : fonts) {
    EXPECT_EQ(U8(f.FontOf(c.t).Face), "Courier New");
    EXPECT_EQ(f.FontOf(c.t).Size, c.size);
    EXPECT_EQ(f.FontOf(c.t).Style, c.style);
  }
  const auto& d = f.dm->DrawInfo;
  // The backend's system colours, as they are.
  for (TDrawType t : {dtHeader, dtSubHeader, dtFieldText, dtInfoText}) EXPECT_EQ(d.Color[t], 0x000000u);
  EXPECT_EQ(d.Color[dtHighlight], 0xFFFFFFu);
  EXPECT_EQ(d.BkColor[dtHeader], 0xF0F0F0u);
  EXPECT_EQ(d.BkColor[dtSubHeader], 0xF0F0F0u);
  for (TDrawType t : {dtLine, dtEvenLine, dtBackground, dtCover}) EXPECT_EQ(d.BkColor[t], 0xFFFFFFu);
  EXPECT_EQ(d.BkColor[dtHighlight], 0x0078D7u);
  EXPECT_EQ(d.Options, (std::array<int32_t, 8>{0, 0, 0, 255, 5, 5, 5, 300}));
  // Four fonts, each measured once.
  EXPECT_EQ(f.dm->MeasuredFonts(), 4u);
  EXPECT_EQ(f.backend.Measurements(), 4);
  EXPECT_EQ(d.FontHeight[dtHeader], TPortableDrawBackend::CellHeight(17) + 2);
  // Entries no operation sets stay empty.
  EXPECT_EQ(d.Font[dtCover].Size, 0);
  EXPECT_EQ(d.BkColor[dtFieldText], 0u);
}

// The heights are derived in steps: the character size gives a cell height, two pixels are added
// per font, and CalcLineHeights turns these into rows unless an option sets the height. For size
// 13 that is 13 x 2320 / 2048 = 14.7, rounded to 15, and then 17.
TEST(DrawManager, PortableMeasurementAndDerivedHeights) {
  // Courier New's cell: 2320/2048 of the character height, rounded.
  EXPECT_EQ(TPortableDrawBackend::CellHeight(13), 15);
  EXPECT_EQ(TPortableDrawBackend::CellHeight(15), 17);
  EXPECT_EQ(TPortableDrawBackend::CellHeight(17), 19);
  EXPECT_EQ(TPortableDrawBackend::CellHeight(255), 289);
  Fixture f;
  f.dm->CalcLineHeights();
  // A reference, so the expectations further down see each new derivation without fetching
  // DrawInfo again.
  const auto& d = f.dm->DrawInfo;
  EXPECT_EQ(d.FontHeight[dtInfoText], 17);  // Ay plus 2
  EXPECT_EQ(d.LineHeight, 17);
  // Size 17 has a cell of 19 and size 15 one of 17; with two pixels added the header rows are 21
  // and 19.
  EXPECT_EQ(d.HeaderHeight, 21);
  EXPECT_EQ(d.SubHeaderHeight, 19);
  EXPECT_EQ(d.CoverHeight, 255);
  // The info row follows the larger of the two fonts.
  ASSERT_TRUE(f.Option({u"InfoFont", u"Arial", u"30", u"0"}));
  f.dm->CalcLineHeights();
  // The info font alone has grown, to a cell of 34, so the row becomes 36 while the field font
  // would need just 17.
  EXPECT_EQ(d.LineHeight, TPortableDrawBackend::CellHeight(30) + 2);
  // Options other than 0 win; the cover row is at most 255 and 255 for 0.
  struct Case {
    const char* key;
    int32_t value;
    // A pointer to member, so that one loop can check a different derived height for each key.
    int32_t TDrawManagerInfo::*derived;
    int32_t expected;
  } cases[] = {
      {"LineHeight", 40, &TDrawManagerInfo::LineHeight, 40},
      {"HeaderHeight", 33, &TDrawManagerInfo::HeaderHeight, 33},
      {"Header2Height", 22, &TDrawManagerInfo::SubHeaderHeight, 22},
      {"CoverHeight", 400, &TDrawManagerInfo::CoverHeight, 255},
      {"CoverHeight", 0, &TDrawManagerInfo::CoverHeight, 255},
      {"CoverHeight", 100, &TDrawManagerInfo::CoverHeight, 100},
  };
  // The cases share one fixture and build on each other; the info font is still 30, and yet the
  // option of 40 decides the line height over the 36 derived from the font.
  for (const auto& c : cases) {
    ASSERT_TRUE(f.Option({U16(c.key), U16(std::to_string(c.value))}));
    f.dm->CalcLineHeights();
    EXPECT_EQ(d.*c.derived, c.expected) << c.key << " " << c.value;
  }
}

TEST(DrawManager, DisplayKeysFromConfiguration) {
  Fixture f;
  LoadDisplayXml(*f.dm, R"(
    <HEADERFONT name="Arial" size="20" style="3"/>
    <Header2Font name="Verdana"/>
    <FieldFont size="x" style="y"/>
    <LineBackColor>$0000FF</LineBackColor>
    <HeaderTextColor>  0x00FF00</HeaderTextColor>
    <InfoTextColor>not a number</InfoTextColor>
    <BackColor>-1</BackColor>
    <CoverLineHeight>120</CoverLineHeight>
    <CoverHeight>7</CoverHeight>
    <InfoLeftMargin>x20</InfoLeftMargin>
    <Unknown>5</Unknown>)");
  const auto& d = f.dm->DrawInfo;
  EXPECT_EQ(U8(f.FontOf(dtHeader).Face), "Arial");
  EXPECT_EQ(f.FontOf(dtHeader).Size, 20);
  EXPECT_EQ(f.FontOf(dtHeader).Style, fsBold | fsItalic);
  EXPECT_EQ(f.FontOf(dtSubHeader).Size, 13);  // absent attributes take their defaults
  EXPECT_EQ(f.FontOf(dtSubHeader).Style, 0);
  EXPECT_EQ(U8(f.FontOf(dtFieldText).Face), "Courier New");
  EXPECT_EQ(f.FontOf(dtFieldText).Size, kDefaultFontSize);  // not a number: 0, the default size
  EXPECT_EQ(f.FontOf(dtFieldText).Style, 0);
  // $0000FF is blue: red, green and blue from the high byte down.
  EXPECT_EQ(d.BkColor[dtLine], 0x0000FFu);
  EXPECT_EQ(BlueOf(d.BkColor[dtLine]), 0xFFu);
  EXPECT_EQ(d.Color[dtHeader], 0x00FF00u);
  EXPECT_EQ(d.Color[dtInfoText], 0x000000u);  // kept
  EXPECT_EQ(d.BkColor[dtBackground], 0xFFFFFFu);  // -1: bits 24 to 31 cleared
  EXPECT_EQ(d.Options[doCoverHeight], 120);  // CoverLineHeight, not CoverHeight, in the file
  EXPECT_EQ(d.Options[doInfoMargin], 32);
}

TEST(DrawManager, DisplayOptionRules) {
  struct Case {
    std::vector<std::u16string> args;
    bool ok;
  } cases[] = {
      {{u"LineHeight"}, false},
      {{}, false},
      {{u"LineHeight", u"abc"}, false},
      {{u"HeaderTextColor", u"red"}, false},
      {{u"HeaderFont", u"Arial", u"20"}, true},         // font keys need all four arguments
      {{u"HeaderFont", u"Arial"}, true},
      {{u"HeaderFont", u"Arial", u"big", u"1"}, false},
      {{u"HeaderFont", u"Arial", u"20", u"bold"}, false},
      {{u"NoSuchKey", u"1"}, true},
      {{u"CoverLineHeight", u"10"}, true},  // the configuration's name is not a script key
  };
  for (const auto& c : cases) {
    Fixture f;
    const TDrawManagerInfo before = f.dm->DrawInfo;
    EXPECT_EQ(f.Option(c.args), c.ok) << (c.args.empty() ? "" : U8(c.args[0]));
    EXPECT_EQ(f.dm->DrawInfo.Font, before.Font);
    EXPECT_EQ(f.dm->DrawInfo.Color, before.Color);
    EXPECT_EQ(f.dm->DrawInfo.Options, before.Options);
  }
  Fixture f;
  const auto& d = f.dm->DrawInfo;
  ASSERT_TRUE(f.Option({u"headerfont", u"Arial", u"20", u"1"}));
  EXPECT_EQ(U8(f.FontOf(dtHeader).Face), "Arial");
  EXPECT_EQ(f.FontOf(dtHeader).Size, 20);
  EXPECT_EQ(f.FontOf(dtHeader).Style, fsBold);
  ASSERT_TRUE(f.Option({u"HeaderTextColor", u"$FF0000"}));
  EXPECT_EQ(d.Color[dtHeader], 0xFF0000u);
  ASSERT_TRUE(f.Option({u"HIGHLIGHTBACKCOLOR", u"255"}));
  EXPECT_EQ(d.BkColor[dtHighlight], 0x0000FFu);
  ASSERT_TRUE(f.Option({u"CoverHeight", u"99"}));
  EXPECT_EQ(d.Options[doCoverHeight], 99);
  ASSERT_TRUE(f.Option({u"Header2LeftMargin", u" +12"}));
  EXPECT_EQ(d.Options[doSubHeaderMargin], 12);
}

TEST(DrawManager, InitialSetRestore) {
  Fixture f;
  LoadDisplayXml(*f.dm, R"(<HeaderTextColor>$112233</HeaderTextColor><LineHeight>20</LineHeight>)");
  f.dm->SaveInitialSet();
  f.dm->CalcLineHeights();
  ASSERT_TRUE(f.Option({u"HeaderTextColor", u"$FF0000"}));
  ASSERT_TRUE(f.Option({u"LineHeight", u"50"}));
  ASSERT_TRUE(f.Option({u"LineBackColor", u"$00FF00"}));
  ASSERT_TRUE(f.Option({u"InfoFont", u"Arial", u"22", u"2"}));
  f.dm->CalcLineHeights();
  EXPECT_EQ(f.dm->DrawInfo.LineHeight, 50);
  f.dm->LoadInitialSet();
  const auto& d = f.dm->DrawInfo;
  EXPECT_EQ(d.Color[dtHeader], 0x112233u);
  EXPECT_EQ(d.Options[doLineHeight], 20);
  EXPECT_EQ(d.BkColor[dtLine], 0xFFFFFFu);
  EXPECT_EQ(f.FontOf(dtInfoText).Size, 13);
  EXPECT_EQ(d.BkColor, f.dm->InitialSet.BkColor);
  EXPECT_EQ(d.Font, f.dm->InitialSet.Font);
  EXPECT_EQ(d.FontHeight, f.dm->InitialSet.FontHeight);
  EXPECT_EQ(d.LineHeight, 50);  // derived heights are not restored; the next derivation does it
  f.dm->CalcLineHeights();
  EXPECT_EQ(d.LineHeight, 20);
}

TEST(DrawManager, EachFontIsMeasuredOnceByFaceIgnoringCaseSizeAndStyle) {
  Fixture f;
  const int64_t measured = f.backend.Measurements();
  ASSERT_TRUE(f.Option({u"HeaderFont", u"Arial", u"20", u"1"}));
  ASSERT_TRUE(f.Option({u"Header2Font", u"ARIAL", u"20", u"1"}));
  EXPECT_EQ(f.dm->DrawInfo.Font[dtHeader], f.dm->DrawInfo.Font[dtSubHeader]);
  ASSERT_TRUE(f.Option({u"FieldFont", u"arial", u"20", u"17"}));  // bits above strike-out: no effect
  EXPECT_EQ(f.dm->DrawInfo.Font[dtFieldText], f.dm->DrawInfo.Font[dtHeader]);
  ASSERT_TRUE(f.Option({u"InfoFont", u"Arial", u"20", u"0"}));  // another style: another font
  EXPECT_FALSE(f.dm->DrawInfo.Font[dtInfoText] == f.dm->DrawInfo.Font[dtHeader]);
  ASSERT_TRUE(f.Option({u"InfoFont", u"Courier New", u"13", u"0"}));  // a default again: known
  EXPECT_EQ(f.backend.Measurements(), measured + 2);
  // Setting the same values over and over, as repeated view runs do, measures nothing.
  for (int i = 0; i < 100; ++i) {
    f.dm->LoadInitialSet();
    ASSERT_TRUE(f.Option({u"HeaderFont", u"Arial", u"20", u"1"}));
  }
  EXPECT_EQ(f.backend.Measurements(), measured + 2);
}

TEST(DrawManager, MeasuredFontsStayBounded) {
  Fixture f;
  f.dm->SaveInitialSet();
  const TDrawManagerInfo initial = f.dm->InitialSet;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(f.Option({u"InfoFont", u"Courier New", U16(std::to_string(i % 200 + 1)), u"0"}));
    ASSERT_TRUE(f.Option({u"FieldFont", U16("Face" + std::to_string(i)), u"13", u"0"}));
    ASSERT_LE(f.dm->MeasuredFonts(), kMaxCachedFonts);
    // A font measured again after it was forgotten has its height all the same.
    ASSERT_EQ(f.dm->DrawInfo.FontHeight[dtInfoText], TPortableDrawBackend::CellHeight(i % 200 + 1) + 2);
  }
  f.dm->LoadInitialSet();
  EXPECT_EQ(f.dm->DrawInfo.Font, initial.Font);
  EXPECT_EQ(f.dm->DrawInfo.FontHeight, initial.FontHeight);
}

TEST(DrawManager, FailedFontsMeasureAsTheSystemFont) {
  FailingBackend backend;
  TDrawManager dm(backend);
  dm.SetDefaults();
  dm.SetFont(dtHeader, u"Missing", 20, 0);
  EXPECT_EQ(dm.DrawInfo.Font[dtHeader].Face, u"Missing");  // the window layer falls back as well
  EXPECT_EQ(dm.DrawInfo.FontHeight[dtHeader], TPortableDrawBackend::kSystemFontHeight + 2);
}

// What a window layer keeps of the fonts and brushes it makes: one per key, the least recently
// used freed past the bound, nothing kept of what could not be made.
TEST(ObjectCache, KeepsOnePerKeyWithinItsBound) {
  struct TOwner {
    int Value = 0;
    int* Live = nullptr;
    TOwner(int AValue, int* ALive) : Value(AValue), Live(ALive) {
      if (Live != nullptr) ++*Live;
    }
    TOwner(TOwner&& o) noexcept : Value(o.Value), Live(std::exchange(o.Live, nullptr)) {}
    TOwner& operator=(TOwner&& o) noexcept {
      if (Live != nullptr) --*Live;
      Value = o.Value;
      Live = std::exchange(o.Live, nullptr);
      return *this;
    }
    ~TOwner() {
      if (Live != nullptr) --*Live;
    }
    explicit operator bool() const { return Live != nullptr; }
  };
  int live = 0, made = 0;
  {
    TObjectCache<TRgb, TOwner> cache(3);
    auto get = [&](TRgb key) {
      const TOwner* o = cache.Get(key, [&] {
        ++made;
        return key == 0xBAD ? TOwner(0, nullptr) : TOwner(static_cast<int>(key), &live);
      });
      return o != nullptr ? o->Value : -1;
    };
    EXPECT_EQ(get(1), 1);
    EXPECT_EQ(get(2), 2);
    EXPECT_EQ(get(1), 1);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(get(0xBAD), -1);
    EXPECT_EQ(get(0xBAD), -1);  // tried again: a failure is not kept
    EXPECT_EQ(made, 4);
    EXPECT_EQ(get(3), 3);
    EXPECT_EQ(get(4), 4);  // past the bound: 2, the least recently used, goes
    EXPECT_EQ(live, 3);
    EXPECT_EQ(cache.Count(), 3u);
    made = 0;
    EXPECT_EQ(get(1), 1);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(get(2), 2);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(live, 3);
  }
  EXPECT_EQ(live, 0);
}

// Configuration and scripts may carry any 32-bit number. Heights are held to 0 to 255 and margins
// to 0 to kMaxMargin at the time they are stored, so later arithmetic works on small values.
TEST(DrawManager, AbsurdValuesHeldToBounds) {
  struct OptionCase {
    const char* key;
    int32_t value;
    TDrawOptions option;
    int32_t stored;
  } options[] = {
      {"LineHeight", -5, doLineHeight, 0},          {"LineHeight", INT_MAX, doLineHeight, 255},
      {"HeaderHeight", INT_MIN, doHeaderHeight, 0}, {"Header2Height", 256, doSubHeaderHeight, 255},
      {"CoverHeight", -1, doCoverHeight, 0},        {"CoverHeight", INT_MAX, doCoverHeight, 255},
      {"HeaderLeftMargin", -1, doHeaderMargin, 0},  {"InfoLeftMargin", INT_MAX, doInfoMargin, kMaxMargin},
      {"FieldLeftMargin", INT_MIN, doFieldMargin, 0},
  };
  for (const auto& c : options) {
    // A new fixture for each case, so that no value left over from the one before can make the
    // check pass.
    Fixture f;
    ASSERT_TRUE(f.Option({U16(c.key), U16(std::to_string(c.value))}));
    EXPECT_EQ(f.dm->DrawInfo.Options[c.option], c.stored) << c.key << " " << c.value;
  }
  // A negative size counts by its magnitude, so -20 is 20. INT_MIN has no positive counterpart in
  // 32 bits and has to end at the maximum without a plain negation. Size 0 selects the default.
  struct FontCase {
    int32_t size, stored;
  } sizes[] = {{0, kDefaultFontSize}, {-20, 20}, {INT_MIN, kMaxFontSize}, {INT_MAX, kMaxFontSize}, {1, 1}};
  for (const auto& c : sizes) {
    Fixture f;
    // A style of -1 has all bits set and is cut down to the known styles.
    ASSERT_TRUE(f.Option({u"InfoFont", u"Arial", U16(std::to_string(c.size)), u"-1"}));
    EXPECT_EQ(f.FontOf(dtInfoText).Size, c.stored) << c.size;
    EXPECT_EQ(f.FontOf(dtInfoText).Style, fsAllStyles);
    f.dm->CalcLineHeights();
    EXPECT_GE(f.dm->DrawInfo.LineHeight, 1);
    EXPECT_LE(f.dm->DrawInfo.LineHeight, kMaxRowHeight);
  }
  // A tiny font still gives rows of at least one pixel; a huge one rows of at most 255.
  Fixture f;
  // All four fonts are enlarged, because each of the three row heights below depends on its own
  // font or, for info lines, on the larger of two.
  for (const char* key : {"HeaderFont", "Header2Font", "FieldFont", "InfoFont"})
    ASSERT_TRUE(f.Option({U16(key), u"Arial", u"2147483647", u"0"}));
  f.dm->CalcLineHeights();
  for (int32_t h : {f.dm->DrawInfo.LineHeight, f.dm->DrawInfo.HeaderHeight, f.dm->DrawInfo.SubHeaderHeight})
    EXPECT_EQ(h, kMaxRowHeight);
  // The info margin of 300 is added to the text width. INT64_MAX + 300 would overflow even 64
  // bits, so the width must be limited before the addition; a negative width counts as 0.
  EXPECT_EQ(f.dm->HorizontalExtent(INT64_MAX), INT32_MAX);
  EXPECT_EQ(f.dm->HorizontalExtent(-5), 300);
  EXPECT_EQ(f.dm->HorizontalExtent(1000), 1300);
}

TEST(DrawManager, ItemHeightsAndPainting) {
  Fixture f;
  ASSERT_TRUE(f.Option({u"HeaderTextColor", u"$FF0000"}));
  ASSERT_TRUE(f.Option({u"LineBackColorSecond", u"$EEEEEE"}));
  ASSERT_TRUE(f.Option({u"HighlightTextColor", u"$0000FF"}));
  f.dm->CalcLineHeights();
  const auto& d = f.dm->DrawInfo;
  TListData header(ltHeader, u"General", u"");
  TListData sub(ltSubHeader, u"Video", u"");
  TListData odd(ltInfo, u"Format", u"Matroska");
  TListData even(ltInfo, u"Duration", u"1 h 2 min");
  even.EvenLine = true;
  TListData infoEven(ltInfoEven, u"A", u"B");
  TListImageData cover;
  cover.FName = u"Cover";
  cover.X = 300;
  cover.Y = 3;
  TListImageData noPicture;
  noPicture.FName = u"Cover";

  EXPECT_EQ(f.dm->ItemHeight(&header, 99), d.HeaderHeight);
  EXPECT_EQ(f.dm->ItemHeight(&sub, 99), d.SubHeaderHeight);
  EXPECT_EQ(f.dm->ItemHeight(&odd, 99), d.LineHeight);
  EXPECT_EQ(f.dm->ItemHeight(&infoEven, 99), d.LineHeight);
  EXPECT_EQ(f.dm->ItemHeight(&cover, 99), 255);
  EXPECT_EQ(f.dm->ItemHeight(nullptr, 99), 99);

  struct Case {
    const char* name;
    const TListData* line;
    bool selected;
    TRgb background;
    std::vector<std::pair<int32_t, TRgb>> runs;  // left, colour
  } cases[] = {
      {"header", &header, false, d.BkColor[dtHeader], {{5, 0xFF0000}}},
      {"selected header", &header, true, d.BkColor[dtHighlight], {{5, 0x0000FF}}},
      {"sub-header", &sub, false, d.BkColor[dtSubHeader], {{5, 0x000000}}},
      {"first info line", &odd, false, d.BkColor[dtLine], {{5, 0}, {300, 0}}},
      {"second info line", &even, false, d.BkColor[dtEvenLine], {{5, 0}, {300, 0}}},
      {"selected info line", &even, true, d.BkColor[dtHighlight], {{5, 0x0000FF}, {300, 0x0000FF}}},
      {"cover", &cover, true, d.BkColor[dtCover], {}},  // no caption run: no picture yet
      {"cover without picture", &noPicture, false, d.BkColor[dtCover], {}},
  };
  for (const auto& c : cases) {
    TLinePaint p = f.dm->PaintLine(c.line, c.selected);
    EXPECT_TRUE(p.Fill) << c.name;
    EXPECT_EQ(p.Background, c.background) << c.name;
    ASSERT_EQ(p.RunCount, int(c.runs.size())) << c.name;
    for (int i = 0; i < p.RunCount; ++i) {
      EXPECT_EQ(p.Runs[i].Left, c.runs[i].first) << c.name << " " << i;
      EXPECT_EQ(p.Runs[i].Color, c.runs[i].second) << c.name << " " << i;
    }
    EXPECT_FALSE(p.DrawCover) << c.name;
  }
  TLinePaint info = f.dm->PaintLine(&odd, false);
  EXPECT_EQ(info.Runs[0].Text, u"Format");
  EXPECT_EQ(info.Runs[0].Font, &d.Font[dtFieldText]);
  EXPECT_EQ(info.Runs[1].Text, u"Matroska");
  EXPECT_EQ(info.Runs[1].Font, &d.Font[dtInfoText]);
  EXPECT_EQ(info.Runs[1].FontHeight, d.FontHeight[dtInfoText]);
  EXPECT_EQ(f.dm->PaintLine(nullptr, true).RunCount, 0);
  EXPECT_FALSE(f.dm->PaintLine(nullptr, true).Fill);

  EXPECT_EQ(TDrawManager::TextTop(100, 17, 17), 100);
  EXPECT_EQ(TDrawManager::TextTop(100, 20, 17), 101);
  EXPECT_EQ(TDrawManager::TextTop(100, 10, 17), 97);  // (10 - 17) / 2 rounds toward zero
  EXPECT_EQ(f.dm->KeyColor(kDisplayKeys[4]), 0xFF0000u);  // HeaderTextColor
  EXPECT_EQ(f.dm->KeyColor(kDisplayKeys[11]), 0xEEEEEEu);  // LineBackColorSecond
  EXPECT_EQ(f.dm->KeyColor(kDisplayKeys[0]), 0u);
}
