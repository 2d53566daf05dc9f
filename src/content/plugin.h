// The content plugin's life cycle and exports: module paths, the initialization sequence behind
// ContentSetDefaultParams, the shutdown at module unload, and the host-facing entry points.
// Everything here is called by src/module, which keeps every exception away from the host.
#pragma once

#include <cstdint>
#include <string>

namespace corvina::content {

// Messages the user sees or reads in the log.
inline constexpr const char16_t* kConfigErrorText = u"Error in configuration file! Please check it's structure.";
inline constexpr const char16_t* kCaption = u"Corvina";
inline constexpr const char16_t* kLogFileName = u"debug.log";

// At module load: paths, and the sample configuration copied into place when the configuration
// file is missing.
void InitModulePaths();
// The same for a module that serves another one's file name: a window layer of the Linux lister,
// loaded by Corvina.wlx from beside it, reads the configuration, language and log of that name.
void InitModulePathsFor(const std::u16string& AModuleFileName);
// Each call of ContentSetDefaultParams.
void InitializePlugin();
// How the module's life ends.
enum class ModuleEnd {
  // The host unloads the module (dlclose, FreeLibrary) and goes on running.
  Unload,
  // The process ends with the module loaded: the libraries' own statics may be gone already.
  // Other threads may still be running (the exit handlers of Linux).
  ProcessExit,
  // As ProcessExit, with every other thread stopped wherever it was (Windows' process end).
  ProcessTerminated,
};
// At module unload and at process end; writes the log's last line either way.
void FinalizePlugin(ModuleEnd how);

int32_t GetSupportedField(int32_t FieldIndex, char* FieldName, char* Units, int32_t maxlen);
// The declared type of a field (ft_numeric_32 ...); ft_nomorefields for an index without field.
int32_t FieldTypeOf(int32_t FieldIndex);
int32_t GetValueW(const char16_t* FileName, int32_t FieldIndex, int32_t UnitIndex, void* FieldValue,
                  int32_t maxlen, int32_t flags);
int32_t GetValueA(const char* FileName, int32_t FieldIndex, int32_t UnitIndex, void* FieldValue,
                  int32_t maxlen, int32_t flags);

}  // namespace corvina::content
