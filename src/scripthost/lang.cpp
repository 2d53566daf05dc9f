// Language support: detecting the host's language, reading language files, lookups.
#include "scripthost/lang.h"

#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::scripthost {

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
  // Double Commander points COMMANDER_INI at its XML configuration; such a file has no
  // [Configuration] section, so the default answers, as for a missing file.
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
