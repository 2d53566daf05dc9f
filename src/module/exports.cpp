// The export table. Each export is a thin shell that catches everything: no exception, whatever
// its origin, may unwind into the host.
#include "module/exports.h"

#include "hostapi/contplug.h"
#include "content/option_list.h"
#include "platform/platform.h"
#include "content/host_hints.h"
#include "content/plugin.h"
#include "lister/detect_string.h"

// The host's structure is not read; the call serves only as the moment to run InitializePlugin.
// With no return value, a failure stays unknown to the host.
CORVINA_API void DCPCALL ContentSetDefaultParams(corvina::hostapi::ContentDefaultParamStruct*) {
  try {
    corvina::content::InitializePlugin();
  } catch (...) {
  }
}

CORVINA_API int32_t DCPCALL ContentGetSupportedField(int32_t FieldIndex, char* FieldName, char* Units,
                                                     int32_t maxlen) {
  try {
    return corvina::content::GetSupportedField(FieldIndex, FieldName, Units, maxlen);
  } catch (...) {
    // A failure reads as the end of the field list, so a host counting FieldIndex upwards stops
    // asking here.
    return corvina::hostapi::ft_nomorefields;
  }
}

CORVINA_API int32_t DCPCALL ContentGetValueW(WCHAR_T* FileName, int32_t FieldIndex, int32_t UnitIndex,
                                             void* FieldValue, int32_t maxlen, int32_t flags) {
  try {
    // The cast copies and converts nothing; it relies on WCHAR_T being a 16-bit unit on every
    // platform.
    return corvina::content::GetValueW(reinterpret_cast<const char16_t*>(FileName), FieldIndex, UnitIndex,
                                       FieldValue, maxlen, flags);
  } catch (...) {
    // 0 is no value type (ft_numeric_32, the first, is 1), so a failed call does not claim that
    // FieldValue was filled.
    return 0;
  }
}

CORVINA_API int32_t DCPCALL ContentGetValue(char* FileName, int32_t FieldIndex, int32_t UnitIndex,
                                            void* FieldValue, int32_t maxlen, int32_t flags) {
  try {
    // The 8-bit name is passed on as it came; no conversion happens at this level, unlike in
    // SaveLibraryOptionsList.
    return corvina::content::GetValueA(FileName, FieldIndex, UnitIndex, FieldValue, maxlen, flags);
  } catch (...) {
    return 0;
  }
}

CORVINA_API int32_t DCPCALL ContentGetDetectString(char* DetectString, int32_t maxlen) {
  try {
    corvina::content::CopyDetectString(DetectString, maxlen);
  } catch (...) {
    // The host then has no detect string and asks about every file.
    if (DetectString != nullptr && maxlen > 0) DetectString[0] = 0;
  }
  return 0;
}

CORVINA_API int32_t DCPCALL ContentGetDefaultSortOrder(int32_t FieldIndex) {
  try {
    return corvina::content::DefaultSortOrder(FieldIndex);
  } catch (...) {
    return 1;
  }
}

CORVINA_API int32_t DCPCALL SaveLibraryOptionsList(void*, void*, char* cmdLine, int32_t) {
  try {
    // The conversion stands inside the try because it builds a string and may throw. A null
    // command line writes nothing.
    if (cmdLine != nullptr) corvina::content::SaveLibraryOptionsList(corvina::platform::AnsiToUtf16(cmdLine));
  } catch (...) {
  }
  // The result is 0 whether or not a list was written, so the caller cannot tell from it.
  return 0;
}

// lister_exports_gtk2.cpp defines this same C name, so the two files cannot be linked into one
// module.
CORVINA_API void DCPCALL ListGetDetectString(char* DetectString, int32_t maxlen) {
  try {
    corvina::lister::CopyDetectString(DetectString, maxlen);
  } catch (...) {
  }
}
