// The temporary plugin folder of the module commands.
#include "plugin_folder.h"

#include <cstdio>

#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::tool {

PluginFolder::~PluginFolder() {
  if (!temp_.empty() && !keep_) platform::RemoveTree(temp_);
}

bool PluginFolder::Prepare(std::u16string module, const std::u16string& config, bool keep, const char16_t* defaultName,
                           std::string& error) {
  keep_ = keep;
  if (module.empty()) module = platform::FolderOf(platform::ModuleFileName()) + defaultName;
  if (!platform::FileExists(module)) {
    error = "module not found: " + text::Utf16ToUtf8(module);
    return false;
  }
  if (config.empty()) {
    modulePath_ = module;
    return true;
  }
  if (!platform::FileExists(config)) {
    error = "configuration not found: " + text::Utf16ToUtf8(config);
    return false;
  }
  auto temp = platform::CreateTempDirectory(u"corvina-");
  if (!temp) {
    error = "cannot create a temporary plugin folder";
    return false;
  }
  temp_ = *temp;
  std::u16string dir = temp_ + platform::kPathDelimiter;
  std::u16string configDir = platform::FolderOf(config);
  std::u16string configName = platform::NameOf(config);
  std::u16string listDir = configDir.empty() ? u"." : configDir;
  for (const auto& name : platform::ListFiles(listDir)) {
    if (name == configName) continue;
    platform::CopyFileNoOverwrite(configDir + name, dir + name);
  }
  // Libraries beside the module (MediaInfo.dll, sqlite3.dll; on Linux the lister's window layers,
  // corvina-gtk2.so and corvina-qt5.so) come along, as they would sit beside it in the user's
  // plugin folder.
  std::u16string moduleDir = platform::FolderOf(module);
  for (const auto& name : platform::ListFiles(moduleDir.empty() ? u"." : moduleDir)) {
    std::u16string upper = text::AsciiUpper(name);
    auto endsWith = [&](std::u16string_view tail) {
      return upper.size() > tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(u".DLL") || (upper.rfind(u"CORVINA-", 0) == 0 && endsWith(u".SO")))
      platform::CopyFileNoOverwrite(moduleDir + name, dir + name);
  }
  std::u16string moduleName = platform::NameOf(module);
  std::u16string base = moduleName.substr(0, moduleName.rfind(u'.'));
  modulePath_ = dir + moduleName;
  platform::DeleteFileAt(modulePath_);
  platform::DeleteFileAt(dir + base + u".xml");
  if (!platform::CopyFileNoOverwrite(module, modulePath_) ||
      !platform::CopyFileNoOverwrite(config, dir + base + u".xml")) {
    error = "cannot lay out the temporary plugin folder " + text::Utf16ToUtf8(temp_);
    return false;
  }
  if (keep_) std::fprintf(stderr, "corvina: plugin folder %s\n", text::Utf16ToUtf8(temp_).c_str());
  return true;
}

}  // namespace corvina::tool
