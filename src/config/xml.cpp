// XML access for the configuration file: loading, case-insensitive lookup, value readers.
#include "config/xml.h"

#include "config/numbers.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::config {

namespace {
// Entities and character references are resolved; whitespace-only text is kept so a formula of
// blanks stays as written; comments are kept because a formula that starts with one is empty.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments;
}

// When the file can't be read, the document loaded before stays in place; LoadText, in contrast,
// discards it before parsing.
bool XmlDocument::LoadFile(const std::u16string& path) {
  auto bytes = platform::ReadFileBytes(path);
  if (!bytes) return false;
  return LoadText(*bytes);
}

bool XmlDocument::LoadText(const std::string& data) {
  doc_.reset();
  // load_buffer parses its own copy, so data need not outlive the call. After a failed parse doc_
  // can still hold the part read so far, so the result must be checked before Root is used.
  pugi::xml_parse_result r = doc_.load_buffer(data.data(), data.size(), kParseOptions, pugi::encoding_auto);
  return static_cast<bool>(r);
}

XmlNode XmlDocument::Root() const { return doc_.document_element(); }

bool NameIs(XmlNode element, const char* name) {
  return element.type() == pugi::node_element && text::EqualsIgnoreAsciiCase(element.name(), name);
}

XmlNode ChildElement(XmlNode element, const char* name) {
  if (!element) return {};
  // Among duplicates the first match wins. Comments are kept as nodes, and NameIs passes over
  // them.
  for (XmlNode c = element.first_child(); c; c = c.next_sibling())
    if (NameIs(c, name)) return c;
  return {};
}

std::optional<std::string> Attribute(XmlNode element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  // Only a missing attribute gives nullopt; one written as a="" gives an empty string.
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::string ElementText(XmlNode element) {
  std::string out;
  // Text inside child elements is left out, and a comment only splits the text: ab<!--x-->cd gives
  // "abcd".
  for (XmlNode c = element.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

std::string FormulaText(XmlNode element) {
  XmlNode first = element.first_child();
  if (!first) return {};
  // Whatever follows a leading CDATA section is ignored: <![CDATA[a]]>b gives "a", but
  // b<![CDATA[a]]> gives "ba". Blanks before the section don't count, as the parser keeps them
  // only when they are the sole content.
  if (first.type() == pugi::node_cdata) return first.value();
  if (first.type() == pugi::node_pcdata) return ElementText(element);
  return {};
}

std::string ReadChildText(XmlNode element, const char* name, const std::string& def) {
  XmlNode c = ChildElement(element, name);
  // An element that is present but empty gives "", not def.
  if (!c) return def;
  return ElementText(c);
}

int32_t ReadChildInteger(XmlNode element, const char* name, int32_t def) {
  XmlNode c = ChildElement(element, name);
  if (!c) return def;
  auto v = ParseWholeNumber32(std::string_view(ElementText(c)));
  return v ? *v : def;
}

bool ReadChildBool(XmlNode element, const char* name, bool def) {
  XmlNode c = ChildElement(element, name);
  if (!c) return def;
  std::string t = ElementText(c);
  if (t.empty()) return def;
  // The first character alone decides, so "Yes" is true, while "1" or " true" with its leading
  // blank gives def.
  switch (t[0]) {
    case 'T': case 't': case 'Y': case 'y': return true;
    case 'F': case 'f': case 'N': case 'n': return false;
    default: return def;
  }
}

std::string ReadAttrText(XmlNode element, const char* name, const std::string& def) {
  auto a = Attribute(element, name);
  return a ? *a : def;
}

int32_t ReadAttrInteger(XmlNode element, const char* name, int32_t def) {
  auto a = Attribute(element, name);
  if (!a) return def;
  auto v = ParseWholeNumber32(std::string_view(*a));
  // Here def stands only for a missing attribute: unparsable text gives 0, where ReadChildInteger
  // would return def.
  return v ? *v : 0;
}

}  // namespace corvina::config
