// Language support: detecting the host's language, reading language files, lookups.
#include "scripthost/lang.h"

#include <utility>

#include "config/xml.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::scripthost {

namespace {

// The section of a language's value words: [DEU.Values] beside [DEU]. No language code holds a
// full stop (a host's setting is cut at its first one), so no language reads it as its own.
constexpr std::u16string_view kValuesSectionSuffix = u".Values";

// Double Commander's language names (its doublecmd.<name>.po files) and the codes of the
// language files, which follow Total Commander's WCMD_<code>.LNG names where it has one.
constexpr std::pair<std::u16string_view, std::u16string_view> kDoubleCommanderLanguages[] = {
    {u"be", u"BEL"},    {u"bg", u"BUL"},    {u"bn", u"BEN"},    {u"ca", u"CAT"},       {u"chs", u"CHN"},
    {u"cht", u"CHT"},   {u"cs", u"CZ"},     {u"da", u"DAN"},    {u"de", u"DEU"},       {u"el", u"GRE"},
    {u"en", u"ENG"},    {u"es", u"ESP"},    {u"fi", u"FIN"},    {u"fr", u"FRA"},    {u"he", u"HEB"},       {u"hr", u"HRV"},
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
  if (!platform::FileExists(AFileName)) return;
  FFiles.push_back(std::make_unique<TNameDictPair>(AFileName));
  FEnglish.push_back(std::make_unique<TNameDictPair>(AFileName));
  FValues.push_back(std::make_unique<TNameDictPair>(AFileName));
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
  // English is the fallback of every other language; its own section serves it directly.
  const bool english = text::EqualsIgnoreAsciiCase(FLanguage, u"ENG");
  for (size_t i = 0; i < FFiles.size(); ++i) {
    auto Bytes = platform::ReadFileBytes(FFiles[i]->Name);
    if (!Bytes) continue;
    const std::u16string Text = DecodeLanguageFile(*Bytes);
    ReadLanguageSection(Text, FLanguage, *FFiles[i]);
    if (!english) ReadLanguageSection(Text, u"ENG", *FEnglish[i]);
    if (!FLanguage.empty()) ReadLanguageSection(Text, FLanguage + std::u16string(kValuesSectionSuffix), *FValues[i]);
  }
}

bool TLangHost::Find(const TDicts& ADicts, const std::u16string& UpperIdent, std::u16string& Value) {
  for (const auto& F : ADicts)
    if (F->TryGetValue(UpperIdent, Value)) return true;
  return false;
}

bool TLangHost::FindText(const std::u16string& UpperIdent, std::u16string& Value) const {
  return Find(FFiles, UpperIdent, Value) || Find(FEnglish, UpperIdent, Value);
}

std::u16string TLangHost::Get(std::u16string_view Ident) const {
  std::u16string Value;
  return FindText(platform::UpperCaseUnicode(Ident), Value) ? Value : std::u16string(Ident);
}

std::u16string TLangHost::GetDef(std::u16string_view Ident, const std::u16string& Default) const {
  std::u16string Value;
  return FindText(platform::UpperCaseUnicode(Ident), Value) ? Value : Default;
}

bool TLangHost::Has(std::u16string_view Ident) const {
  std::u16string Value;
  return FindText(platform::UpperCaseUnicode(Ident), Value);
}

bool IsDisplayForm(std::u16string_view AParam) {
  const size_t Slash = AParam.rfind(u'/');
  if (Slash == std::u16string_view::npos || Slash == 0) return false;
  std::u16string_view Form = AParam.substr(Slash + 1);
  constexpr std::u16string_view kString = u"String";
  if (Form.size() < kString.size() || !text::EqualsIgnoreAsciiCase(Form.substr(0, kString.size()), kString))
    return false;
  for (char16_t c : Form.substr(kString.size()))
    if (c < u'0' || c > u'9') return false;
  return true;
}

std::u16string TLangHost::GetField(std::u16string_view Ident, const std::u16string& Default) const {
  const std::u16string Upper = platform::UpperCaseUnicode(Ident);
  // Only a display form is the same parameter without its variant: Album/Performer, Track/Position
  // and Format/Info are parameters of their own.
  const std::u16string Base = IsDisplayForm(Upper) ? Upper.substr(0, Upper.rfind(u'/')) : std::u16string();
  std::u16string Value;
  for (const TDicts* Dicts : {&FFiles, &FEnglish}) {
    if (Find(*Dicts, Upper, Value)) return Value;
    if (!Base.empty() && Find(*Dicts, Base, Value)) return Value;
  }
  return Default;
}

namespace {
// A value's words are what lies between blanks, digits and the marks that join a value's parts;
// "kb/s", "MiB" and "channels" are words, "(24000/1001)" gives none.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == 0x00A0 || c == 0x202F; }
bool SeparatesWords(char16_t c) {
  if (c <= u' ' || IsDigit(c) || IsBlank(c)) return true;
  return std::u16string_view(u",;:()[]").find(c) != std::u16string_view::npos;
}

// Languages whose nouns take another form after some numbers than after others: a value word's
// translation may give the forms "one|few|many" (канал|канала|каналов; Romanian puts "de" before
// the noun from 20 on: canal|canale|de canale), and the number written before the word picks one.
enum class TPlural { None, EastSlavic, Polish, CzechSlovak, Romanian };
TPlural PluralRule(const std::u16string& ALanguage) {
  for (const char16_t* code : {u"RUS", u"UKR", u"BEL", u"SRB", u"SRL", u"HRV"})
    if (text::EqualsIgnoreAsciiCase(ALanguage, code)) return TPlural::EastSlavic;
  if (text::EqualsIgnoreAsciiCase(ALanguage, u"POL")) return TPlural::Polish;
  for (const char16_t* code : {u"CZ", u"CZE", u"SK"})
    if (text::EqualsIgnoreAsciiCase(ALanguage, code)) return TPlural::CzechSlovak;
  if (text::EqualsIgnoreAsciiCase(ALanguage, u"ROM")) return TPlural::Romanian;
  return TPlural::None;
}

// The form the number right before AEnd asks for (blanks between): 0 one, 1 few, 2 many. A
// number in groups ("1 920") is read by its last group, a fraction takes the form of few, and
// without a number the first form stands.
size_t PluralForm(TPlural ARule, std::u16string_view AValue, size_t AEnd) {
  size_t end = AEnd;
  while (end > 0 && IsBlank(AValue[end - 1])) --end;
  if (ARule == TPlural::None || end == 0 || !IsDigit(AValue[end - 1])) return 0;
  size_t start = end;
  while (start > 0 && IsDigit(AValue[start - 1])) --start;
  if (start >= 2 && (AValue[start - 1] == u'.' || AValue[start - 1] == u',') && IsDigit(AValue[start - 2])) return 1;
  const bool grouped = start >= 2 && IsBlank(AValue[start - 1]) && IsDigit(AValue[start - 2]);
  uint32_t n = 0;
  for (size_t k = start; k < end; ++k) n = (n * 10 + static_cast<uint32_t>(AValue[k] - u'0')) % 1000;
  const uint32_t last = n % 10, lastTwo = n % 100;
  const bool fewEnding = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
  switch (ARule) {
    case TPlural::EastSlavic:
      if (last == 1 && lastTwo != 11) return 0;
      return fewEnding ? 1 : 2;
    case TPlural::Polish:
      if (n == 1 && !grouped) return 0;
      return fewEnding ? 1 : 2;
    case TPlural::CzechSlovak:
      if (n == 1 && !grouped) return 0;
      return n >= 2 && n <= 4 && !grouped ? 1 : 2;
    case TPlural::Romanian:
      if (n == 1 && !grouped) return 0;
      return (n == 0 && !grouped) || (lastTwo >= 1 && lastTwo <= 19) ? 1 : 2;
    case TPlural::None:
      break;
  }
  return 0;
}

// One of the forms "one|few|many" of a translation; a translation without a bar is its only form.
std::u16string PickForm(const std::u16string& ATranslation, size_t AForm) {
  size_t from = 0;
  for (size_t f = 0; f < AForm; ++f) {
    const size_t bar = ATranslation.find(u'|', from);
    if (bar == std::u16string::npos) break;
    from = bar + 1;
  }
  const size_t bar = ATranslation.find(u'|', from);
  return ATranslation.substr(from, bar == std::u16string::npos ? std::u16string::npos : bar - from);
}
}  // namespace

std::u16string TLangHost::GetValueText(std::u16string_view AValue) const {
  bool Any = false;
  for (const auto& F : FValues) Any = Any || F->Count() > 0;
  if (!Any || AValue.empty()) return std::u16string(AValue);
  std::u16string Value;
  if (Find(FValues, platform::UpperCaseUnicode(AValue), Value)) return PickForm(Value, 0);
  const TPlural rule = PluralRule(FLanguage);
  std::u16string Out;
  Out.reserve(AValue.size());
  size_t i = 0;
  while (i < AValue.size()) {
    if (SeparatesWords(AValue[i])) {
      Out += AValue[i++];
      continue;
    }
    size_t End = i;
    while (End < AValue.size() && !SeparatesWords(AValue[End])) ++End;
    std::u16string_view Word = AValue.substr(i, End - i);
    if (Find(FValues, platform::UpperCaseUnicode(Word), Value)) Out += PickForm(Value, PluralForm(rule, AValue, i));
    else Out += Word;
    i = End;
  }
  return Out;
}

}  // namespace corvina::scripthost
