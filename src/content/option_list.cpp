// The library option list export.
#include "content/option_list.h"

#include <algorithm>

#include "config/options.h"
#include "media/mediainfo_dll.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::content {

// Turns the MediaInfo library's own semicolon-separated parameter list into a file.
// SaveLibraryOptionsList picks the form from the output name, fetches the text from the library,
// passes it through FormatParameterList, and writes the lines in the ANSI code page with CRLF
// ends. The formatter does no I/O and returns the same number of lines as it split.
std::vector<std::u16string> FormatParameterList(const std::u16string& csv, bool ini) {
  std::vector<std::u16string> lines;
  for (std::u16string_view line : text::SplitLines(csv)) lines.emplace_back(line);
  if (ini) {
    for (auto& line : lines) {
      if (line.empty()) continue;
      // Only the first semicolon separates name from description, so "A;b;c" becomes "A=b;c"; a
      // line without one becomes a section header.
      size_t semi = line.find(u';');
      if (semi != std::u16string::npos) line[semi] = u'=';
      else line = u"[" + line + u"]";
    }
    return lines;
  }
  size_t w = 0;
  for (const auto& line : lines) {
    size_t semi = line.find(u';');
    if (semi != std::u16string::npos) w = std::max(w, semi + 1);
  }
  // Keeps w at least two above any name's length, so the unsigned subtraction below cannot wrap: a
  // longest name of 5 gives w = 7 and two spaces of padding.
  w += 1;
  for (auto& line : lines) {
    size_t semi = line.find(u';');
    if (semi == std::u16string::npos) continue;
    std::u16string name = line.substr(0, semi);
    line = name + std::u16string(w - name.size(), u' ') + u": " + line.substr(semi + 1);
  }
  return lines;
}

bool SaveLibraryOptionsList(const std::u16string& outputFile) {
  // The size test keeps the subtraction from wrapping on names under four characters.
  const bool ini = outputFile.size() >= 4 && text::EqualsIgnoreAsciiCase(outputFile.substr(outputFile.size() - 4), u".ini");
  // The content plugin of this process may already use the library: then it is neither replaced
  // nor unloaded here.
  const bool wasLoaded = media::MediaInfoLibraryHandle() != nullptr;
  if (!media::LoadMediaInfoLibrary(config::kDefaultMediaInfoPath)) return false;
  bool ok = false;
  if (media::MediaInfo_Option != nullptr) {
    std::u16string csv = media::FromMIText(
        media::MediaInfo_Option(nullptr, media::ToMIText(u"Info_Parameters_CSV").c_str(), media::ToMIText(u"").c_str()));
    std::string out;
    for (const auto& line : FormatParameterList(csv, ini)) {
      out += platform::Utf16ToAnsi(line);
      out += "\r\n";
    }
    ok = platform::WriteFileBytes(outputFile, out);
  }
  if (!wasLoaded) media::UnloadMediaInfoLibrary();
  return ok;
}

}  // namespace corvina::content
