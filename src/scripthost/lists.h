// Replacement lists: named tables from a key text to a replacement text, defined inline in the
// configuration or as a section of an ini file, and read by scripts through GetListValue.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/xml.h"
#include "scripthost/errors.h"

namespace corvina::scripthost {

// A named dictionary with exact, case-sensitive keys; one replacement list or one language file.
class TNameDictPair {
 public:
  explicit TNameDictPair(std::u16string AName) : Name(std::move(AName)) {}

  // Throws EListError when AKey is already present.
  void Add(const std::u16string& AKey, const std::u16string& AValue);
  // Adds the pair or replaces the value of an existing key.
  void AddOrSetValue(const std::u16string& AKey, const std::u16string& AValue);
  bool TryGetValue(const std::u16string& AKey, std::u16string& AValue) const;
  bool ContainsKey(const std::u16string& AKey) const { return FItems.count(AKey) != 0; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

  std::u16string Name;

 private:
  std::unordered_map<std::u16string, std::u16string> FItems;
};

// The replacement lists in the order they were created. Several lists may share one name; a
// lookup consults all of them in order.
class TReplaceHost {
 public:
  // Creates an empty list named AName and appends it; never looks for an existing one.
  TNameDictPair& NewList(const std::u16string& AName);
  // The replacement of APattern (exact key) in the first list named AName (ignoring the case of
  // A to Z) that has it; ADefault when none has.
  std::u16string Get(std::u16string_view AName, const std::u16string& APattern,
                     const std::u16string& ADefault) const;
  bool ListExists(std::u16string_view AName) const;

  int32_t Count() const { return static_cast<int32_t>(FLists.size()); }
  const TNameDictPair& operator[](int32_t I) const { return *FLists[static_cast<size_t>(I)]; }

 private:
  // Held through pointers so that a list returned by NewList stays valid while more are added.
  std::vector<std::unique_ptr<TNameDictPair>> FLists;
};

// Reads the `lists` node (possibly empty) into AHost; ini files named by a relative path are also
// looked for under the plugin folder (config::Paths().PluginPath).
// Throws EListError for a key repeated within one list and EFOpenError for an ini file that
// exists but cannot be read; the lists and entries read before stay in AHost.
void ReadLists(config::XmlNode ANode, TReplaceHost& AHost);

// The lines of an ini list's file: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE,
// otherwise the system ANSI code page; lines end at CR, LF or CR LF.
std::vector<std::u16string> DecodeIniLines(std::string_view ABytes);
// Adds the entries of section ASection (matched exactly, every occurrence) to AList.
void ReadIniSection(const std::vector<std::u16string>& ALines, const std::u16string& ASection,
                    TNameDictPair& AList);

}  // namespace corvina::scripthost
