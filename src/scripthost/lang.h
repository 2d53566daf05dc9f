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
// wins. A text missing from the language's section is looked up in English ([ENG]) next, and is
// shown as the code or the configuration writes it when English has none either: never as an
// upper-cased identifier. Identifiers are stored and looked up in upper case. No operation throws.
//
// The words of the library's values are translated from a section of their own, [<code>.Values]
// (for German [DEU.Values]): a value word or unit is never looked up among the names and texts,
// so "B" of "b/s" can never become a parameter's name.
class TLangHost {
 public:
  // FLanguage from the LanguageIni key of the host's ini file (COMMANDER_INI); ENG without one.
  // When COMMANDER_INI names Double Commander's XML configuration, from its language file name
  // (Language/POFileName, or the system locale when that is empty) instead.
  void DetectLanguage();
  // Adds an empty dictionary named AFileName when that file exists now.
  void AddLanguageFile(const std::u16string& AFileName);
  // Fills every dictionary from its file, for the language FLanguage, with English and the value
  // words beside it.
  void LoadLanguage();

  // The translation, English's, or Ident as written.
  std::u16string Get(std::u16string_view Ident) const;
  // The translation, English's, or Default unchanged.
  std::u16string GetDef(std::u16string_view Ident, const std::u16string& Default) const;
  // Whether the language or English translates Ident.
  bool Has(std::u16string_view Ident) const;
  // The translation of a MediaInfo parameter name: the whole name (Album/Performer is not Album)
  // first; for a display form such as Duration/String3 then the name without it (Duration); in
  // the language, then in English; else Default unchanged.
  std::u16string GetField(std::u16string_view Ident, const std::u16string& Default) const;
  // A value of the library in the language's words: the whole value when [<code>.Values] has it,
  // else each word of it that the section has ("Lossy", "pixels", "kb/s"); numbers, punctuation
  // and unknown words stay as they are. In Russian, Ukrainian, Belarusian, Serbian, Croatian,
  // Polish, Czech, Slovak and Romanian a translation may give a noun's forms "one|few|many"
  // (канал|канала|каналов): the number before the word picks one.
  std::u16string GetValueText(std::u16string_view AValue) const;

  int32_t Count() const { return static_cast<int32_t>(FFiles.size()); }
  const TNameDictPair& operator[](int32_t I) const { return *FFiles[static_cast<size_t>(I)]; }

  // The language code, normally three letters such as ENG; may be set before LoadLanguage.
  std::u16string FLanguage = u"ENG";

 private:
  using TDicts = std::vector<std::unique_ptr<TNameDictPair>>;
  static bool Find(const TDicts& ADicts, const std::u16string& UpperIdent, std::u16string& Value);
  bool FindText(const std::u16string& UpperIdent, std::u16string& Value) const;
  TDicts FFiles;    // the language's section of each file
  TDicts FEnglish;  // [ENG] of each file, when the language is another
  TDicts FValues;   // [<language>.Values] of each file
};

// A MediaInfo parameter name in its display form (Duration/String, Width/String1): the library
// renders such a value for reading, in words the language file may translate.
bool IsDisplayForm(std::u16string_view AParam);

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
