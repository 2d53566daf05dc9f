// XML access for the configuration file (pugixml underneath).
// Element names are compared without regard to ASCII case everywhere the configuration is read;
// texts are never trimmed. Strings come back as UTF-8, as pugixml stores them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace corvina::config {

using XmlNode = pugi::xml_node;

// A loaded document. Load fails for a missing or unreadable file and for XML that is not
// well-formed.
class XmlDocument {
 public:
  bool LoadFile(const std::u16string& path);
  bool LoadText(const std::string& utf8);
  // The document's first element (any name); an empty node when there is none.
  XmlNode Root() const;

 private:
  pugi::xml_document doc_;
};

// First child element whose name equals name ignoring ASCII case; an empty node otherwise.
XmlNode ChildElement(XmlNode element, const char* name);
bool NameIs(XmlNode element, const char* name);
// An attribute by exact name; nullopt when absent.
std::optional<std::string> Attribute(XmlNode element, const char* name);

// Text content of an element: its text and CDATA children joined, entities resolved.
std::string ElementText(XmlNode element);
// The formula text of a column, unit or similar element: with no child nodes, the empty text
// with text content, the text; when the first child node is a CDATA section, its text; when a
// comment or an element comes first, the empty text.
std::string FormulaText(XmlNode element);

// Value readers shared by the options, sources, columns and lister readers.
std::string ReadChildText(XmlNode element, const char* name, const std::string& def);
int32_t ReadChildInteger(XmlNode element, const char* name, int32_t def);
bool ReadChildBool(XmlNode element, const char* name, bool def);
std::string ReadAttrText(XmlNode element, const char* name, const std::string& def);
int32_t ReadAttrInteger(XmlNode element, const char* name, int32_t def);

}  // namespace corvina::config
