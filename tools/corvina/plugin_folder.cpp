// The plugin folder of the module commands: the default one, and the temporary one of --config.
#include "plugin_folder.h"

#include <cstdio>
#include <string_view>

#include "config/paths.h"
#include "config/xml.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::tool {

namespace {

constexpr const char16_t* kContentModule = u"Corvina.wdx";
constexpr const char16_t* kConfigName = u"Corvina.xml";
constexpr const char16_t* kSampleName = u"Corvina.Sample.xml";
constexpr const char16_t* kTempPrefix = u"corvina-";
constexpr const char16_t* kKeptTempPrefix = u"corvina-kept-";

#ifdef _WIN32
// Windows cannot delete a library file while it is loaded, and the module, when it is unloaded,
// leaves loaded the MediaInfo and SQLite libraries it took from its folder (the binding never
// unloads them: a host may load the module again, and their teardown at process end is unsafe).
// By the time the folder goes, the module is unloaded with every MediaInfo instance and database
// connection it made, so the tool, the last user of these copies, lets them go.
void ReleaseLibrariesIn(const std::u16string& folder) {
  for (const auto& name : platform::ListFiles(folder)) {
    const std::u16string path = folder + platform::kPathDelimiter + name;
    // Each load of the library counts once; a bound keeps a library that will not go from
    // holding the tool.
    for (int i = 0; i < 64; ++i) {
      platform::LibraryHandle h = platform::FindLoadedLibrary(path);
      if (h == nullptr) break;
      platform::FreeLibraryHandle(h);
    }
  }
}
#endif

}  // namespace

bool IsSystemPackageFolder(const std::u16string& folder) {
#ifdef _WIN32
  (void)folder;
  return false;
#else
  const std::u16string path = platform::WithTrailingDelimiter(folder);
  if (path.rfind(u"/opt/", 0) == 0) return true;
  // usr/ or usr/local/, then a folder of installed files: bin, lib, lib64, libexec, share ...
  // (not usr/src, where sources are built).
  for (size_t at = path.find(u"/usr/"); at != std::u16string::npos; at = path.find(u"/usr/", at + 1)) {
    std::u16string_view rest = std::u16string_view(path).substr(at + 5);
    if (rest.rfind(u"local/", 0) == 0) rest.remove_prefix(6);
    for (std::u16string_view installed : {u"bin/", u"sbin/", u"lib", u"share/", u"games/"})
      if (rest.rfind(installed, 0) == 0) return true;
  }
  return false;
#endif
}

std::u16string UserPluginFolder() {
#ifdef _WIN32
  return {};
#else
  // As the XDG base directories say: a relative $XDG_DATA_HOME is to be ignored.
  auto data = platform::GetEnvVar(u"XDG_DATA_HOME");
  if (data && platform::IsRootedPath(*data)) return platform::WithTrailingDelimiter(*data) + u"corvina/";
  auto home = platform::GetEnvVar(u"HOME");
  if (!home || !platform::IsRootedPath(*home)) return {};
  return platform::WithTrailingDelimiter(*home) + u".local/share/corvina/";
#endif
}

TDefaultPlugin FindDefaultPlugin(const std::u16string& toolFolder, const std::u16string& moduleName) {
  const std::u16string tool = platform::WithTrailingDelimiter(toolFolder);
  if (!IsSystemPackageFolder(tool)) return {tool + moduleName, {}, {}};
  const std::u16string user = UserPluginFolder();
  // A folder register filled holds the content module; the plugin runs there as the file
  // manager runs it, with its Corvina.xml (made from its sample when missing), cache and log.
  if (!user.empty() && platform::FileExists(user + kContentModule)) {
    if (platform::FileExists(user + moduleName)) return {user + moduleName, {}, {}};
    // This role's module is not there (no lister was copied): the system's one runs the user's
    // configuration.
    const std::u16string config = platform::FileExists(user + kConfigName) ? user + kConfigName : user + kSampleName;
    return {tool + moduleName, config, {}};
  }
  const std::u16string config = platform::FileExists(tool + kConfigName) ? tool + kConfigName : tool + kSampleName;
  std::string note = "corvina: no plugin folder of your own";
  if (!user.empty()) note += " in " + text::Utf16ToUtf8(user) + " (corvina-doublecmd register makes it)";
  note += "; using the configuration " + text::Utf16ToUtf8(config);
  return {tool + moduleName, config, note};
}

TPluginFolder::~TPluginFolder() {
  if (FTemp.empty() || FKeep) return;
#ifdef _WIN32
  // A module still loaded (the lister pins itself once it has had a window) may still use the
  // libraries it loaded: then nothing is let go, and the next run's start removes the folder.
  if (platform::FindLoadedLibrary(FModulePath) == nullptr) ReleaseLibrariesIn(FTemp);
#endif
  platform::RemoveTree(FTemp);
}

bool TPluginFolder::Prepare(std::u16string module, std::u16string config, bool keep, const char16_t* defaultName,
                           std::string& error) {
  FKeep = keep;
  if (module.empty() && config.empty()) {
    TDefaultPlugin d = FindDefaultPlugin(platform::FolderOf(platform::ModuleFileName()), defaultName);
    module = d.Module;
    config = d.Config;
    if (!d.Note.empty()) std::fprintf(stderr, "%s\n", d.Note.c_str());
  }
  if (module.empty()) module = platform::FolderOf(platform::ModuleFileName()) + defaultName;
  if (!platform::FileExists(module)) {
    error = "module not found: " + text::Utf16ToUtf8(module);
    return false;
  }
  if (config.empty()) {
    FModulePath = module;
    FConfigShown = config::ComputeModulePaths(module).ConfigFileName;
    return true;
  }
  FConfigShown = config;
  if (!platform::FileExists(config)) {
    error = "configuration not found: " + text::Utf16ToUtf8(config);
    return false;
  }
  // What earlier runs left: a library that stays loaded to the end of its run (the lister pins
  // itself while it has windows) keeps its folder until that process has ended.
  for (const auto& stale : platform::EndedProcessTempDirectories(kTempPrefix)) platform::RemoveTree(stale);
  // A folder to keep is named otherwise, so no later run takes it for one left behind.
  auto temp = platform::CreateTempDirectory(FKeep ? kKeptTempPrefix : kTempPrefix);
  if (!temp) {
    error = "cannot create a temporary plugin folder";
    return false;
  }
  FTemp = *temp;
  std::u16string dir = FTemp + platform::kPathDelimiter;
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
  FModulePath = dir + moduleName;
  platform::DeleteFileAt(FModulePath);
  platform::DeleteFileAt(dir + base + u".xml");
  if (!platform::CopyFileNoOverwrite(module, FModulePath) ||
      !platform::CopyFileNoOverwrite(config, dir + base + u".xml")) {
    error = "cannot lay out the temporary plugin folder " + text::Utf16ToUtf8(FTemp);
    return false;
  }
  if (FKeep) std::fprintf(stderr, "corvina: plugin folder %s\n", text::Utf16ToUtf8(FTemp).c_str());
  return true;
}

bool TPluginFolder::ConfigurationLoads() const {
  config::XmlDocument doc;
  return doc.LoadFile(config::ComputeModulePaths(FModulePath).ConfigFileName);
}

}  // namespace corvina::tool
