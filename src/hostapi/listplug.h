// The hosts' lister-plugin interface: commands, their parameters, search flags, result codes and
// the default-parameter structure, as published for Total Commander (interface 2.x, followed by
// Double Commander's wlxplugin).
#pragma once

#include <cstdint>

#include "hostapi/plugcall.h"

namespace corvina::hostapi {

// ListSendCommand's commands.
inline constexpr int32_t lc_copy = 1;
inline constexpr int32_t lc_newparams = 2;
inline constexpr int32_t lc_selectall = 3;
inline constexpr int32_t lc_setpercent = 4;

// Show flags of ListLoad and the parameter of lc_newparams.
inline constexpr int32_t lcp_wraptext = 1;
inline constexpr int32_t lcp_fittowindow = 2;
inline constexpr int32_t lcp_ansi = 4;
inline constexpr int32_t lcp_ascii = 8;
inline constexpr int32_t lcp_variable = 12;
inline constexpr int32_t lcp_forceshow = 16;
inline constexpr int32_t lcp_fitlargeronly = 32;
inline constexpr int32_t lcp_center = 64;

// ListSearchText's flags.
inline constexpr int32_t lcs_findfirst = 1;
inline constexpr int32_t lcs_matchcase = 2;
inline constexpr int32_t lcs_wholewords = 4;
inline constexpr int32_t lcs_backwards = 8;

// Menu identifiers the host's lister window understands (sent with WM_COMMAND to the parent).
inline constexpr int32_t itm_percent = 0xFFFE;
inline constexpr int32_t itm_fontstyle = 0xFFFD;
inline constexpr int32_t itm_wrap = 0xFFFC;
inline constexpr int32_t itm_fit = 0xFFFB;
inline constexpr int32_t itm_next = 0xFFFA;
inline constexpr int32_t itm_center = 0xFFF9;

inline constexpr int32_t LISTPLUGIN_OK = 0;
inline constexpr int32_t LISTPLUGIN_ERROR = 1;

struct ListDefaultParamStruct {
  int32_t size;
  uint32_t PluginInterfaceVersionLow;
  uint32_t PluginInterfaceVersionHi;
  char DefaultIniName[kMaxPath];
};

}  // namespace corvina::hostapi
