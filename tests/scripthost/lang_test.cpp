// Language support: detecting the host's language, reading language files in their encodings,
// lookups and the order of files.
#include <gtest/gtest.h>

#include "scripthost/lang.h"
#include "test_util.h"

using namespace corvina;
using namespace corvina::scripthost;
using corvina::scripthost::testing::SetEnv;
using corvina::scripthost::testing::TempDir;
using corvina::scripthost::testing::Utf16Bytes;
using text::U16;
using text::U8;

namespace {

// Restores COMMANDER_INI after a test that changes it.
class CommanderIni {
 public:
  // Construction takes the snapshot, so the object must exist before the first Set or Unset.
  // saved_ stays empty when the variable was not set, and the destructor then passes null, which
  // removes it again.
  CommanderIni() {
    auto v = platform::GetEnvVar(u"COMMANDER_INI");
    if (v) saved_ = U8(*v);
  }
  ~CommanderIni() { SetEnv("COMMANDER_INI", saved_ ? saved_->c_str() : nullptr); }
  void Set(const std::u16string& path) { SetEnv("COMMANDER_INI", U8(path).c_str()); }
  void Unset() { SetEnv("COMMANDER_INI", nullptr); }

 private:
  std::optional<std::string> saved_;
};

// Starts from a value no detection result equals. An empty string is a valid result for an empty
// setting, so a call that left FLanguage alone would show up as "unchanged" and not be taken for
// one.
std::string Detect() {
  TLangHost h;
  h.FLanguage = u"unchanged";
  h.DetectLanguage();
  return U8(h.FLanguage);
}

}  // namespace

// The expected codes fit one derivation: quotes and extension go first, then the part after the
// last underscore counts. "x_y.z_w" loses ".z_w" and leaves "y", and "A_B_C" leaves "C". Without
// an underscore the first three characters are used, so "ABCDE.LNG" gives "ABC". Letter case is
// kept, and an empty setting stays empty instead of becoming ENG.
TEST(DetectLanguage, FromHostIni) {
  struct Case {
    const char* setting;
    const char* language;
  } cases[] = {
      {"WCMD_DEU.LNG", "DEU"}, {"wcmd_ita.lng", "ita"}, {"RUS", "RUS"},   {"ABCDE.LNG", "ABC"},
      {"A_B_C", "C"},          {"x_y.z_w", "y"},        {"\"WCMD_FRA.LNG\"", "FRA"}, {"", ""},
  };
  // Declared before env, so it is destroyed after it: the variable is put back before the folder
  // it points into is removed.
  TempDir dir;
  CommanderIni env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The LanguageIni under [Layout] comes first with a wrong value, so a lookup that ignored
    // sections would return it. The same file name is rewritten in each round, so detection has to
    // read the file anew on each call.
    env.Set(dir.Write("wincmd.ini", std::string("[Layout]\r\nLanguageIni=nope\r\n[Configuration]\r\n"
                                                "LanguageIni=") + c.setting + "\r\n"));
    EXPECT_EQ(Detect(), c.language);
  }
}

// Three ways to have no setting at all: no variable, no file, no key. They differ from a key that
// is present but empty, which FromHostIni expects to give an empty language.
TEST(DetectLanguage, FallsBackToEnglish) {
  TempDir dir;
  CommanderIni env;
  env.Unset();
  EXPECT_EQ(Detect(), "ENG");
  env.Set(dir.Path() + u"missing.ini");
  EXPECT_EQ(Detect(), "ENG");
  env.Set(dir.Write("nokey.ini", "[Configuration]\r\nOther=1\r\n"));
  EXPECT_EQ(Detect(), "ENG");
}

// Double Commander points COMMANDER_INI at its XML configuration; its language is the name of
// its language file, or the system's locale when that name is empty.
TEST(DetectLanguage, FromDoubleCommanderXml) {
  // A null poFile leaves the Language element out, while "" writes an empty POFileName. Both must
  // end at the locale, so the table keeps them apart.
  struct Case {
    const char* poFile;  // nullptr: no Language element at all
    const char* locale;  // LANG, with LC_ALL and LC_MESSAGES unset; nullptr: unset too
    const char* language;
  } cases[] = {
      {"doublecmd.de.po", "fr_FR.UTF-8", "DEU"},  // the file name wins over the locale
      {"doublecmd.ru.po", nullptr, "RUS"},
      {"DOUBLECMD.FR.PO", nullptr, "FRA"},
      {"/usr/share/doublecmd/language/doublecmd.it.po", nullptr, "ITA"},
      {"doublecmd.pt_BR.po", nullptr, "PTB"},
      {"doublecmd.pt.po", nullptr, "POR"},
      {"doublecmd.zh_TW.po", nullptr, "CHT"},
      {"doublecmd.sr@latin.po", nullptr, "SRL"},
      {"doublecmd.cs.po", nullptr, "CZ"},   // Total Commander's own code
      {"doublecmd.nl.po", nullptr, "DUT"},
      {"doublecmd.de_AT.po", nullptr, "DEU"},  // a variant without its own code: the language
      {"doublecmd.po", nullptr, "ENG"},        // the English template
      {"doublecmd.xx.po", nullptr, "ENG"},
      {"strange.txt", nullptr, "ENG"},
      {"", "de_DE.UTF-8", "DEU"},
      {"", "sr_RS.UTF-8@latin", "SRL"},
      {"", "pt_BR", "PTB"},
      {"", "C", "ENG"},
      {"", nullptr, "ENG"},
      {nullptr, "uk_UA.UTF-8", "UKR"},
  };
  TempDir dir;
  CommanderIni env;
  // Both variables outrank LANG in the usual locale order, so a value inherited from the caller's
  // environment would hide the LANG that each case sets.
  SetEnv("LC_ALL", nullptr);
  SetEnv("LC_MESSAGES", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.poFile ? c.poFile : "(none)") + " / " + (c.locale ? c.locale : "(unset)"));
    SetEnv("LANG", c.locale);
    std::string language = c.poFile ? std::string("<Language><POFileName>") + c.poFile + "</POFileName></Language>" : "";
    // The mark and the XML declaration check that neither hides the doublecmd root. The
    // LanguageIni element names Italian as a decoy: under this root it must not be used, even
    // where the file name gives no language.
    env.Set(dir.Write("doublecmd.xml", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doublecmd DCVersion=\"1.0.10\">\n  " +
                                           language + "\n  <Configuration><LanguageIni>WCMD_ITA.LNG</LanguageIni></Configuration>\n</doublecmd>\n"));
    EXPECT_EQ(Detect(), c.language);
  }
  // LC_ALL comes before LANG, as for Double Commander itself.
  SetEnv("LANG", "de_DE.UTF-8");
  SetEnv("LC_ALL", "fr_FR.UTF-8");
  // A self-closed POFileName counts as an empty name, and the file is accepted without a mark or
  // an XML declaration.
  env.Set(dir.Write("doublecmd.xml", "<doublecmd><Language><POFileName/></Language></doublecmd>"));
  EXPECT_EQ(Detect(), "FRA");
  SetEnv("LC_ALL", nullptr);
  SetEnv("LANG", nullptr);
  // Other XML, or XML that is not well-formed, is read as the ini file it is not: ENG.
  env.Set(dir.Write("other.xml", "<config><Language><POFileName>doublecmd.de.po</POFileName></Language></config>"));
  EXPECT_EQ(Detect(), "ENG");
  // Language and doublecmd are never closed. The German name stands before the break, so a reader
  // that kept what it had parsed so far would return DEU.
  env.Set(dir.Write("broken.xml", "<doublecmd><Language><POFileName>doublecmd.de.po</POFileName>"));
  EXPECT_EQ(Detect(), "ENG");
}

// A section starts at a header matched without regard to case and runs to the next header of
// another name, so [deu] directly after [DEU] continues it while the [DEU] after [FRA] is ignored.
// Keys are stored in upper case, and spaces around key and value are kept. An empty language
// selects the lines before the first header.
TEST(LanguageFile, SectionsAndEntries) {
  // The [DEU] header line also holds an equals sign and is therefore an entry as well as a header.
  // A line that opens with a bracket but never closes it is only an entry.
  const std::string file =
      "before=first header\n"
      "[ENG]\n"
      "Copy data=Copy data\n"
      "[DEU] trailing text, header=line\r\n"
      "Copy data=Daten kopieren\r\n"
      "copy DATA=Kopieren (later wins)\r\n"
      " Spaced = kept \r\n"
      "no equals sign\n"
      "[broken header without bracket=still DEU\n"
      "mötley=ümlaut key\n"
      "[deu]\n"
      "same section=still read\n"
      "[FRA]\n"
      "fra=fr\n"
      "[DEU]\n"
      "second occurrence=not read\n";
  struct Case {
    const char* language;
    std::vector<std::pair<std::string, std::string>> expected;
    // For DEU, seven lines hold an equals sign, but the two spellings of "Copy data" share one
    // upper-case key, so six entries remain. The later value replaces the earlier one, where a
    // plain Add of a repeated key would raise EListError.
    int count;
  } cases[] = {
      {"DEU",
       {{"COPY DATA", "Kopieren (later wins)"},
        {"[DEU] TRAILING TEXT, HEADER", "line"},
        {" SPACED ", " kept "},
        {"[BROKEN HEADER WITHOUT BRACKET", "still DEU"},
        {"MÖTLEY", "ümlaut key"},
        {"SAME SECTION", "still read"}},
       6},
      {"deu", {{"COPY DATA", "Kopieren (later wins)"}}, 6},
      {"ENG", {{"COPY DATA", "Copy data"}}, 1},
      {"", {{"BEFORE", "first header"}}, 1},
      {"ITA", {}, 0},
  };
  std::u16string text = U16(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TNameDictPair d(u"f");
    ReadLanguageSection(text, U16(c.language), d);
    // The loop below only looks for expected keys, so the count is what catches extra ones. For
    // ITA, whose list is empty, it is the only check.
    EXPECT_EQ(d.Count(), c.count);
    for (const auto& [key, value] : c.expected) {
      std::u16string v;
      EXPECT_TRUE(d.TryGetValue(U16(key), v)) << key;
      EXPECT_EQ(U8(v), value);
    }
  }
}

// The end of the text closes the last line as a line break would. The second half makes sure that
// this final line still obeys its section: it belongs to DEU and must not turn up under ENG.
TEST(LanguageFile, LastLineWithoutLineBreak) {
  TNameDictPair d(u"f");
  ReadLanguageSection(u"[ENG]\r\na=1\r\nlast=final", u"ENG", d);
  std::u16string v;
  ASSERT_TRUE(d.TryGetValue(u"LAST", v));
  EXPECT_EQ(v, u"final");
  TNameDictPair other(u"f");
  ReadLanguageSection(u"[ENG]\r\na=1\r\n[DEU]\r\nlast=final", u"ENG", other);
  EXPECT_FALSE(other.ContainsKey(u"LAST"));
}

TEST(LanguageFile, Decoding) {
  const std::u16string content = u"[RUS]\r\nView mode=Режим просмотра\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"utf16le", Utf16Bytes(content, false), true},
      {"utf16le, text ends at the first NUL", Utf16Bytes(content + u'\0' + u"junk=x", false), true},
      {"utf16be", Utf16Bytes(content, true), true},
      // A UTF-8 mark is not recognised: the header on the first line is lost.
      {"utf8 with mark", "\xEF\xBB\xBF" + U8(content), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNameDictPair d(u"f");
    ReadLanguageSection(DecodeLanguageFile(c.bytes), u"RUS", d);
    std::u16string v;
    EXPECT_EQ(d.TryGetValue(u"VIEW MODE", v), c.readable);
    if (c.readable) {
      EXPECT_EQ(v, u"Режим просмотра");
    }
    // Matters for the case with the NUL: "junk=x" follows it in the bytes and would be a regular
    // entry if decoding ran on to the end.
    EXPECT_FALSE(d.ContainsKey(u"JUNK"));
  }
  // A mark with nothing after it is an empty text, and so are two bytes without a mark in the next
  // check. Neither is an error.
  EXPECT_EQ(DecodeLanguageFile("\xFF\xFE"), u"");
  EXPECT_EQ(DecodeLanguageFile("ab"), u"");
  // An ANSI file's last entry ends where the file ends.
  TNameDictPair d(u"f");
  ReadLanguageSection(DecodeLanguageFile("[ENG]\r\nlast=value"), u"ENG", d);
  std::u16string v;
  ASSERT_TRUE(d.TryGetValue(u"LAST", v));
  EXPECT_EQ(v, u"value");
}

TEST(LangHost, FilesLookupsAndOrder) {
  TempDir dir;
  std::u16string first = dir.Write("Corvina.lng",
                                   "[DEU]\r\nCopy data=Daten kopieren\r\nDuration=Dauer\r\n"
                                   "[ENG]\r\nCopy data=Copy data (ENG)\r\nView mode=View (ENG)\r\n");
  std::u16string second = dir.Write(
      "Module.lng", Utf16Bytes(u"[DEU]\r\nCopy data=from the second file\r\nOnly second=zweite\r\n"
                               u"[ENG]\r\nView mode=View (second ENG)\r\nOnly English=English only\r\n", false));
  TLangHost h;
  h.FLanguage = u"DEU";
  h.AddLanguageFile(first);
  h.AddLanguageFile(dir.Path() + u"missing.lng");
  h.AddLanguageFile(second);
  ASSERT_EQ(h.Count(), 2);
  EXPECT_EQ(h[0].Name, first);
  h.LoadLanguage();

  EXPECT_EQ(U8(h.Get(u"Copy data")), "Daten kopieren");  // the first file wins
  EXPECT_EQ(U8(h.Get(u"COPY DATA")), "Daten kopieren");
  EXPECT_EQ(U8(h.Get(u"copy DATA")), "Daten kopieren");
  EXPECT_EQ(U8(h.Get(u"Only second")), "zweite");
  // Missing in the language: English of the first file that has it, then the text as written.
  EXPECT_EQ(U8(h.Get(u"View mode")), "View (ENG)");
  EXPECT_EQ(U8(h.GetDef(u"only english", u"x")), "English only");
  EXPECT_TRUE(h.Has(u"Only English"));
  EXPECT_EQ(U8(h.Get(u"Ünknown view")), "Ünknown view");
  EXPECT_EQ(U8(h.GetDef(u"Ünknown", u"Default as passed")), "Default as passed");
  EXPECT_FALSE(h.Has(u"Ünknown"));
  EXPECT_EQ(U8(h.GetDef(u"Copy data", u"x")), "Daten kopieren");
}

// A parameter's name: the whole name first, a display form's base next; the language before
// English; the library's display name last.
TEST(LangHost, FieldNames) {
  TempDir dir;
  TLangHost h;
  h.FLanguage = u"DEU";
  h.AddLanguageFile(dir.Write("Corvina.lng",
                              "[DEU]\r\nDuration=Dauer\r\nAlbum=Album\r\nAlbum/Performer=Albuminterpret\r\n"
                              "Duration/String3=Dauer (genau)\r\nFormat=Format\r\nB=Byte-Name\r\n"
                              "[ENG]\r\nWidth=Width (ENG)\r\nTrack/Position=Track number\r\n"));
  h.LoadLanguage();
  struct Case {
    const char16_t* param;
    const char* name;
  } cases[] = {
      {u"Duration/String3", "Dauer (genau)"},   // the whole name has its own translation
      {u"Duration/String", "Dauer"},            // a display form falls back to its parameter
      {u"duration/string12", "Dauer"},
      {u"Album/Performer", "Albuminterpret"},  // a parameter of its own, not Album
      {u"Part/Position", "library name"},        // nor cut to Part
      {u"Format/Info", "library name"},
      {u"Width/String1", "Width (ENG)"},         // English before the library's name
      {u"Track/Position", "Track number"},
      {u"b/s", "library name"},                   // not "B"
      {u"/String", "library name"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(h.GetField(c.param, u"library name")), c.name) << U8(c.param);
  EXPECT_TRUE(IsDisplayForm(u"Channel(s)/String"));
  EXPECT_FALSE(IsDisplayForm(u"Track/Position"));
  EXPECT_FALSE(IsDisplayForm(u"Duration/Stringx"));
}

// The library's words in a value: [<language>.Values], a section names and texts never see.
TEST(LangHost, ValueWords) {
  TempDir dir;
  const std::u16string path = dir.Write(
      "Corvina.lng", Utf16Bytes(u"[RUS]\r\nLossy=name, not a value\r\nYes=name too\r\n"
                                u"[RUS.Values]\r\nLossy=С потерями\r\nchannels=канал|канала|каналов\r\n"
                                u"kb/s=кбит/с\r\npixels=пиксель|пикселя|пикселей\r\nyes=Да\r\nKiB=КиБ\r\n"
                                u"Lossy, Lossy=whole value\r\n"
                                u"[POL.Values]\r\nchannels=kanał|kanały|kanałów\r\n"
                                u"[CZ.Values]\r\nchannels=kanál|kanály|kanálů\r\n"
                                u"[DEU.Values]\r\nchannels=Kanal|Kanäle\r\n"
                                u"[ROM.Values]\r\npixels=pixel|pixeli|de pixeli\r\n"
                                u"[ENG.Values]\r\nLossless=not Russian\r\n",
                                false));
  struct Case {
    const char16_t* language;
    const char16_t* value;
    const char16_t* shown;
  } cases[] = {
      {u"RUS", u"Lossy", u"С потерями"},
      {u"RUS", u"Yes", u"Да"},  // any case of the key
      {u"RUS", u"Lossy, Lossy", u"whole value"},
      {u"RUS", u"Yes, Lossy (lossy)", u"Да, С потерями (С потерями)"},
      {u"RUS", u"5 000 kb/s", u"5 000 кбит/с"},
      {u"RUS", u"11.3 KiB", u"11.3 КиБ"},
      {u"RUS", u"Lossless", u"Lossless"},     // no other language's words, no English
      {u"RUS", u"Yesterday", u"Yesterday"},   // whole words only
      {u"RUS", u"", u""},
      // The number before a noun picks its form.
      {u"RUS", u"1 channels", u"1 канал"},
      {u"RUS", u"2 channels", u"2 канала"},
      {u"RUS", u"6 channels", u"6 каналов"},
      {u"RUS", u"12 channels", u"12 каналов"},
      {u"RUS", u"22 channels", u"22 канала"},
      {u"RUS", u"21 pixels", u"21 пиксель"},
      {u"RUS", u"64 pixels", u"64 пикселя"},
      {u"RUS", u"1 920 pixels", u"1 920 пикселей"},
      {u"RUS", u"1 921 pixels", u"1 921 пиксель"},
      {u"RUS", u"2.5 channels", u"2.5 канала"},
      {u"RUS", u"channels", u"канал"},
      {u"POL", u"1 channels", u"1 kanał"},
      {u"POL", u"22 channels", u"22 kanały"},
      {u"POL", u"21 channels", u"21 kanałów"},
      {u"POL", u"1 001 channels", u"1 001 kanałów"},
      {u"CZ", u"3 channels", u"3 kanály"},
      {u"CZ", u"22 channels", u"22 kanálů"},
      {u"ROM", u"1 pixels", u"1 pixel"},
      {u"ROM", u"19 pixels", u"19 pixeli"},
      {u"ROM", u"64 pixels", u"64 de pixeli"},
      {u"ROM", u"1 019 pixels", u"1 019 pixeli"},
      {u"ROM", u"8 000 pixels", u"8 000 de pixeli"},
      {u"DEU", u"6 channels", u"6 Kanal"},    // no rule of numbers: the first form
  };
  for (const auto& c : cases) {
    TLangHost h;
    h.FLanguage = c.language;
    h.AddLanguageFile(path);
    h.LoadLanguage();
    EXPECT_EQ(U8(h.GetValueText(c.value)), U8(c.shown)) << U8(c.language) << " " << U8(c.value);
    if (std::u16string_view(c.language) == u"RUS") {
      EXPECT_EQ(U8(h.Get(u"Lossy")), "name, not a value");
      EXPECT_EQ(U8(h.GetField(u"kb/s", u"kb/s")), "kb/s");
    }
  }
  TLangHost english;  // English has no value words unless its file gives some
  english.AddLanguageFile(path);
  english.LoadLanguage();
  EXPECT_EQ(U8(english.GetValueText(u"Lossless, Lossy")), "not Russian, Lossy");
}

TEST(LangHost, UnreadableFileGivesNoEntries) {
  TempDir dir;
  std::u16string path = dir.Write("Corvina.lng", "[ENG]\r\na=b\r\n");
  TLangHost h;
  h.AddLanguageFile(path);
  platform::DeleteFileAt(path);  // gone between adding and loading
  h.LoadLanguage();
  EXPECT_EQ(h[0].Count(), 0);
  EXPECT_EQ(U8(h.Get(u"a")), "a");
}
