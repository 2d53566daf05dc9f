// Loads a built Corvina module by path and calls its exports exactly as a file manager does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvina::tool {

struct FieldInfo {
  int32_t index = 0;
  std::string name;                // as the module wrote it (UTF-8 bytes)
  std::vector<std::string> units;  // empty for a field without units
  int32_t type = 0;
};

struct ValueResult {
  int32_t result = 0;
  // Decoded according to result: text for ft_stringw/ft_string, number for numeric results,
  // ISO 8601 text for ft_datetime; empty otherwise.
  std::string text;
  int64_t number = 0;
  bool operator==(const ValueResult&) const = default;
};

class ModuleHost {
 public:
  ~ModuleHost();
  // Loads the module and resolves its exports; message on failure.
  bool Load(const std::u16string& modulePath, std::string& error);
  void Unload();
  // The host's start-up call.
  void SetDefaultParams();
  std::vector<FieldInfo> Fields(int32_t maxlen = 260);
  // First with CONTENT_DELAYIFSLOW, then (when delayed) without, as the host does.
  ValueResult Value(const std::u16string& file, int32_t field, int32_t unit, int32_t maxlen);
  bool HasAnsiEntry() const { return getValueA_ != nullptr; }

 private:
  platform::LibraryHandle lib_ = nullptr;
  void* setDefaultParams_ = nullptr;
  void* getSupportedField_ = nullptr;
  void* getValueW_ = nullptr;
  void* getValueA_ = nullptr;
};

const char* FieldTypeName(int32_t type);
const char* ResultName(int32_t result);
// FILETIME (100 ns since 1601-01-01) as ISO 8601 local-less text.
std::string FileTimeToIso(uint64_t fileTime);

}  // namespace corvina::tool
