// Language support: detecting the host's language, reading language files, lookups.
#include "scripthost/lang.h"

#include <utility>

#include "config/xml.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::scripthost {

namespace {

// Double Commander's language names (its doublecmd.<name>.po files) and the codes of the
// language files, which follow Total Commander's WCMD_<code>.LNG names where it has one.
constexpr std::pair<std::u16string_view, std::u16string_view> kDoubleCommanderLanguages[] = {
    {u"be", u"BEL"},    {u"bg", u"BUL"},    {u"bn", u"BEN"},    {u"ca", u"CAT"},       {u"chs", u"CHN"},
    {u"cht", u"CHT"},   {u"cs", u"CZ"},     {u"da", u"DAN"},    {u"de", u"DEU"},       {u"el", u"GRE"},
    {u"en", u"ENG"},    {u"es", u"ESP"},    {u"fr", u"FRA"},    {u"he", u"HEB"},       {u"hr", u"HRV"},
    {u"hu", u"HUN"},    {u"it", u"ITA"},    {u"ja", u"JPN"},    {u"ko", u"KOR"},       {u"nb", u"NOR"},
    {u"nl", u"DUT"},    {u"nn", u"NOR"},    {u"pl", u"POL"},    {u"pt", u"POR"},       {u"pt_br", u"PTB"},
    {u"ro", u"ROM"},    {u"ru", u"RUS"},    {u"sk", u"SK"},     {u"sl", u"SVN"},       {u"sr", u"SRB"},
    {u"sr@latin", u"SRL"}, {u"sv", u"SWE"}, {u"tr", u"TUR"},    {u"ua", u"UKR"},       {u"uk", u"UKR"},
    {u"uk_ua", u"UKR"}, {u"zh_cn", u"CHN"}, {u"zh_tw", u"CHT"},
};

std::u16string FindLanguage(const std::u16string& Name) {
  for (const auto& [dc, code] : kDoubleCommanderLanguages)
    if (text::EqualsIgnoreAsciiCase(Name, dc)) return std::u16string(code);
  return {};
}

// The language of a locale text such as de_DE.UTF-8 or sr_RS@latin (C and POSIX are English).
std::u16string LanguageFromLocale(std::u16string Locale) {
  size_t Dot = Locale.find(u'.');
  if (Dot != std::u16string::npos) {
    size_t At = Locale.find(u'@', Dot);
    Locale = Locale.substr(0, Dot) + (At != std::u16string::npos ? Locale.substr(At) : u"");
  }
  if (Locale.empty() || Locale == u"C" || Locale == u"POSIX") return u"ENG";
  return LanguageFromDoubleCommander(u"doublecmd." + Locale + u".po");
}

// Double Commander's configuration: the root element <doublecmd>. Its language is
// Language/POFileName; an empty name means Double Commander follows the system's locale.
bool ReadDoubleCommanderLanguage(const std::u16string& Ini, std::u16string& Language) {
  auto Bytes = platform::ReadFileBytes(Ini);
  if (!Bytes) return false;
  size_t First = Bytes->find_first_not_of(" \t\r\n", Bytes->compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  if (First == std::string::npos || (*Bytes)[First] != '<') return false;
  config::XmlDocument Doc;
  if (!Doc.LoadText(*Bytes) || !config::NameIs(Doc.Root(), "doublecmd")) return false;
  std::string PoFile = config::ElementText(config::ChildElement(config::ChildElement(Doc.Root(), "Language"), "POFileName"));
  if (!PoFile.empty()) {
    Language = LanguageFromDoubleCommander(text::Utf8ToUtf16(PoFile));
    return true;
  }
  for (const char16_t* Var : {u"LC_ALL", u"LC_MESSAGES", u"LANG"}) {
    std::u16string Locale = platform::GetEnvVar(Var).value_or(u"");
    if (!Locale.empty()) {
      Language = LanguageFromLocale(Locale);
      return true;
    }
  }
  Language = u"ENG";
  return true;
}

}  // namespace

std::u16string LanguageFromDoubleCommander(const std::u16string& APoFileName) {
  std::u16string Name = APoFileName.substr(platform::NameStart(APoFileName));
  // doublecmd.<language>.po; the bare doublecmd.po is the English template.
  const std::u16string Prefix = u"doublecmd.", Suffix = u".po";
  if (Name.size() < Prefix.size() + Suffix.size() ||
      !text::EqualsIgnoreAsciiCase(Name.substr(0, Prefix.size()), Prefix) ||
      !text::EqualsIgnoreAsciiCase(Name.substr(Name.size() - Suffix.size()), Suffix))
    return u"ENG";
  std::u16string Lang = Name.substr(Prefix.size(), Name.size() - Prefix.size() - Suffix.size());
  std::u16string Code = FindLanguage(Lang);
  if (Code.empty()) {
    // A regional or script variant Double Commander does not name (de_AT, sr_RS@latin): the
    // variant with its script, then the language alone.
    size_t Cut = Lang.find_first_of(u"_@");
    if (Cut != std::u16string::npos) {
      size_t At = Lang.find(u'@');
      if (At != std::u16string::npos && At > Cut) Code = FindLanguage(Lang.substr(0, Cut) + Lang.substr(At));
      if (Code.empty()) Code = FindLanguage(Lang.substr(0, Cut));
    }
  }
  return Code.empty() ? u"ENG" : Code;
}

std::u16string LanguageFromIniValue(std::u16string AValue) {
  size_t Dot = AValue.find(u'.');
  if (Dot != std::u16string::npos) AValue.resize(Dot);
  size_t Underscore = AValue.rfind(u'_');
  if (Underscore != std::u16string::npos) AValue.erase(0, Underscore + 1);
  if (AValue.size() > 3) AValue.resize(3);
  return AValue;
}

void TLangHost::DetectLanguage() {
  FLanguage = u"ENG";
  std::u16string Ini = platform::GetEnvVar(u"COMMANDER_INI").value_or(u"");
  // The host's environment names the file: a FIFO or a device there would hold the host in
  // open() or read() for ever, so only a regular file is read.
  if (Ini.empty() || !platform::IsRegularFile(Ini)) return;
  // Double Commander points COMMANDER_INI at its XML configuration instead of an ini file.
  std::u16string Language;
  if (ReadDoubleCommanderLanguage(Ini, Language)) {
    FLanguage = Language;
    return;
  }
  FLanguage = LanguageFromIniValue(platform::ReadIniString(Ini, u"Configuration", u"LanguageIni", u"ENG"));
}

void TLangHost::AddLanguageFile(const std::u16string& AFileName) {
  if (platform::FileExists(AFileName)) FFiles.push_back(std::make_unique<TNameDictPair>(AFileName));
}

std::u16string DecodeLanguageFile(std::string_view ABytes) {
  if (ABytes.size() <= 2) return {};
  // Only the UTF-16 marks count: a UTF-8 mark is read as ANSI text like the rest.
  const text::ByteOrderMark Mark = text::SniffByteOrderMark(ABytes);
  if (Mark != text::ByteOrderMark::Utf16LE && Mark != text::ByteOrderMark::Utf16BE)
    return platform::AnsiToUtf16(ABytes);
  std::u16string R = text::Utf16BytesToUtf16(ABytes.substr(2), Mark == text::ByteOrderMark::Utf16BE);
  size_t Nul = R.find(u'\0');
  if (Nul != std::u16string::npos) R.resize(Nul);
  return R;
}

void ReadLanguageSection(const std::u16string& AText, const std::u16string& ALanguage,
                         TNameDictPair& ATarget) {
  std::u16string Section;  // lines before the first header belong to the empty name
  bool Reading = false;
  for (std::u16string_view Line : text::SplitLinesAtLineFeed(AText)) {
    if (!Line.empty() && Line[0] == u'[') {
      size_t Close = Line.find(u']');
      if (Close != std::u16string_view::npos) Section = Line.substr(1, Close - 1);
    }
    bool Wanted = text::EqualsIgnoreAsciiCase(Section, ALanguage);
    if (!Wanted) {
      // Only the first occurrence of the section is read.
      if (Reading) return;
      continue;
    }
    Reading = true;
    size_t Eq = Line.find(u'=');
    if (Eq == std::u16string_view::npos) continue;
    ATarget.AddOrSetValue(platform::UpperCaseUnicode(Line.substr(0, Eq)), std::u16string(Line.substr(Eq + 1)));
  }
}

void TLangHost::LoadLanguage() {
  for (auto& F : FFiles) {
    auto Bytes = platform::ReadFileBytes(F->Name);
    if (!Bytes) continue;
    ReadLanguageSection(DecodeLanguageFile(*Bytes), FLanguage, *F);
  }
}

bool TLangHost::Find(const std::u16string& UpperIdent, std::u16string& Value) const {
  for (const auto& F : FFiles)
    if (F->TryGetValue(UpperIdent, Value)) return true;
  return false;
}

std::u16string TLangHost::Get(std::u16string_view Ident) const {
  std::u16string Upper = platform::UpperCaseUnicode(Ident);
  std::u16string Value;
  return Find(Upper, Value) ? Value : Upper;
}

std::u16string TLangHost::GetDef(std::u16string_view Ident, const std::u16string& Default) const {
  std::u16string Value;
  return Find(platform::UpperCaseUnicode(Ident), Value) ? Value : Default;
}

std::u16string TLangHost::GetField(std::u16string_view Ident, const std::u16string& Default) const {
  std::u16string Upper = platform::UpperCaseUnicode(Ident);
  size_t Slash = Upper.find(u'/');
  if (Slash != std::u16string::npos) Upper.resize(Slash);
  std::u16string Value;
  return Find(Upper, Value) ? Value : Default;
}

}  // namespace corvina::scripthost
