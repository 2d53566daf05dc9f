// The module a command loads, and with --config a temporary plugin folder laid out around it:
// a copy of the module, the configuration as its .xml, the files beside the configuration, and
// the libraries beside the module (MediaInfo.dll, sqlite3.dll), as they sit in a user's folder.
#pragma once

#include <string>

namespace corvina::tool {

class PluginFolder {
 public:
  PluginFolder() = default;
  ~PluginFolder();
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;

  // AModule: the module's path, empty for ADefaultName beside the tool. AConfig: empty to use the
  // module where it is. AKeep: leave the folder behind (its path goes to standard error).
  bool Prepare(std::u16string AModule, const std::u16string& AConfig, bool AKeep, const char16_t* ADefaultName,
               std::string& error);
  const std::u16string& ModulePath() const { return modulePath_; }

 private:
  std::u16string temp_;
  std::u16string modulePath_;
  bool keep_ = false;
};

}  // namespace corvina::tool
