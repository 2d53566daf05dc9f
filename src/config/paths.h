// The module's own paths and the path helpers of the options.
#pragma once

#include <string>

namespace corvina::config {

struct ModulePaths {
  std::u16string ModuleFileName;      // full path of the module file
  std::u16string PluginPath;          // its folder, ending with the path delimiter
  std::u16string ConfigFileName;      // module path without extension + ".xml"
  std::u16string ModuleLangFileName;  // module path without extension + ".lng"
  std::u16string SampleConfigFileName;  // module path without extension + ".Sample.xml"
};

// Computes the paths of a module file (no file system access).
ModulePaths ComputeModulePaths(const std::u16string& moduleFileName);

// The module-wide paths, set once when the module is loaded.
const ModulePaths& Paths();
void SetPaths(ModulePaths paths);

// The file name without its extension: the extension starts at the last '.' of the name part.
std::u16string StripExtension(const std::u16string& fileName);
// The extension with its leading dot, or empty when the name part has no dot.
std::u16string ExtensionOf(const std::u16string& fileName);

// %NAME% references replaced by the environment variables' values; unknown or empty ones stay.
std::u16string ExpandEnvVars(const std::u16string& s);
// ExpandEnvVars, then placed under the plugin folder unless rooted (drive or network path on
// Windows, '/' on Linux).
std::u16string ExpandOptionPath(const std::u16string& s);
// Looks for the file at path, under folder, then with variables expanded; rewrites path when
// found elsewhere.
bool LocateFile(const std::u16string& folder, std::u16string& path);

}  // namespace corvina::config
