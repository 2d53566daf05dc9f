// Language support: the host's user-interface language, language files and lookups of
// translated texts by identifier.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripthost/lists.h"

namespace corvina::scripthost {

// One dictionary per language file, in the order of adding; a translation in an earlier file
// wins. Identifiers are stored and looked up in upper case. No operation throws.
class TLangHost {
 public:
  // FLanguage from the LanguageIni key of the host's ini file (COMMANDER_INI); ENG without one.
  // When COMMANDER_INI names Double Commander's XML configuration, from its language file name
  // (Language/POFileName, or the system locale when that is empty) instead.
  void DetectLanguage();
  // Adds an empty dictionary named AFileName when that file exists now.
  void AddLanguageFile(const std::u16string& AFileName);
  // Fills every dictionary from its file, for the language FLanguage.
  void LoadLanguage();

  // The translation, or Ident in upper case.
  std::u16string Get(std::u16string_view Ident) const;
  // The translation, or Default unchanged.
  std::u16string GetDef(std::u16string_view Ident, const std::u16string& Default) const;
  // The translation of a MediaInfo parameter name: the part before the first '/' is looked up.
  std::u16string GetField(std::u16string_view Ident, const std::u16string& Default) const;

  int32_t Count() const { return static_cast<int32_t>(FFiles.size()); }
  const TNameDictPair& operator[](int32_t I) const { return *FFiles[static_cast<size_t>(I)]; }

  // The language code, normally three letters such as ENG; may be set before LoadLanguage.
  std::u16string FLanguage = u"ENG";

 private:
  bool Find(const std::u16string& UpperIdent, std::u16string& Value) const;
  std::vector<std::unique_ptr<TNameDictPair>> FFiles;
};

// The language code of a LanguageIni value: cut at the first '.', keep what follows the last
// '_', at most three characters (WCMD_DEU.LNG gives DEU).
std::u16string LanguageFromIniValue(std::u16string AValue);
// The code of a Double Commander language file name (doublecmd.de.po gives DEU, a path may come
// before it); ENG for the English template doublecmd.po and for a language without a code.
std::u16string LanguageFromDoubleCommander(const std::u16string& APoFileName);
// The text of a language file: FF FE is UTF-16 LE up to the first NUL, FE FF likewise
// big-endian, anything else the system ANSI code page; two bytes or less are empty.
std::u16string DecodeLanguageFile(std::string_view ABytes);
// Adds the entries of section ALanguage (the first occurrence) of a language file's text.
void ReadLanguageSection(const std::u16string& AText, const std::u16string& ALanguage,
                         TNameDictPair& ATarget);

}  // namespace corvina::scripthost
