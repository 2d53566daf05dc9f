// Replacement lists: the dictionaries, their host and the reader of the `lists` node.
#include "scripthost/lists.h"

#include "config/names.h"
#include "config/paths.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::scripthost {

// The base class takes narrow text, so what() carries the name as UTF-8 while FFileName keeps the
// UTF-16 form for the catcher.
EFOpenError::EFOpenError(const std::u16string& AFileName)
    : std::runtime_error("Cannot open file \"" + text::Utf16ToUtf8(AFileName) + "\""),
      FFileName(AFileName) {}

void TNameDictPair::Add(const std::u16string& AKey, const std::u16string& AValue) {
  // emplace leaves an existing entry untouched and reports false, so the first value survives the
  // throw.
  if (!FItems.emplace(AKey, AValue).second) throw EListError();
}

void TNameDictPair::AddOrSetValue(const std::u16string& AKey, const std::u16string& AValue) {
  FItems[AKey] = AValue;
}

bool TNameDictPair::TryGetValue(const std::u16string& AKey, std::u16string& AValue) const {
  auto It = FItems.find(AKey);
  if (It == FItems.end()) return false;
  // Written only on a hit; after a miss the caller's AValue is unchanged.
  AValue = It->second;
  return true;
}

TNameDictPair& TReplaceHost::NewList(const std::u16string& AName) {
  FLists.push_back(std::make_unique<TNameDictPair>(AName));
  return *FLists.back();
}

std::u16string TReplaceHost::Get(std::u16string_view AName, const std::u16string& APattern,
                                 const std::u16string& ADefault) const {
  std::u16string Value;
  // A matching name alone does not end the search. With codecs holding a=1 and a later CODECS
  // holding a=2 and b=3, a gives 1 and b gives 3.
  for (const auto& L : FLists)
    if (text::EqualsIgnoreAsciiCase(L->Name, AName) && L->TryGetValue(APattern, Value)) return Value;
  return ADefault;
}

bool TReplaceHost::ListExists(std::u16string_view AName) const {
  for (const auto& L : FLists)
    if (text::EqualsIgnoreAsciiCase(L->Name, AName)) return true;
  return false;
}

namespace {

void ReadInlineList(config::XmlNode AList, TNameDictPair& ATarget) {
  for (config::XmlNode C = AList.first_child(); C; C = C.next_sibling()) {
    // Entries are named exactly "line"; anything else inside a list is commentary.
    if (C.type() != pugi::node_element || std::string_view(C.name()) != "line") continue;
    // A line without a name gets the empty key, so a second such line in one list throws from Add.
    std::u16string Key = text::Utf8ToUtf16(config::ReadAttrText(C, "name", ""));
    ATarget.Add(Key, text::Utf8ToUtf16(config::ElementText(C)));
  }
}

void ReadIniList(config::XmlNode AList, const std::u16string& AName, TReplaceHost& AHost) {
  std::u16string FileName = text::Utf8ToUtf16(config::ReadAttrText(AList, "file", ""));
  // Leaving before NewList means that a file not found creates no list, so this node does not make
  // ListExists true.
  if (!config::LocateFile(config::Paths().PluginPath, FileName)) return;
  std::u16string Section = text::Utf8ToUtf16(config::ReadAttrText(AList, "section", ""));
  // The list is created before the read; when that fails, it stays behind in AHost, empty.
  TNameDictPair& Target = AHost.NewList(AName);
  auto Bytes = platform::ReadFileBytes(FileName);
  if (!Bytes) throw EFOpenError(FileName);
  ReadIniSection(DecodeIniLines(*Bytes), Section, Target);
}

}  // namespace

std::vector<std::u16string> DecodeIniLines(std::string_view ABytes) {
  const text::ByteOrderMark Mark = text::SniffByteOrderMark(ABytes);
  // The mark must go, or it would stick to the first line and hide a section header there.
  const std::string_view Body = ABytes.substr(text::ByteOrderMarkLength(Mark));
  std::u16string Text;
  switch (Mark) {
    case text::ByteOrderMark::Utf8: Text = text::Utf8ToUtf16(Body); break;
    case text::ByteOrderMark::Utf16LE: Text = text::Utf16BytesToUtf16(Body, false); break;
    case text::ByteOrderMark::Utf16BE: Text = text::Utf16BytesToUtf16(Body, true); break;
    case text::ByteOrderMark::None: Text = platform::AnsiToUtf16(Body); break;
  }
  std::vector<std::u16string> Lines;
  // Each view is copied into its own string, because Text ends with this function.
  for (std::u16string_view L : text::SplitLines(Text)) Lines.emplace_back(L);
  return Lines;
}

void ReadIniSection(const std::vector<std::u16string>& ALines, const std::u16string& ASection,
                    TNameDictPair& AList) {
  const std::u16string Header = u"[" + ASection + u"]";
  bool InSection = false;
  for (const std::u16string& L : ALines) {
    if (!L.empty() && L[0] == u'[') {
      // The whole line must equal the header: a trailing blank or different case closes the
      // section. Repeated sections feed the same dictionary, so a key found in two of them throws.
      InSection = L == Header;
      continue;
    }
    if (!InSection) continue;
    // Only the first '=' splits: a=b=c gives key a and value b=c. Nothing is trimmed, so "a = b"
    // has the key "a " with its blank.
    size_t Eq = L.find(u'=');
    if (Eq == std::u16string::npos || Eq == 0) continue;
    AList.Add(L.substr(0, Eq), L.substr(Eq + 1));
  }
}

void ReadLists(config::XmlNode ANode, TReplaceHost& AHost) {
  if (!ANode) return;
  for (config::XmlNode C = ANode.first_child(); C; C = C.next_sibling()) {
    if (!config::NameIs(C, "list")) continue;
    auto Name = config::Attribute(C, "name");
    // A list whose name is absent or invalid, such as a-b, is skipped without a message.
    if (!Name || !config::IsValidConfigName(*Name)) continue;
    std::u16string Name16 = text::Utf8ToUtf16(*Name);
    auto Type = config::Attribute(C, "type");
    // The type is compared exactly; INI or an unknown type is read as an inline list.
    if (Type && *Type == "ini") ReadIniList(C, Name16, AHost);
    else ReadInlineList(C, AHost.NewList(Name16));
  }
}

}  // namespace corvina::scripthost
