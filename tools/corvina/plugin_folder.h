// The module a command loads, and with --config a temporary plugin folder laid out around it:
// a copy of the module, the configuration as its .xml, the files beside the configuration, and
// the libraries beside the module (MediaInfo.dll, sqlite3.dll), as they sit in a user's folder.
//
// Without --module and --config the module is the one beside the tool, unless the tool sits in a
// folder of the system's packages (the Debian package's /usr/lib/corvina): the plugin writes its
// Corvina.xml, cache and log beside its module, and that folder is nobody's to write in. The
// user's own plugin folder (the one corvina-doublecmd register fills) then serves; without one,
// the configuration of the system's folder runs in a temporary folder, and the user is told so.
#pragma once

#include <string>

namespace corvina::tool {

// A folder inside a usr hierarchy (/usr/lib/corvina, /usr/local/lib/corvina, or the same inside
// a package root unpacked elsewhere) or under /opt: installed files, never the plugin's own
// folder. Never on Windows, where the plugin folder is wherever the user put the module.
bool IsSystemPackageFolder(const std::u16string& AFolder);
// Where corvina-doublecmd register puts the plugin by default: $XDG_DATA_HOME/corvina, or
// ~/.local/share/corvina (ending with the delimiter); empty on Windows or without a home.
std::u16string UserPluginFolder();

// What a command naming neither --module nor --config runs.
struct TDefaultPlugin {
  std::u16string Module;  // the module file
  std::u16string Config;  // empty: the module's own configuration beside it; else run like --config
  std::string Note;       // what the user is told on standard error; empty when nothing
};
// AToolFolder: the tool's own folder (ending with the delimiter). AModuleName: Corvina.wdx ...
TDefaultPlugin FindDefaultPlugin(const std::u16string& AToolFolder, const std::u16string& AModuleName);

class TPluginFolder {
 public:
  TPluginFolder() = default;
  ~TPluginFolder();
  TPluginFolder(const TPluginFolder&) = delete;
  TPluginFolder& operator=(const TPluginFolder&) = delete;

  // AModule: the module's path, empty for ADefaultName as FindDefaultPlugin finds it. AConfig:
  // empty to use the module where it is. AKeep: leave the folder behind (its path goes to
  // standard error).
  bool Prepare(std::u16string AModule, std::u16string AConfig, bool AKeep, const char16_t* ADefaultName,
               std::string& error);
  const std::u16string& ModulePath() const { return FModulePath; }
  // The configuration the module reads, as the user knows it (the --config file, not its copy).
  const std::u16string& ConfigShown() const { return FConfigShown; }
  // Whether the module's configuration file loads as XML: what the module's start-up checks
  // before it shows "Error in configuration file! ...".
  bool ConfigurationLoads() const;

 private:
  std::u16string FTemp;
  std::u16string FModulePath;
  std::u16string FConfigShown;
  bool FKeep = false;
};

}  // namespace corvina::tool
