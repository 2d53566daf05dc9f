// The hosts' content-plugin interface: result codes, field types and flags, and the structures,
// as published for Total Commander (and followed by Double Commander).
#pragma once

#include <cstdint>

#include "hostapi/plugcall.h"

namespace corvina::hostapi {

inline constexpr int32_t ft_nomorefields = 0;
inline constexpr int32_t ft_numeric_32 = 1;
inline constexpr int32_t ft_numeric_64 = 2;
inline constexpr int32_t ft_numeric_floating = 3;
inline constexpr int32_t ft_date = 4;
inline constexpr int32_t ft_time = 5;
inline constexpr int32_t ft_boolean = 6;
inline constexpr int32_t ft_multiplechoice = 7;
inline constexpr int32_t ft_string = 8;
inline constexpr int32_t ft_fulltext = 9;
inline constexpr int32_t ft_datetime = 10;
inline constexpr int32_t ft_stringw = 11;

inline constexpr int32_t ft_nosuchfield = -1;
inline constexpr int32_t ft_fileerror = -2;
inline constexpr int32_t ft_fieldempty = -3;
inline constexpr int32_t ft_ondemand = -4;
inline constexpr int32_t ft_notsupported = -5;
inline constexpr int32_t ft_setcancel = -6;
inline constexpr int32_t ft_delayed = 0;

inline constexpr int32_t CONTENT_DELAYIFSLOW = 1;

// The host's FILETIME: 100-nanosecond intervals since 1601-01-01.
struct FileTime {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

struct ContentDefaultParamStruct {
  int32_t size;
  uint32_t PluginInterfaceVersionLow;
  uint32_t PluginInterfaceVersionHi;
  char DefaultIniName[kMaxPath];
};

}  // namespace corvina::hostapi
