// The MediaInfo binding: the library file loaded at run time and its flat C interface.
// One library per process, shared by every TMediaLibrary and by the parameter-list export. The
// entry points are resolved once, when the library is loaded, and stay null where the file lacks
// them; callers test a reference before calling it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvina::media {

// MediaInfo.dll exports stdcall functions on 32-bit Windows; everywhere else the C convention.
#if defined(_WIN32) && !defined(_WIN64)
#define CORVINA_MEDIAINFO_CALL __stdcall
#else
#define CORVINA_MEDIAINFO_CALL
#endif

// The library's wide character: UTF-16 on Windows, UTF-32 on Linux.
using MIChar = wchar_t;
using MIText = std::basic_string<MIChar>;

// Stream kinds and info kinds travel as the library's C enumerations (int); stream numbers and
// parameter indexes as size_t.
using TMediaInfo_New = void*(CORVINA_MEDIAINFO_CALL*)();
using TMediaInfo_Delete = void(CORVINA_MEDIAINFO_CALL*)(void* Handle);
using TMediaInfo_Open = size_t(CORVINA_MEDIAINFO_CALL*)(void* Handle, const MIChar* FileName);
using TMediaInfo_Close = void(CORVINA_MEDIAINFO_CALL*)(void* Handle);
using TMediaInfo_Inform = const MIChar*(CORVINA_MEDIAINFO_CALL*)(void* Handle, size_t Reserved);
using TMediaInfo_GetI = const MIChar*(CORVINA_MEDIAINFO_CALL*)(void* Handle, int StreamKind, size_t StreamNumber,
                                                                size_t Parameter, int InfoKind);
using TMediaInfo_Get = const MIChar*(CORVINA_MEDIAINFO_CALL*)(void* Handle, int StreamKind, size_t StreamNumber,
                                                               const MIChar* Parameter, int InfoKind,
                                                               int SearchKind);
using TMediaInfo_Option = const MIChar*(CORVINA_MEDIAINFO_CALL*)(void* Handle, const MIChar* Option,
                                                                  const MIChar* Value);
using TMediaInfo_State_Get = size_t(CORVINA_MEDIAINFO_CALL*)(void* Handle);
using TMediaInfo_Count_Get = size_t(CORVINA_MEDIAINFO_CALL*)(void* Handle, int StreamKind, size_t StreamNumber);

// The 8-bit variants: resolved for completeness, never called.
using TMediaInfoA_New = void*(CORVINA_MEDIAINFO_CALL*)();
using TMediaInfoA_Delete = void(CORVINA_MEDIAINFO_CALL*)(void* Handle);
using TMediaInfoA_Open = size_t(CORVINA_MEDIAINFO_CALL*)(void* Handle, const char* FileName);
using TMediaInfoA_Close = void(CORVINA_MEDIAINFO_CALL*)(void* Handle);
using TMediaInfoA_Inform = const char*(CORVINA_MEDIAINFO_CALL*)(void* Handle, size_t Reserved);
using TMediaInfoA_GetI = const char*(CORVINA_MEDIAINFO_CALL*)(void* Handle, int StreamKind, size_t StreamNumber,
                                                              size_t Parameter, int InfoKind);
using TMediaInfoA_Get = const char*(CORVINA_MEDIAINFO_CALL*)(void* Handle, int StreamKind, size_t StreamNumber,
                                                             const char* Parameter, int InfoKind, int SearchKind);
using TMediaInfoA_Option = const char*(CORVINA_MEDIAINFO_CALL*)(void* Handle, const char* Option,
                                                                const char* Value);
using TMediaInfoA_State_Get = size_t(CORVINA_MEDIAINFO_CALL*)(void* Handle);
using TMediaInfoA_Count_Get = size_t(CORVINA_MEDIAINFO_CALL*)(void* Handle, int StreamKind, size_t StreamNumber);

// Module-wide references, written only by LoadMediaInfoLibrary and UnloadMediaInfoLibrary.
extern TMediaInfo_New MediaInfo_New;
extern TMediaInfo_Delete MediaInfo_Delete;
extern TMediaInfo_Open MediaInfo_Open;
extern TMediaInfo_Close MediaInfo_Close;
extern TMediaInfo_Inform MediaInfo_Inform;
extern TMediaInfo_GetI MediaInfo_GetI;
extern TMediaInfo_Get MediaInfo_Get;
extern TMediaInfo_Option MediaInfo_Option;
extern TMediaInfo_State_Get MediaInfo_State_Get;
extern TMediaInfo_Count_Get MediaInfo_Count_Get;

extern TMediaInfoA_New MediaInfoA_New;
extern TMediaInfoA_Delete MediaInfoA_Delete;
extern TMediaInfoA_Open MediaInfoA_Open;
extern TMediaInfoA_Close MediaInfoA_Close;
extern TMediaInfoA_Inform MediaInfoA_Inform;
extern TMediaInfoA_GetI MediaInfoA_GetI;
extern TMediaInfoA_Get MediaInfoA_Get;
extern TMediaInfoA_Option MediaInfoA_Option;
extern TMediaInfoA_State_Get MediaInfoA_State_Get;
extern TMediaInfoA_Count_Get MediaInfoA_Count_Get;

// Loads the library at path unless one is loaded already (then path is ignored and the loaded
// library kept), and resolves the twenty entry points of a newly loaded one. True when a library
// is loaded; false for an empty path or a file that cannot be loaded.
bool LoadMediaInfoLibrary(const std::u16string& path);
// Releases the library and clears the module handle and every entry point.
void UnloadMediaInfoLibrary();
// The loaded library's module handle; null while none is loaded.
platform::LibraryHandle MediaInfoLibraryHandle();

// Conversions between the plugin's UTF-16 and the library's wide text. A returned text belongs
// to the library and is overwritten by the next call on the same instance, so it is converted at
// once; null reads as empty. A surrogate pair in the library's UTF-32 (two wchar_t units) is read
// as the one character it encodes; other invalid code units become U+FFFD.
MIText ToMIText(std::u16string_view text);
std::u16string FromMIText(const MIChar* text);
// At most maxLength characters of text (a character outside the Basic Multilingual Plane may
// make it one more); truncated tells whether text was longer.
std::u16string FromMIText(const MIChar* text, size_t maxLength, bool& truncated);

}  // namespace corvina::media
