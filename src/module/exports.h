// The module's export table: plain, undecorated C names in the hosts' calling convention
// (hostapi/plugcall.h).
#pragma once

#include <cstdint>

#include "hostapi/contplug.h"
#include "hostapi/plugcall.h"


CORVINA_API void DCPCALL ContentSetDefaultParams(corvina::hostapi::ContentDefaultParamStruct* dps);
CORVINA_API int32_t DCPCALL ContentGetSupportedField(int32_t FieldIndex, char* FieldName, char* Units,
                                                     int32_t maxlen);
CORVINA_API int32_t DCPCALL ContentGetValueW(WCHAR_T* FileName, int32_t FieldIndex, int32_t UnitIndex,
                                             void* FieldValue, int32_t maxlen, int32_t flags);
CORVINA_API int32_t DCPCALL ContentGetValue(char* FileName, int32_t FieldIndex, int32_t UnitIndex,
                                            void* FieldValue, int32_t maxlen, int32_t flags);
// The content plugin's detect string (8-bit, EXT="AVI" | ... from Formats), zero-terminated; the
// empty string when it does not fit into maxlen bytes. Returns 0.
CORVINA_API int32_t DCPCALL ContentGetDetectString(char* DetectString, int32_t maxlen);
// 1 when the column sorts a..z first, -1 when largest or newest first.
CORVINA_API int32_t DCPCALL ContentGetDefaultSortOrder(int32_t FieldIndex);

// Command-line-runner form (window, instance, 8-bit command line, show state): writes
// MediaInfo's parameter list to the file named by the command line.
CORVINA_API int32_t DCPCALL SaveLibraryOptionsList(void* hwnd, void* instance, char* cmdLine, int32_t show);

// The lister's detect string (8-bit), zero-terminated and cut to maxlen bytes.
CORVINA_API void DCPCALL ListGetDetectString(char* DetectString, int32_t maxlen);
