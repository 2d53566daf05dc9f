// The views of `listeroptions`: the extensions' match form, the script texts, the menu numbers
// and the lookups by name, identifier and extension.
#include <gtest/gtest.h>

#include "config/xml.h"
#include "lister/views.h"
#include "platform/text.h"

using namespace corvina;
using namespace corvina::lister;
using text::U16;
using text::U8;

namespace {

// Wraps the given view elements in a minimal document and returns what ReadViews appends. The
// lookup asks for "VIEWS" while the text says "views", so it relies on element names matching
// without regard to case. The document is gone once this returns, and the tests read the views
// after that.
std::vector<std::unique_ptr<TViewData>> Read(const std::string& inner) {
  config::XmlDocument doc;
  EXPECT_TRUE(doc.LoadText("<root><listeroptions><views>" + inner + "</views></listeroptions></root>"));
  std::vector<std::unique_ptr<TViewData>> t;
  ReadViews(config::ChildElement(config::ChildElement(doc.Root(), "listeroptions"), "VIEWS"), t);
  return t;
}

}  // namespace

// Every extension gets a dot in front and a bar behind, so "mkv,mp4" becomes ".MKV|.MP4|". Since
// the space after a comma stays, ". MP4|" is not found by a search for ".MP4".
TEST(ViewsReader, ExtensionsMatchForm) {
  struct Case {
    const char* attr;
    const char* form;
  } cases[] = {
      {"mkv,mp4", ".MKV|.MP4|"},
      {"", ".|"},
      {"mkv, mp4", ".MKV|. MP4|"},  // nothing trimmed
      {"Flac", ".FLAC|"},
      {"\xD1\x82\xD0\xB5\xD1\x81\xD1\x82", ".\xD0\xA2\xD0\x95\xD0\xA1\xD0\xA2|"},  // Unicode upper-casing
  };
  for (const auto& c : cases) EXPECT_EQ(U8(NormalizeExtensions(U16(c.attr))), c.form) << c.attr;
  auto t = Read(R"(<view name="A">x</view>)");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(U8(t[0]->Extensions), ".|");  // absent attribute
}

// The "other" element is skipped without taking a place, so six elements give five views and the
// unnamed one is t[2]. The upper-case VIEW counts like the rest.
TEST(ViewsReader, ScriptTextsNamesAndMenuNumbers) {
  auto t = Read(R"(
    <view name="Full" extensions="mkv">LineAddText('a &amp; b');</view>
    <VIEW name="Cdata"><![CDATA[if a < b then LineAddText('x & y');]]></VIEW>
    <other name="ignored">no</other>
    <view extensions="mp3">  LineAddText('unnamed')  </view>
    <view name="Elem"><b>x</b>text</view>
    <view name="&#x41E;&#x431;&#x437;&#x43E;&#x440;"/>
  )");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(U8(t[0]->Script), "LineAddText('a & b');");
  EXPECT_EQ(U8(t[1]->Script), "if a < b then LineAddText('x & y');");
  EXPECT_EQ(U8(t[2]->Script), "  LineAddText('unnamed')  ");
  // The view starts with a child element, so the text after it is not taken as the script.
  EXPECT_EQ(U8(t[3]->Script), "");
  EXPECT_EQ(U8(t[4]->FName), "\xD0\x9E\xD0\xB1\xD0\xB7\xD0\xBE\xD1\x80");
  EXPECT_EQ(t[4]->Script, u"");
}

// Covers which view wins when several fit, and what a failed lookup returns: -1 for a name,
// kNoViewScript for an identifier, null for an extension.
TEST(ViewsReader, LookupsByNameIdentifierAndExtension) {
  auto t = Read(R"(
    <view name="Full" extensions="mkv,mp4">full</view>
    <view extensions="mp3">unnamed</view>
    <view name="FULL" extensions="avi">second full</view>
    <view name="Audio" extensions="mp3,flac">audio</view>
  )");
  // Numbers follow the position in the list. The unnamed view at index 1 gets 0 but still uses up
  // its place, so Audio at index 3 becomes 10004, not 10003.
  for (size_t i = 0; i < t.size(); ++i) t[i]->MenuID = ViewMenuID(i, !t[i]->FName.empty());
  EXPECT_EQ(FindViewID(t, u"full"), 10001);  // first of two views sharing a name, A-Z case ignored
  EXPECT_EQ(FindViewID(t, u"Audio"), 10004);
  EXPECT_EQ(FindViewID(t, u""), 0);  // the unnamed view
  EXPECT_EQ(FindViewID(t, u"Video"), -1);
  EXPECT_EQ(GetViewScript(t, 10004), u"audio");
  EXPECT_EQ(GetViewScript(t, 0), u"unnamed");
  EXPECT_EQ(GetViewScript(t, 10099), kNoViewScript);
  EXPECT_EQ(ViewForExtension(t, u".MP3"), t[1].get());  // first in document order
  EXPECT_EQ(ViewForExtension(t, u".MK"), t[0].get());   // a plain substring test
  EXPECT_EQ(ViewForExtension(t, u".AVI"), t[2].get());
  EXPECT_EQ(ViewForExtension(t, u".WAV"), nullptr);
}
