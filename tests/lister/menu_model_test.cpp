// The context menu and View mode submenu with a language file, the radio mark, and the command,
// key and mouse tables the window layers act on.
#include <gtest/gtest.h>

#include "hostapi/listplug.h"
#include "lister/menu_model.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "scripthost/lang.h"

using namespace corvina;
using namespace corvina::lister;
using text::U16;
using text::U8;

namespace {

class LangFile {
 public:
  explicit LangFile(const std::string& content, const char16_t* language = u"ENG") {
    auto dir = platform::CreateTempDirectory(u"corvina-menu-");
    EXPECT_TRUE(dir.has_value());
    FDir = *dir;
    const std::u16string path = FDir + platform::kPathDelimiter + u"Corvina.lng";
    EXPECT_TRUE(platform::WriteFileBytes(path, content));
    Lang.FLanguage = language;
    Lang.AddLanguageFile(path);
    Lang.LoadLanguage();
  }
  ~LangFile() { platform::RemoveTree(FDir); }
  scripthost::TLangHost Lang;

 private:
  std::u16string FDir;
};

// A separator is written as "-" whatever its Text holds, so a whole menu compares as one list. An
// item whose text is "-" would look the same, which is why Kind is checked separately where it
// matters.
std::vector<std::string> Texts(const std::vector<TMenuItem>& items) {
  std::vector<std::string> out;
  for (const TMenuItem& i : items) out.push_back(i.Kind == mkSeparator ? "-" : U8(i.Text));
  return out;
}

std::vector<int32_t> IDs(const std::vector<TMenuItem>& items) {
  std::vector<int32_t> out;
  for (const TMenuItem& i : items) out.push_back(i.ID);
  return out;
}

}  // namespace

TEST(MenuModel, WithoutTranslationsAndViews) {
  scripthost::TLangHost lang;
  TMenuModel m;
  m.Build(lang, {}, u"MediaInfoLib - v23.04");
  // Without a language file the texts are the product's English, never upper-cased identifiers.
  EXPECT_EQ(Texts(m.Popup()), (std::vector<std::string>{"Copy values\tCtrl+C", "Copy names and values\tCtrl+Alt+C",
                                                         "View", "-", "MediaInfoLib - v23.04"}));
  EXPECT_EQ(IDs(m.Popup()), (std::vector<int32_t>{1001, 1002, 0, 11001, 11000}));
  EXPECT_EQ(m.Popup()[2].Kind, mkPopup);
  EXPECT_TRUE(m.Popup()[4].Disabled);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(m.Popup()[i].Disabled);
  EXPECT_EQ(Texts(m.ViewMode()), std::vector<std::string>{"MediaInfo report"});
  EXPECT_EQ(m.CheckedView(), 0);
  EXPECT_TRUE(m.CheckView(kStandardViewID));
  EXPECT_EQ(m.CheckedView(), kStandardViewID);
  EXPECT_TRUE(m.ViewMode()[0].Checked);
}

TEST(MenuModel, ViewsWithLanguageFile) {
  LangFile f("[ENG]\r\nFull=Complete\r\nCopy data=Values\r\nView mode=Views\r\n"
             "Standard Inform=Library report\r\n");
  TMenuModel m;
  m.Build(f.Lang, {u"Full", u"", u"Meine Musik", u"Full"}, u"v1");
  EXPECT_EQ(Texts(m.Popup()),
            (std::vector<std::string>{"Values\tCtrl+C", "Copy names and values\tCtrl+Alt+C", "Views", "-", "v1"}));
  // An unnamed view is a separator with its identifier; an untranslated name reads as written.
  EXPECT_EQ(Texts(m.ViewMode()),
            (std::vector<std::string>{"Complete", "-", "Meine Musik", "Complete", "Library report"}));
  EXPECT_EQ(IDs(m.ViewMode()), (std::vector<int32_t>{10001, 10002, 10003, 10004, 10000}));
  EXPECT_EQ(m.ViewMode()[1].Kind, mkSeparator);
  EXPECT_EQ(m.MenuIDs(), (std::vector<int32_t>{10001, 0, 10003, 10004}));
  // The radio mark moves; a separator or an identifier outside the View mode items takes none.
  EXPECT_TRUE(m.CheckView(10003));
  EXPECT_TRUE(m.CheckView(10004));
  EXPECT_EQ(m.CheckedView(), 10004);
  int marked = 0;
  for (const TMenuItem& i : m.ViewMode()) marked += i.Checked;
  EXPECT_EQ(marked, 1);
  for (int32_t id : {10002, 10005, 1001, 11000}) {
    EXPECT_FALSE(m.CheckView(id)) << id;
    EXPECT_EQ(m.CheckedView(), 10004);
  }
}

// The shortcut names are the language's; a language without a section reads English's texts.
TEST(MenuModel, ShortcutNamesAndLanguagesWithoutASection) {
  const std::string file = "[ENG]\r\nCopy data=Copy values\r\nView mode=View\r\nFull=Full\r\n"
                           "[DEU]\r\nCopy data=Werte kopieren\r\nCtrl+C=Strg+C\r\nCtrl+Alt+C=Strg+Alt+C\r\n"
                           "Full=Alles\r\n";
  struct Case {
    const char16_t* language;
    std::vector<std::string> popup, views;
  } cases[] = {
      {u"DEU", {"Werte kopieren\tStrg+C", "Copy names and values\tStrg+Alt+C", "View"}, {"Alles", "Meine Musik"}},
      {u"SWE", {"Copy values\tCtrl+C", "Copy names and values\tCtrl+Alt+C", "View"}, {"Full", "Meine Musik"}},
  };
  for (const Case& c : cases) {
    LangFile f(file, c.language);
    TMenuModel m;
    m.Build(f.Lang, {u"Full", u"Meine Musik"}, u"v");
    std::vector<std::string> popup = Texts(m.Popup());
    popup.resize(3);
    EXPECT_EQ(popup, c.popup) << U8(c.language);
    std::vector<std::string> views = Texts(m.ViewMode());
    views.resize(2);
    EXPECT_EQ(views, c.views) << U8(c.language);
  }
}

TEST(MenuModel, ViewsPastTheLastIdentifierGetNoItem) {
  scripthost::TLangHost lang;
  // Index 998 gets 10001 + 998 = 10999. Index 999 would get 11000, the version item's identifier,
  // so numbering stops there and the last three views have 0.
  std::vector<std::u16string> names(1002, u"V");
  TMenuModel m;
  m.Build(lang, names, u"v");
  ASSERT_EQ(m.ViewMode().size(), 1000u);  // 999 views and the standard view
  EXPECT_EQ(m.ViewMode()[998].ID, 10999);
  EXPECT_EQ(m.ViewMode()[999].ID, kStandardViewID);
  ASSERT_EQ(m.MenuIDs().size(), names.size());
  EXPECT_EQ(m.MenuIDs()[998], 10999);
  EXPECT_EQ(m.MenuIDs()[999], 0);
  EXPECT_EQ(m.MenuIDs()[1001], 0);
  for (const TMenuItem& i : m.ViewMode()) EXPECT_LT(i.ID, kVersionItemID);
  EXPECT_TRUE(m.CheckView(10999));
  EXPECT_EQ(ViewMenuID(998, true), 10999);
  EXPECT_EQ(ViewMenuID(999, true), 0);
  EXPECT_EQ(ViewMenuID(3, false), 0);
}

TEST(Commands, MenuAndHostCommands) {
  struct Case {
    int32_t id;
    TCommand command;
  } menu[] = {
      {1001, {ckCopyValues}},
      {1002, {ckCopyAll}},
      {10000, {ckStandardView, 10000}},
      {10001, {ckView, 10001}},
      {10999, {ckView, 10999}},
      {11000, {ckNone}},  // the disabled version item
      {11001, {ckNone}},
      {-10001, {ckNone}},
      {1003, {ckNone}},
      {0, {ckNone}},
  };
  for (const auto& c : menu) EXPECT_EQ(MenuCommand(c.id), c.command) << c.id;
  struct HostCase {
    int32_t command;
    TCommandKind kind;
  } host[] = {{hostapi::lc_copy, ckCopyValues},
              {hostapi::lc_selectall, ckSelectAll},
              {hostapi::lc_newparams, ckNone},
              {hostapi::lc_setpercent, ckNone},
              {0, ckNone},
              {-1, ckNone}};
  for (const auto& c : host) EXPECT_EQ(HostCommand(c.command).Kind, c.kind) << c.command;
}

TEST(Keyboard, DecisionTable) {
  struct Case {
    TKey key;
    bool ctrl, alt, embedded;
    TKeyAction action;
  } cases[] = {
      {kyEscape, false, false, false, kaCloseHost},
      {kyEscape, true, false, false, kaCloseHost},
      {kyEscape, false, false, true, kaPassToHost},
      {kyC, true, false, false, kaCopyValues},
      {kyC, true, false, true, kaCopyValues},
      {kyC, true, true, false, kaCopyAll},
      {kyC, false, false, false, kaNone},
      {kyC, false, true, false, kaNone},
      {kyN, false, false, false, kaNone},
      {kyN, true, false, true, kaNone},
      {kyOther, false, false, false, kaPassToHost},
      {kyOther, false, false, true, kaPassToHost},
      {kyOther, true, false, false, kaPassToHost},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyAction(c.key, c.ctrl, c.alt, c.embedded), c.action)
        << int(c.key) << " ctrl " << c.ctrl << " alt " << c.alt << " embedded " << c.embedded;
}

// The same event is decided differently once the enlarged cover is shown: a left click or a
// context menu request then hides it, while a right button press and scrolling give maNone with
// true, not the maNone with false of an event left alone.
TEST(Mouse, DecisionTable) {
  struct Case {
    TMouseEvent event;
    bool shown, embedded, onPicture;
    TMouseDecision decision;
  } cases[] = {
      {meMove, false, false, false, {maCoverCursor, false}},
      {meMove, true, false, false, {maNone, false}},
      {meLeftDown, false, false, true, {maShowCover, true}},
      {meLeftDown, false, false, false, {maNone, false}},
      {meLeftDown, true, false, false, {maHideCover, true}},
      {meLeftDown, false, true, true, {maNone, false}},  // the quick-view panel: no enlargement
      {meLeftDouble, false, false, true, {maNone, true}},
      {meRightDown, false, false, false, {maSelectRule, true}},
      {meRightDown, true, false, false, {maNone, true}},
      {meContextMenu, false, false, false, {maShowMenu, true}},
      {meContextMenu, true, false, false, {maHideCover, true}},  // a right click only hides
      {meScroll, true, false, false, {maNone, true}},            // no scrolling under the cover
      {meScroll, false, false, false, {maNone, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MouseAction(c.event, c.shown, c.embedded, c.onPicture), c.decision)
        << int(c.event) << " shown " << c.shown << " embedded " << c.embedded;
}
