// Module paths and option path expansion.
#include "config/paths.h"

#include <mutex>

#include "platform/filenames.h"
#include "platform/platform.h"

namespace corvina::config {

namespace {
ModulePaths& MutablePaths() {
  // Built on first use, so it is ready even for a caller that runs during static initialization.
  static ModulePaths paths;
  return paths;
}

}  // namespace

std::u16string StripExtension(const std::u16string& fileName) {
  size_t dot = fileName.rfind(u'.');
  // A last dot before the start of the name belongs to a folder: "/a.b/file" has no extension and
  // comes back whole.
  if (dot == std::u16string::npos || dot < platform::NameStart(fileName)) return fileName;
  return fileName.substr(0, dot);
}

std::u16string ExtensionOf(const std::u16string& fileName) {
  size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string::npos || dot < platform::NameStart(fileName)) return {};
  return fileName.substr(dot);
}

ModulePaths ComputeModulePaths(const std::u16string& moduleFileName) {
  ModulePaths p;
  p.ModuleFileName = moduleFileName;
  p.PluginPath = platform::WithTrailingDelimiter(platform::FolderOf(moduleFileName));
  // The companion files share the module's folder and base name: "/x/Corvina.wlx" leads to
  // "/x/Corvina.xml", "/x/Corvina.lng" and "/x/Corvina.Sample.xml".
  std::u16string base = StripExtension(moduleFileName);
  p.ConfigFileName = base + u".xml";
  p.ModuleLangFileName = base + u".lng";
  p.SampleConfigFileName = base + u".Sample.xml";
  return p;
}

const ModulePaths& Paths() { return MutablePaths(); }
void SetPaths(ModulePaths paths) { MutablePaths() = std::move(paths); }

// Replaces %NAME% pairs from left to right. Values go straight to result and are not scanned
// again, so a percent sign inside a value can't start another replacement.
std::u16string ExpandEnvVars(const std::u16string& input) {
  std::u16string result;
  std::u16string s = input;
  size_t p = s.find(u'%');
  while (p != std::u16string::npos) {
    result += s.substr(0, p);
    s = s.substr(p + 1);
    size_t q = s.find(u'%');
    if (q == std::u16string::npos) {
      // A percent sign without a partner is ordinary text: "50% off" comes back unchanged.
      result += u'%';
      result += s;
      return result;
    }
    std::u16string name = s.substr(0, q);
    s = s.substr(q + 1);
    auto value = platform::GetEnvVar(name);
    if (value && !value->empty()) {
      result += *value;
    } else {
      // An unset or empty variable leaves its %NAME% in the text, both signs included.
      result += u'%';
      result += name;
      result += u'%';
    }
    p = s.find(u'%');
  }
  result += s;
  return result;
}

std::u16string ExpandOptionPath(const std::u16string& s) {
  // Variables are expanded before the rooted test, since a value may itself supply the root.
  std::u16string r = ExpandEnvVars(s);
  if (platform::IsRootedPath(r)) return r;
  return Paths().PluginPath + r;
}

// Tries the path as given, then within folder, then with variables expanded. The folder is joined
// without a delimiter, so it must end in one. path changes only when a later try succeeds.
bool LocateFile(const std::u16string& folder, std::u16string& path) {
  if (platform::FileExists(path)) return true;
  if (platform::FileExists(folder + path)) {
    path = folder + path;
    return true;
  }
  std::u16string expanded = ExpandEnvVars(path);
  if (platform::FileExists(expanded)) {
    path = expanded;
    return true;
  }
  return false;
}

}  // namespace corvina::config
