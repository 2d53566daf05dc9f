// The module's export table: plain, undecorated C names; the standard (callee-cleans) calling
// convention on 32-bit Windows, the C convention elsewhere. Wide texts are UTF-16 on every OS.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define DCPCALL __stdcall
#define CORVINA_API extern "C"
typedef wchar_t WCHAR_T;
#else
#define DCPCALL
#define CORVINA_API extern "C" __attribute__((visibility("default")))
typedef uint16_t WCHAR_T;
#endif

struct ContentDefaultParamStruct;

CORVINA_API void DCPCALL ContentSetDefaultParams(ContentDefaultParamStruct* dps);
CORVINA_API int32_t DCPCALL ContentGetSupportedField(int32_t FieldIndex, char* FieldName, char* Units,
                                                     int32_t maxlen);
CORVINA_API int32_t DCPCALL ContentGetValueW(WCHAR_T* FileName, int32_t FieldIndex, int32_t UnitIndex,
                                             void* FieldValue, int32_t maxlen, int32_t flags);
CORVINA_API int32_t DCPCALL ContentGetValue(char* FileName, int32_t FieldIndex, int32_t UnitIndex,
                                            void* FieldValue, int32_t maxlen, int32_t flags);

// Command-line-runner form (window, instance, 8-bit command line, show state): writes
// MediaInfo's parameter list to the file named by the command line.
CORVINA_API int32_t DCPCALL SaveLibraryOptionsList(void* hwnd, void* instance, char* cmdLine, int32_t show);
