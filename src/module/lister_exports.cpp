// The lister exports every build shares: the Win32 window in the Windows module; in the Linux
// lister module the dispatch to the window layer of the host's toolkit (GTK 2 or Qt 5). Each is a
// thin shell that catches everything: no exception, whatever its origin, may unwind into the
// host's window code. The exports only one build has stand beside it, in lister_exports_win32.cpp
// and lister_exports_linux.cpp.
#include "hostapi/listplug.h"
#include "hostapi/plugcall.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "lister/win32/lister_exports.h"
namespace window = corvina::lister::win32;
#else
#include "module/layer_dispatch.h"
namespace window = corvina::module::dispatch;
#endif

CORVINA_API void* DCPCALL ListLoadW(void* ParentWin, WCHAR_T* FileToLoad, int32_t ShowFlags) {
  try {
    return window::ListLoadW(ParentWin, reinterpret_cast<const char16_t*>(FileToLoad), ShowFlags);
  } catch (...) {
    return nullptr;
  }
}

// The 8-bit entry of hosts without ListLoadW: the name in the system's ANSI code page (on Linux,
// the locale's character set).
CORVINA_API void* DCPCALL ListLoad(void* ParentWin, char* FileToLoad, int32_t ShowFlags) {
  try {
    if (FileToLoad == nullptr) return nullptr;
    std::u16string name = corvina::platform::AnsiToUtf16(FileToLoad);
    return window::ListLoadW(ParentWin, name.c_str(), ShowFlags);
  } catch (...) {
    return nullptr;
  }
}

CORVINA_API void DCPCALL ListCloseWindow(void* ListWin) {
  try {
    window::ListCloseWindow(ListWin);
  } catch (...) {
  }
}

CORVINA_API int32_t DCPCALL ListSendCommand(void* ListWin, int32_t Command, int32_t Parameter) {
  try {
    return window::ListSendCommand(ListWin, Command, Parameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}

CORVINA_API int32_t DCPCALL ListSearchTextW(void* ListWin, WCHAR_T* SearchString, int32_t SearchParameter) {
  try {
    return window::ListSearchTextW(ListWin, reinterpret_cast<const char16_t*>(SearchString), SearchParameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}
