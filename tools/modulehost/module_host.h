// The host side of the module, shared by the tool, the module tests and the benchmarks: loads a
// built Corvina module by path, resolves its exports and calls them exactly as a file manager
// does. Nothing here knows Corvina's internals; it speaks only the hosts' interfaces (hostapi/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvina::modulehost {

struct TFieldInfo {
  int32_t Index = 0;
  int32_t Type = 0;
  std::string Name;   // as the module wrote it (8-bit bytes)
  std::string Units;  // as the module wrote it: names joined by '|', empty for none
  std::vector<std::string> UnitNames;  // the same, split
};

struct TValueResult {
  int32_t Result = 0;
  // Decoded according to result: text for ft_stringw/ft_string, number for numeric results,
  // ISO 8601 text for ft_datetime; empty otherwise.
  std::string Text;
  int64_t Number = 0;
  bool operator==(const TValueResult&) const = default;
};

class TModuleHost {
 public:
  TModuleHost() = default;
  ~TModuleHost();
  TModuleHost(const TModuleHost&) = delete;
  TModuleHost& operator=(const TModuleHost&) = delete;

  // Loads the module and resolves whichever exports it has; message on failure.
  bool Load(const std::u16string& modulePath, std::string& error);
  // Load, and fail (unloaded again) unless the content plugin's field and value exports are there.
  bool LoadContentPlugin(const std::u16string& modulePath, std::string& error);
  void Unload();
  bool Loaded() const { return FLib != nullptr; }

  bool HasSetDefaultParams() const { return FSetDefaultParams != nullptr; }
  bool HasAnsiEntry() const { return FGetValueA != nullptr; }
  bool HasSaveLibraryOptionsList() const { return FSaveOptionsList != nullptr; }
  bool HasDetectString() const { return FDetectString != nullptr; }
  bool HasContentDetectString() const { return FContentDetectString != nullptr; }
  bool HasDefaultSortOrder() const { return FDefaultSortOrder != nullptr; }

  // The host's start-up call (interface version 2.12, "contplug.ini"); nothing without the export.
  void SetDefaultParams();
  // The exports as they are.
  int32_t GetSupportedField(int32_t index, char* name, char* units, int32_t maxlen);
  int32_t GetValueW(const std::u16string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                    int32_t flags);
  int32_t GetValueA(const std::string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                    int32_t flags);
  // The same with the file name passed as it is, null included, as a careless host may.
  int32_t GetValueW(const char16_t* file, int32_t field, int32_t unit, void* value, int32_t maxlen, int32_t flags);
  int32_t GetValueA(const char* file, int32_t field, int32_t unit, void* value, int32_t maxlen, int32_t flags);
  // The command-line-runner call with an 8-bit command line; false without the export.
  bool SaveLibraryOptionsList(std::string commandLine);
  // ListGetDetectString into a buffer of maxlen bytes prefilled with 0x7F; the buffer's bytes up to
  // the first zero, or all of them when the module wrote none. Empty without the export.
  std::string DetectString(int32_t maxlen);
  // ContentGetDetectString, read the same way.
  std::string ContentDetectString(int32_t maxlen);
  // ContentGetDefaultSortOrder; 0 without the export.
  int32_t DefaultSortOrder(int32_t field);

  // Every field, up to the first ft_nomorefields.
  std::vector<TFieldInfo> Fields(int32_t maxlen = 260);
  // First with CONTENT_DELAYIFSLOW, then (when delayed) without, as the host does.
  TValueResult Value(const std::u16string& file, int32_t field, int32_t unit, int32_t maxlen);

 private:
  platform::LibraryHandle FLib = nullptr;
  void* FSetDefaultParams = nullptr;
  void* FGetSupportedField = nullptr;
  void* FGetValueW = nullptr;
  void* FGetValueA = nullptr;
  void* FSaveOptionsList = nullptr;
  void* FDetectString = nullptr;
  void* FContentDetectString = nullptr;
  void* FDefaultSortOrder = nullptr;
};

const char* FieldTypeName(int32_t type);
const char* ResultName(int32_t result);
// FILETIME (100 ns since 1601-01-01) as ISO 8601 local-less text.
std::string FileTimeToIso(uint64_t fileTime);

}  // namespace corvina::modulehost
