// Detect string and default sort order.
#include "content/host_hints.h"

#include <cstring>

#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "content/plugin.h"
#include "hostapi/contplug.h"

namespace corvina::content {

namespace {

// True for the characters the host's quoted operand can hold as they are (its EXT is 8-bit and
// upper-cased by the host's own rules, so only ASCII compares the same on both sides).
bool Writable(char16_t c) { return c >= u' ' && c < 0x7F && c != u'"'; }

// Formats of the configuration file: those already read when the plugin or the lister started,
// otherwise read now (the host may ask for the detect string before ContentSetDefaultParams).
// A configuration that cannot be read gives the default Formats.
std::u16string ConfiguredFormats() {
  if (config::OptionsRead()) return config::Options().Formats;
  config::XmlDocument doc;
  if (doc.LoadFile(config::Paths().ConfigFileName)) {
    config::ReadOptions(config::ChildElement(doc.Root(), "options"));
    return config::Options().Formats;
  }
  return config::FormatsMatchForm(config::kDefaultFormats);
}

}  // namespace

std::string DetectStringFor(const std::u16string& formatsMatchForm) {
  std::string out;
  size_t pos = 0;
  while (pos < formatsMatchForm.size()) {
    size_t end = formatsMatchForm.find(u'|', pos);
    if (end == std::u16string::npos) end = formatsMatchForm.size();
    std::u16string item = formatsMatchForm.substr(pos, end - pos);
    pos = end + 1;
    if (!item.empty() && item[0] == u'.') item.erase(0, 1);
    if (item.empty()) continue;  // ",," or a trailing comma matches no extension
    std::string ext;
    for (char16_t c : item) {
      if (!Writable(c)) return {};
      ext += static_cast<char>(c);
    }
    if (!out.empty()) out += " | ";
    out += "EXT=\"" + ext + "\"";
  }
  return out;
}

void CopyDetectString(char* ADetectString, int32_t AMaxLen) {
  if (ADetectString == nullptr || AMaxLen < 1) return;
  const std::string s = DetectStringFor(ConfiguredFormats());
  if (s.size() + 1 > static_cast<size_t>(AMaxLen)) {
    ADetectString[0] = 0;
    return;
  }
  std::memcpy(ADetectString, s.c_str(), s.size() + 1);
}

int32_t DefaultSortOrder(int32_t FieldIndex) {
  switch (FieldTypeOf(FieldIndex)) {
    case hostapi::ft_numeric_32:
    case hostapi::ft_numeric_64:
    case hostapi::ft_datetime:
      return -1;
    default:
      return 1;
  }
}

}  // namespace corvina::content
