// Opening a report as the lister loads a file, the choice of the first view and its message, the
// standard view against the library's own text report, view switching, copy texts, the
// right-click rule, search, and the bounds that keep a report small.
#include <gtest/gtest.h>

#include <tuple>

#include "hostapi/listplug.h"
#include "lister/draw_manager.h"
#include "lister/simple_str_list.h"
#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "report_test_env.h"
#include "script/value.h"

using namespace corvina;
using namespace corvina::lister;
using namespace corvina::lister::testing;
using text::U16;
using text::U8;

namespace {

// The options go inside listeroptions, where AutoViewMode and DefaultViewMode are read. They are
// separate from the options directly under Corvina, which hold Formats and the library path.
std::string Views(const std::string& views, const std::string& options = "") {
  return Config("<listeroptions><views>" + views + "</views><options>" + options + "</options></listeroptions>");
}

std::vector<bool> All(const TReport& R) { return std::vector<bool>(R.Lines().size(), true); }

}  // namespace

// ---- opening -------------------------------------------------------------------------------------

TEST(OpenReport, WhichFilesAreShownAndWhichMessagesComeBack) {
  struct Case {
    const char* what;
    const char* config;  // nullptr: no configuration file
    const char16_t* file;
    TOpenStatus status;
    const char* caption;  // nullptr: no message
    const char* text;
  } cases[] = {
      {"no extension", "", u"noext", osDeclined, nullptr, nullptr},
      {"extension not in Formats", "MP3", u"movie.mkv", osDeclined, nullptr, nullptr},
      {"extension upper-cased before the test", "MKV", u"movie.mkv", osShown, nullptr, nullptr},
      {"an entry in lower case never matches", "mkv", u"movie.mkv", osDeclined, nullptr, nullptr},
      {"a lone full stop in Formats takes a name ending in one", "MKV,", u"trailing.", osShown, nullptr, nullptr},
      {"a name ending in a full stop, not in Formats", "MKV", u"trailing.", osDeclined, nullptr, nullptr},
      {"a file MediaInfo cannot read still opens", "MKV", u"notmedia.mkv", osShown, nullptr, nullptr},
      {"no configuration file: built-in settings", nullptr, u"movie.mkv", osShown, nullptr, nullptr},
  };
  // Without a configuration the default library path is used; a library the process has loaded
  // already (by any path) is used as it is.
  ASSERT_TRUE(media::LoadMediaInfoLibrary(MediaInfoPath()));
  for (const auto& c : cases) {
    PluginFolder f;
    f.Write(u"trailing.", "not media");
    if (c.config != nullptr) f.WriteConfig(Config("", c.config));
    const std::u16string file = std::u16string(c.file) == u"trailing." ? f.Folder() + c.file : c.file;
    TOpenResult r = f.Open(file);
    EXPECT_EQ(r.Status, c.status) << c.what;
    EXPECT_EQ(r.Report != nullptr, c.status == osShown) << c.what;
    EXPECT_FALSE(r.Message.has_value()) << c.what;
    if (r.Report) {
      // No listeroptions: the built-in display settings and the standard view, the only item of
      // the View mode menu, marked.
      EXPECT_EQ(r.Report->Menu().CheckedView(), kStandardViewID) << c.what;
      ASSERT_EQ(r.Report->Menu().ViewMode().size(), 1u) << c.what;
      EXPECT_TRUE(r.Report->Menu().ViewMode()[0].Checked);
      EXPECT_EQ(r.Report->Drawing().DrawInfo.Options[doInfoMargin], 300);
      EXPECT_EQ(r.Report->Drawing().DrawInfo.CoverHeight, 255);
      EXPECT_EQ(r.Report->SearchPos(), -1);
    }
  }
}

// A configuration that is present but cannot be read ends in osFailed with a message and no
// report. The built-in settings do not step in for it, as they do when the file is absent.
TEST(OpenReport, UnreadableConfigurationsGiveTheErrorMessage) {
  const char* configs[] = {
      "<Corvina><options>",  // not well-formed
      "",                    // empty file
      // The readers' errors: a key twice in one list, a library name twice.
      "<Corvina><lists><list name=\"L\"><line name=\"a\">1</line><line name=\"a\">2</line></list></lists></Corvina>",
      "<Corvina><funclibs><funclib name=\"A\">x</funclib><funclib name=\"A\">y</funclib></funclibs></Corvina>",
  };
  for (const char* config : configs) {
    PluginFolder f;
    f.WriteConfig(config);
    TOpenResult r = f.Open(u"movie.mkv");
    EXPECT_EQ(r.Status, osFailed) << config;
    ASSERT_TRUE(r.Message.has_value()) << config;
    EXPECT_EQ(r.Message->Caption, u"Error");
    EXPECT_EQ(r.Message->Text, u"Error reading configuration file!");
    // This message has no icon, while the one for a missing library has the stop icon.
    EXPECT_EQ(r.Message->Icon, miNone);
    EXPECT_EQ(r.Report, nullptr);
  }
}

TEST(OpenReport, MissingLibraryGivesTheStopMessage) {
  PluginFolder f;
  f.WriteConfig("<Corvina><options><Formats>MKV</Formats><MediaInfoPath>no-such-folder/libmediainfo.so.0"
                "</MediaInfoPath></options></Corvina>");
  // A library the process has already loaded is used whatever path the configuration gives.
  // Without this unload the bad path would not be tried and the file would open.
  media::UnloadMediaInfoLibrary();
  TOpenResult r = f.Open(u"movie.mkv");
  EXPECT_EQ(media::MediaInfoLibraryHandle(), nullptr);
  EXPECT_EQ(r.Status, osFailed);
  ASSERT_TRUE(r.Message.has_value());
  EXPECT_EQ(r.Message->Caption, u"Corvina: Error!");
  EXPECT_EQ(r.Message->Text, u"Can't find MediaInfo.dll");
  EXPECT_EQ(r.Message->Icon, miStop);
  // A declined file is decided before the library is needed.
  f.WriteConfig("<Corvina><options><Formats>MP3</Formats><MediaInfoPath>x</MediaInfoPath></options></Corvina>");
  // The library path "x" is useless here too, yet the answer is osDeclined without a failure,
  // because mkv is not in Formats and that is settled first.
  EXPECT_EQ(f.Open(u"movie.mkv").Status, osDeclined);
  // With the library back, the report opens and the version text is the library's.
  f.WriteConfig(Config(""));
  // Opening with a valid path loads the library again after the unload above, so one failed
  // attempt does not block later ones.
  ASSERT_EQ(f.Open(u"movie.mkv").Status, osShown);
  // Finding the text at position 0 is a test for a prefix, so the check holds for whichever
  // library version is installed.
  EXPECT_EQ(MediaInfoVersionText().rfind(u"MediaInfoLib - v", 0), 0u);
}

// ---- the first view ------------------------------------------------------------------------------

TEST(FirstView, AutoViewModeDefaultViewModeAndTheirMessage) {
  const std::string views =
      "<view name=\"Full\" extensions=\"mkv,mp4\">LineAddText('full')</view>"
      "<view extensions=\"mp3\">LineAddText('unnamed')</view>"
      "<view name=\"Video\" extensions=\"mkv\">LineAddText('video')</view>"
      "<view name=\"full\" extensions=\"flac\">LineAddText('second full')</view>"
      "<view name=\"Audio\" extensions=\"flac,wav\">LineAddText('audio')</view>";
  struct Case {
    const char* what;
    const char* options;
    const char16_t* file;
    const char* lines;
    int32_t checked;
  } cases[] = {
      {"auto: the first view listing the extension", "<AutoViewMode>true</AutoViewMode>", u"movie.mkv", "I:full=",
       10001},
      {"auto: an unnamed view runs, nothing is marked", "<AutoViewMode>True</AutoViewMode>", u"song.mp3",
       "I:unnamed=", 0},
      {"auto: two views share a name, the first runs", "<AutoViewMode>yes</AutoViewMode>", u"sound.flac",
       "I:full=", 10001},
      {"auto: no view for the extension, then the default", "<AutoViewMode>T</AutoViewMode><DefaultViewMode>AUDIO</DefaultViewMode>",
       u"clip.mp4", "I:full=", 10001},
      {"auto off: the default, A to Z case ignored", "<AutoViewMode>false</AutoViewMode><DefaultViewMode>aUdIo</DefaultViewMode>",
       u"movie.mkv", "I:audio=", 10005},
      {"no default: the standard view", "<AutoViewMode>false</AutoViewMode>", u"sound.wav", "H:General", 10000},
  };
  for (const auto& c : cases) {
    PluginFolder f;
    f.WriteConfig(Views(views, c.options));
    TOpenResult r = f.Open(c.file);
    ASSERT_EQ(r.Status, osShown) << c.what;
    EXPECT_FALSE(r.Message.has_value()) << c.what;
    EXPECT_EQ(Describe(*r.Report).substr(0, std::string(c.lines).size()), c.lines) << c.what;
    EXPECT_EQ(r.Report->Menu().CheckedView(), c.checked) << c.what;
  }
}

TEST(FirstView, UnknownDefaultViewShowsTheStandardViewWithAMessage) {
  PluginFolder f;
  f.WriteConfig(Views("<view name=\"Full\">LineAddText('full')</view>",
                      "<DefaultViewMode>Nope</DefaultViewMode><Language>ENG</Language>"));
  TOpenResult r = f.Open(u"movie.mkv");
  ASSERT_EQ(r.Status, osShown);
  ASSERT_TRUE(r.Message.has_value());
  EXPECT_EQ(r.Message->Caption, u"Corvina");
  EXPECT_EQ(r.Message->Icon, miInformation);
  // Without a language file: the product's English, the name between its quotes.
  EXPECT_EQ(U8(r.Message->Text), "There is no view named:\"Nope\"\r\n\r\nMediaInfo's own report is shown instead.");
  EXPECT_EQ(r.Report->Lines().front()->FName, u"General");
  EXPECT_EQ(r.Report->Menu().CheckedView(), kStandardViewID);

  // A translation is the whole message, its placeholder where its language puts the name.
  f.Write(u"Corvina.lng", Utf16Le(u"[JPN]\r\nView not found=「%1」という名前の表示はありません\r\n"
                                  u"Standard Inform is shown=代わりにMediaInfoのレポートを表示します。\r\n"));
  r = f.Open(u"movie.mkv", u"JPN");
  ASSERT_TRUE(r.Message.has_value());
  EXPECT_EQ(U8(r.Message->Text), "「Nope」という名前の表示はありません\r\n\r\n代わりにMediaInfoのレポートを表示します。");

  // A language file of the two old parts still reads as it did: the name and a full stop added.
  f.Write(u"Corvina.lng", "[ENG]\r\nCan't found view mode=No view named\r\nStandard Inform will be shown=Showing "
                          "the standard view\r\n");
  r = f.Open(u"movie.mkv");
  ASSERT_TRUE(r.Message.has_value());
  EXPECT_EQ(U8(r.Message->Text), "No view named:\"Nope\"\r\n\r\nShowing the standard view.");
}

// Every message and line of the product's own is the language file's; English where it lacks one.
TEST(Messages, InTheUsersLanguageWithEnglishBeforeTheCodesText) {
  PluginFolder f;
  f.Write(u"Corvina.lng", Utf16Le(u"[DEU]\r\nError=Fehler\r\nError reading configuration file!=Die Konfigurationsdatei "
                                  u"ist nicht lesbar.\r\nCorvina: Error!=Corvina: Fehler\r\nCan't find MediaInfo.dll="
                                  u"MediaInfo.dll fehlt\r\nNot found=Nicht gefunden\r\nScript error=Skriptfehler\r\n"
                                  u"[ENG]\r\nNot found=Not found (ENG)\r\n"));
  struct Case {
    const char* what;
    const char16_t* language;
    const char* caption;
    const char* text;
  } broken[] = {
      {"German", u"DEU", "Fehler", "Die Konfigurationsdatei ist nicht lesbar."},
      {"a language without a section", u"KOR", "Error", "Error reading configuration file!"},
  };
  for (const Case& c : broken) {
    f.WriteConfig("<Corvina><options>");
    TOpenResult r = f.Open(u"movie.mkv", c.language);
    ASSERT_TRUE(r.Message.has_value()) << c.what;
    EXPECT_EQ(U8(r.Message->Caption), c.caption) << c.what;
    EXPECT_EQ(U8(r.Message->Text), c.text) << c.what;
  }
  // The configuration's Language decides when nothing is given, even for a reader's error.
  f.WriteConfig("<Corvina><listeroptions><options><Language>DEU</Language></options></listeroptions>"
                "<lists><list name=\"L\"><line name=\"a\">1</line><line name=\"a\">2</line></list></lists></Corvina>");
  TOpenResult r = f.Open(u"movie.mkv");
  ASSERT_TRUE(r.Message.has_value());
  EXPECT_EQ(U8(r.Message->Caption), "Fehler");

  f.WriteConfig("<Corvina><options><Formats>MKV</Formats><MediaInfoPath>no-such-folder/libmediainfo.so.0"
                "</MediaInfoPath></options></Corvina>");
  media::UnloadMediaInfoLibrary();
  r = f.Open(u"movie.mkv", u"DEU");
  ASSERT_TRUE(r.Message.has_value());
  EXPECT_EQ(U8(r.Message->Caption + u"|" + r.Message->Text), "Corvina: Fehler|MediaInfo.dll fehlt");

  f.WriteConfig(Views("<view name=\"V\">LineAddText('before'); Nope(1)</view>", "<DefaultViewMode>V</DefaultViewMode>"));
  for (const auto& [language, notFound, scriptError] :
       {std::tuple{u"DEU", "Nicht gefunden", "Skriptfehler"}, std::tuple{u"SWE", "Not found (ENG)", "Script error"}}) {
    r = f.Open(u"movie.mkv", language);
    ASSERT_EQ(r.Status, osShown);
    EXPECT_EQ(U8(r.Report->Lines().back()->FName), scriptError);
    TSearchResult s = r.Report->Search(u"no such text", hostapi::lcs_findfirst);
    ASSERT_TRUE(s.Message.has_value());
    EXPECT_EQ(U8(s.Message->Caption), notFound);
  }
}

// A view's own tests of a value hold in every language: Get gives the library's text, while
// GetTranslated and LineAddField show a display form in the language file's words.
TEST(ViewValues, GetIsTheLibrarysTextInEveryLanguage) {
  PluginFolder f;
  f.Write(u"Corvina.lng", Utf16Le(u"[DEU]\r\nChannel(s)=Kan\u00e4le\r\n[DEU.Values]\r\nchannel=Kanal\r\n"));
  f.WriteConfig(Views("<view name=\"V\">if Get('Channel(s)/String', 'Audio') = '1 channel' then LineAddText('test', 'holds');"
                      " LineAddText('Get', Get('Channel(s)/String', 'Audio'));"
                      " LineAddText('GetTranslated', GetTranslated('Channel(s)/String', 'Audio'));"
                      " LineAddText('parameter', GetTranslated('Channel(s)', 'Audio'));"
                      " LineAddField('Channel(s)/String', 'Audio')</view>",
                      "<DefaultViewMode>V</DefaultViewMode>"));
  for (const auto& [language, translated] : {std::pair{u"ENG", "1 channel"}, std::pair{u"DEU", "1 Kanal"}}) {
    TOpenResult r = f.Open(u"movie.mkv", language);
    ASSERT_EQ(r.Status, osShown);
    std::vector<std::string> got;
    for (const auto& L : r.Report->Lines()) got.push_back(U8(L->FName) + "=" + U8(L->FData));
    const std::string name = std::u16string(language) == u"DEU" ? "Kanäle" : "Channel(s)";
    EXPECT_EQ(got, (std::vector<std::string>{"test=holds", "Get=1 channel", std::string("GetTranslated=") + translated,
                                             "parameter=1", name + "=" + translated}))
        << U8(language);
  }
}

TEST(FirstView, MenuNumbersNamedViewsAndStopsBeforeTheOtherCommands) {
  std::string views;
  for (int i = 0; i < 1001; ++i) views += "<view name=\"V" + std::to_string(i) + "\">LineAddText('" + std::to_string(i) + "')</view>";
  views += "<view>LineAddText('unnamed')</view>";
  PluginFolder f;
  f.WriteConfig(Views(views, "<DefaultViewMode>V998</DefaultViewMode>"));
  TOpenResult r = f.Open(u"movie.mkv");
  ASSERT_EQ(r.Status, osShown);
  const auto& t = r.Report->Views();
  EXPECT_EQ(t[0]->MenuID, 10001);
  EXPECT_EQ(t[998]->MenuID, 10999);
  EXPECT_EQ(t[999]->MenuID, 0);
  EXPECT_EQ(t[1001]->MenuID, 0);
  EXPECT_EQ(Describe(*r.Report), "I:998=");
  EXPECT_EQ(r.Report->Menu().CheckedView(), 10999);
  // The last view item, then Standard Inform.
  const auto& items = r.Report->Menu().ViewMode();
  ASSERT_EQ(items.size(), 1000u);
  EXPECT_EQ(items[998].ID, 10999);
  EXPECT_EQ(items[999].ID, kStandardViewID);
}

// ---- the standard view ---------------------------------------------------------------------------

TEST(StandardView, LinesOfTheLibrarysOwnReport) {
  PluginFolder f;
  f.WriteConfig(Config(""));
  for (const char16_t* file : {u"movie.mkv", u"song.mp3", u"clip.mp4", u"sound.wav", u"sound.flac",
                               u"cyrillic.mp3", u"\u0422\u0435\u0441\u0442.mp3", u"notmedia.mkv"}) {
    TOpenResult r = f.Open(file);
    ASSERT_EQ(r.Status, osShown);
    // The same file's report read straight from the library, split by every kind of line end.
    media::TMediaLibrary lib(MediaInfoPath());
    ASSERT_TRUE(lib.LoadFile(Fixture(file)));
    std::vector<std::string> expected;
    bool even = false;
    const std::u16string inform = lib.Inform();
    for (std::u16string_view line : text::SplitLines(inform)) {
      if (line.empty()) continue;
      size_t colon = line.find(u':');
      if (colon == std::u16string_view::npos) {
        expected.push_back("H:" + U8(line));
        even = false;
      } else {
        expected.push_back(std::string(even ? "i:" : "I:") + U8(script::TrimBlanks(line.substr(0, colon))) + "=" +
                           U8(script::TrimBlanks(line.substr(colon + 1))));
        even = !even;
      }
    }
    std::vector<std::string> got;
    for (const auto& L : r.Report->Lines()) got.push_back(Describe(*L));
    EXPECT_EQ(got, expected) << U8(file);
    if (std::u16string(file) == u"notmedia.mkv") continue;
    EXPECT_GT(got.size(), 5u);
  }
}

TEST(StandardView, ValuesKeepTheirColonsAndHeadersAreUntrimmed) {
  PluginFolder f;
  f.WriteConfig(Config(""));
  TOpenResult r = f.Open(u"clip.mp4");
  bool sawTime = false;
  for (const auto& L : r.Report->Lines())
    if (L->FName == u"Encoded date") sawTime = L->FData == u"2019-05-06 07:08:09 UTC";
  EXPECT_TRUE(sawTime);
}

TEST(SimpleStringList, DelimitedPiecesAndGrowth) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"a\r\nb\r\n", {u"a", u"b", u""}},
      {u"", {u""}},
      {u"one", {u"one"}},
      {u"\r\n\r\nx", {u"", u"", u"x"}},
      {u"a\nb\r\rc", {u"a\nb\r\rc"}},
  };
  TSimpleStringList list;
  for (const auto& c : cases) {
    // The same list serves all cases without a Clear between them, so the call has to replace the
    // earlier contents. Only the full CRLF pair divides: "a\nb\r\rc" stays one piece, and a CRLF
    // at the end leaves an empty last piece.
    list.AddDelimitedText(c.text, u"\r\n");
    std::vector<std::u16string> got;
    for (int32_t i = 0; i < list.Count(); ++i) got.push_back(list.Get(i));
    EXPECT_EQ(got, c.pieces) << U8(c.text);
  }
  list.Clear();
  std::vector<int32_t> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(u"x");
    // Only changes of capacity are recorded, which gives the growth steps and not a hundred
    // values.
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  // The list grows by 4 up to a capacity of 8, by 16 while it is at most 64, and by a quarter
  // beyond that. So 8 becomes 12, 12 becomes 28, 60 becomes 76, then 76 + 19 = 95 and 95 + 23 =
  // 118.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

// ---- switching views -----------------------------------------------------------------------------

TEST(SwitchView, ConfiguredViewsRestoreTheInitialSetTheStandardViewKeepsTheSettings) {
  PluginFolder f;
  f.WriteConfig(Config(
      "<listeroptions><display><HeaderTextColor>$00FF00</HeaderTextColor></display><views>"
      "<view name=\"Red\">DisplayOption('HeaderTextColor', '$FF0000'); DisplayOption('LineHeight', 40); LineAddHeader('red')</view>"
      "<view name=\"Plain\">LineAddHeader('plain')</view></views>"
      "<options><DefaultViewMode>Red</DefaultViewMode></options></listeroptions>"));
  TOpenResult r = f.Open(u"movie.mkv");
  TReport& R = *r.Report;
  const auto& info = R.Drawing().DrawInfo;
  EXPECT_EQ(info.Color[dtHeader], 0xFF0000u);
  EXPECT_EQ(info.LineHeight, 40);
  R.ShowView(kStandardViewID);
  EXPECT_EQ(R.Menu().CheckedView(), kStandardViewID);
  EXPECT_EQ(R.Lines().front()->FName, u"General");
  EXPECT_EQ(info.Color[dtHeader], 0xFF0000u);
  EXPECT_EQ(info.LineHeight, 40);
  R.ShowView(10002);
  EXPECT_EQ(Describe(R), "H:plain");
  EXPECT_EQ(R.Menu().CheckedView(), 10002);
  EXPECT_EQ(info.Color[dtHeader], 0x00FF00u);
  EXPECT_NE(info.LineHeight, 40);
  // An identifier no view has runs the error text as a script.
  R.ShowView(10999);
  ASSERT_EQ(R.Lines().size(), 1u);
  EXPECT_EQ(R.Lines()[0]->FName, u"Script error");
}

TEST(SwitchView, RepeatedSwitchesMeasureNoFontAgain) {
  PluginFolder f;
  f.WriteConfig(Config(
      "<listeroptions><views>"
      "<view name=\"A\">DisplayOption('HeaderFont', 'Arial', 20, 1); DisplayOption('LineBackColor', '$102030'); LineAddHeader('a')</view>"
      "<view name=\"B\">DisplayOption('InfoFont', 'Verdana', 11, 0); DisplayOption('BackColor', '$405060'); LineAddText('b')</view>"
      "</views></listeroptions>"));
  TOpenResult r = f.Open(u"movie.mkv");
  TReport& R = *r.Report;
  for (int32_t id : {10001, 10002, kStandardViewID}) R.ShowView(id);
  const int64_t measured = f.Backend.Measurements();
  for (int i = 0; i < 200; ++i) R.ShowView(10001 + i % 3 == 10003 ? kStandardViewID : 10001 + i % 3);
  EXPECT_EQ(f.Backend.Measurements(), measured);
  R.ShowView(10001);
  EXPECT_EQ(R.Drawing().DrawInfo.BkColor[dtLine], 0x102030u);
  EXPECT_EQ(R.Drawing().DrawInfo.Font[dtHeader].Face, u"Arial");
  EXPECT_EQ(R.Drawing().DrawInfo.FontHeight[dtHeader], TPortableDrawBackend::CellHeight(20) + 2);
  R.ShowView(10002);  // the initial set first, then B's own
  EXPECT_NE(R.Drawing().DrawInfo.BkColor[dtLine], 0x102030u);
  EXPECT_EQ(R.Drawing().DrawInfo.BkColor[dtBackground], 0x405060u);
}

// ---- copy, right click, search -------------------------------------------------------------------

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    f.WriteConfig(Config(
        "<listeroptions><views><view name=\"V\">LineAddHeader('General'); LineAddText('Format', 'Matroska');"
        "LineAddText('Duration', '1 h 2 min'); LineAddCover('Cover'); LineAddHeader('Audio', 2);"
        "LineAddText('Format', 'AAC')</view></views><options><DefaultViewMode>V</DefaultViewMode></options>"
        "</listeroptions>"));
    r = f.Open(u"song.mp3");
    ASSERT_EQ(r.Status, osShown);
    R = r.Report.get();
    hasCover = TestDecoder() != nullptr;
    ASSERT_EQ(R->Lines().size(), hasCover ? 6u : 5u);
  }
  // Line indexes of the lines above, without the cover line where there is no decoder.
  size_t At(size_t i) const { return hasCover || i < 3 ? i : i - 1; }
  PluginFolder f;
  TOpenResult r;
  TReport* R = nullptr;
  bool hasCover = false;
};

TEST_F(Selection, CopyTexts) {
  const std::u16string values = u"Matroska\r\n1 h 2 min\r\nAAC\r\n";
  const std::u16string all = u"General\r\nFormat : Matroska\r\nDuration : 1 h 2 min\r\nAudio\r\nFormat : AAC\r\n";
  EXPECT_EQ(R->CopyText(All(*R), false), values);
  EXPECT_EQ(R->CopyText(All(*R), true), all);
  std::vector<bool> some(R->Lines().size(), false);
  EXPECT_EQ(R->CopyText(some, false), u"");
  EXPECT_EQ(R->CopyText({}, true), u"");
  some[0] = some[2] = true;
  EXPECT_EQ(R->CopyText(some, false), u"1 h 2 min\r\n");
  EXPECT_EQ(R->CopyText(some, true), u"General\r\nDuration : 1 h 2 min\r\n");
  if (hasCover) {
    std::vector<bool> cover(R->Lines().size(), false);
    cover[3] = true;
    EXPECT_EQ(R->CopyText(cover, true), u"");
  }
}

TEST_F(Selection, RightClickRule) {
  const size_t n = R->Lines().size();
  auto sel = [&](std::initializer_list<size_t> on) {
    std::vector<bool> s(n, false);
    for (size_t i : on) s[At(i)] = true;
    return s;
  };
  // An unselected line replaces the selection.
  EXPECT_EQ(R->RightClickSelection(sel({1, 2}), static_cast<int32_t>(At(5))), sel({5}));
  // A line inside the selection keeps it.
  EXPECT_EQ(R->RightClickSelection(sel({1, 2}), 2), sel({1, 2}));
  // Outside the list: unchanged.
  EXPECT_EQ(R->RightClickSelection(sel({1}), -1), sel({1}));
  EXPECT_EQ(R->RightClickSelection(sel({1}), static_cast<int32_t>(n)), sel({1}));
  if (hasCover) {
    // Selected cover lines stay selected.
    EXPECT_EQ(R->RightClickSelection(sel({1, 3}), 0), sel({0, 3}));
  }
}

TEST_F(Selection, SearchSequences) {
  using hostapi::lcs_findfirst;
  struct Step {
    const char16_t* text;
    int32_t flags;
    int32_t found;  // as a line of the view above, -1 for none
  } steps[] = {
      {u"matroska", lcs_findfirst, 1},
      {u"FORMAT", 0, 5},            // continues below the line found last
      {u"format", 0, -1},           // none below: "Not found"
      {u"format", 0, 1},            // and the next search starts at the top
      {u"general", lcs_findfirst | hostapi::lcs_backwards, 0},
      {u"min", hostapi::lcs_matchcase | hostapi::lcs_wholewords, 2},  // the other flags do nothing
      {u"audio", lcs_findfirst, 4},
      {u"", lcs_findfirst, 0},
  };
  for (const auto& s : steps) {
    TSearchResult res = R->Search(s.text, s.flags);
    const int32_t want = s.found < 0 ? -1 : static_cast<int32_t>(At(static_cast<size_t>(s.found)));
    EXPECT_EQ(res.Found, want) << U8(s.text);
    EXPECT_EQ(R->SearchPos(), want);
    EXPECT_EQ(res.Message.has_value(), s.found < 0);
    if (res.Message) {
      EXPECT_EQ(res.Message->Caption, u"Not found");
      EXPECT_EQ(res.Message->Text, s.text);
      EXPECT_EQ(res.Message->Icon, miNone);
    }
  }
  // A view switch keeps the position: the next search goes on below it.
  R->Search(u"duration", lcs_findfirst);
  R->ShowView(10001);
  EXPECT_EQ(R->Search(u"format", 0).Found, static_cast<int32_t>(At(5)));
}

// ---- bounds --------------------------------------------------------------------------------------

TEST(BoundedReport, EndlessViewsAreCutWithALastLineSayingSo) {
  struct Case {
    const char* what;
    const char* script;
    size_t maxLines;
  } cases[] = {
      {"lines without end", "while true do LineAddText('x', 'y')", kMaxReportLines},
      {"headers and fields from a procedure", "procedure P(); begin LineAddHeader('h'); LineAddField('Format') end; "
                                               "while true do P()", kMaxReportLines},
      {"huge values", "s := 'x'; i := 0; while i < 21 do begin s := s + s; i := i + 1 end; "
                      "while true do LineAddText('v', s)", 10},
  };
  PluginFolder f;
  for (const auto& c : cases) {
    f.WriteConfig(Config(std::string("<listeroptions><views><view name=\"V\"><![CDATA[") + c.script +
                         "]]></view></views><options><DefaultViewMode>V</DefaultViewMode></options></listeroptions>"));
    TOpenResult r = f.Open(u"movie.mkv");
    ASSERT_EQ(r.Status, osShown) << c.what;
    const TLines& lines = r.Report->Lines();
    EXPECT_LE(lines.size(), c.maxLines) << c.what;
    if (c.maxLines == kMaxReportLines) {
      EXPECT_EQ(lines.size(), kMaxReportLines) << c.what;
    }
    EXPECT_GT(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines.back()->FName, u"Report cut") << c.what << ": " << U8(lines.back()->FData);
    size_t chars = 0;
    for (const auto& L : lines) chars += L->FName.size() + L->FData.size();
    EXPECT_LE(chars, kMaxReportChars + 200) << c.what;
    // A switch starts a new report with a new bound.
    r.Report->ShowView(kStandardViewID);
    EXPECT_EQ(r.Report->Lines().back()->FName != u"Report cut", true);
  }
}

TEST(BoundedReport, ViewsRunUnderTheScriptLimitsOfTheOptions) {
  struct Case {
    const char* what;
    const char* script;
    const char* lastData;  // the start of the "Script error" line's text
    size_t linesBefore;
  } cases[] = {
      {"a loop without end", "LineAddText('a'); while true do x := 1", "Too many steps", 1},
      {"lines past the steps", "i := 0; while true do begin LineAddText('x'); i := i + 1 end", "Too many steps", 0},
      {"recursion without end", "function F(X); begin Result := F(X + 1) + 1; end; LineAddText('a'); y := F(1)",
       "", 1},
      {"a text past the limit", "s := 'xxxxxxxxxxxxxxxx'; while true do s := s + s", "String too long", 0},
      // The library's values count too: a cover's 1080 characters of base64 are past 1000.
      {"a library value past the limit", "LineAddText('a'); LineAddText('cover', Get('Cover_Data'))",
       "String too long", 1},
      {"a field past the limit", "LineAddText('a'); LineAddField('Cover_Data')",
       "String too long", 1},
  };
  PluginFolder f;
  for (const auto& c : cases) {
    f.WriteConfig("<Corvina><options><Formats>MP3</Formats><MediaInfoPath>" + text::U8(MediaInfoPath()) +
                  "</MediaInfoPath><ScriptStepLimit>5000</ScriptStepLimit><ScriptStringLimit>1000</ScriptStringLimit>"
                  "</options><listeroptions><views><view name=\"V\"><![CDATA[" + c.script +
                  "]]></view></views><options><DefaultViewMode>V</DefaultViewMode></options></listeroptions></Corvina>");
    TOpenResult r = f.Open(u"song.mp3");
    ASSERT_EQ(r.Status, osShown) << c.what;
    const TLines& lines = r.Report->Lines();
    ASSERT_GE(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines.back()->FName, u"Script error") << c.what;
    EXPECT_EQ(U8(lines.back()->FData).rfind(c.lastData, 0), 0u) << c.what << ": " << U8(lines.back()->FData);
    if (c.linesBefore == 1) {
      EXPECT_EQ(lines.size(), 2u) << c.what;
    }
    else EXPECT_LT(lines.size(), 5000u) << c.what;
  }
}

// Every cover line shows the file's one picture: its text (megabytes for a large picture, copied
// and hashed each time) is read from the library once per report, whatever a view repeats, and
// the offsets and row height of each call still apply.
TEST(BoundedReport, CoverLinesReadThePictureOnce) {
  PluginFolder f;
  f.WriteConfig(Views("<view name=\"V\"><![CDATA[for i := 1 to 300 do LineAddCover('c'); "
                      "DisplayOption('CoverHeight', '100'); LineAddCover('small', 0, 0); LineAddCover('none', 0, 60)]]>"
                      "</view><view name=\"W\"><![CDATA[LineAddCover('again')]]></view>",
                      "<DefaultViewMode>V</DefaultViewMode>"));
  TOpenResult r = f.Open(u"song.mp3");
  ASSERT_EQ(r.Status, osShown);
  const TLines& lines = r.Report->Lines();
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(Describe(*lines[0]), "C:c@300,3:249x249");
  EXPECT_EQ(Describe(*lines[299]), "C:c@300,3:249x249");
  EXPECT_EQ(Describe(*lines[300]), "C:small@0,0:100x100");
  EXPECT_EQ(r.Report->CoverReads(), 1);
  r.Report->ShowView(r.Report->FindViewID(u"W"));
  EXPECT_EQ(Describe(*r.Report), "C:again@300,3:249x249");
  EXPECT_EQ(r.Report->CoverReads(), 1);

  // A file without a picture is asked once too, and gives no line.
  TOpenResult none = f.Open(u"movie.mkv");
  ASSERT_EQ(none.Status, osShown);
  EXPECT_EQ(Describe(*none.Report), "");
  EXPECT_EQ(none.Report->CoverReads(), 1);
}
