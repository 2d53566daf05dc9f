// The lister exports of the Windows builds. Each is a thin shell that catches everything: no
// exception, whatever its origin, may unwind into the host's window code.
#include "hostapi/listplug.h"
#include "hostapi/plugcall.h"
#include "lister/win32/lister_exports.h"
#include "platform/platform.h"

namespace win = corvina::lister::win32;

CORVINA_API void* DCPCALL ListLoadW(void* ParentWin, WCHAR_T* FileToLoad, int32_t ShowFlags) {
  try {
    return win::ListLoadW(ParentWin, reinterpret_cast<const char16_t*>(FileToLoad), ShowFlags);
  } catch (...) {
    return nullptr;
  }
}

// The 8-bit entry of hosts without ListLoadW: the name in the system's ANSI code page.
CORVINA_API void* DCPCALL ListLoad(void* ParentWin, char* FileToLoad, int32_t ShowFlags) {
  try {
    if (FileToLoad == nullptr) return nullptr;
    std::u16string name = corvina::platform::AnsiToUtf16(FileToLoad);
    return win::ListLoadW(ParentWin, name.c_str(), ShowFlags);
  } catch (...) {
    return nullptr;
  }
}

CORVINA_API void DCPCALL ListCloseWindow(void* ListWin) {
  try {
    win::ListCloseWindow(ListWin);
  } catch (...) {
  }
}

CORVINA_API int32_t DCPCALL ListSendCommand(void* ListWin, int32_t Command, int32_t Parameter) {
  try {
    return win::ListSendCommand(ListWin, Command, Parameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}

CORVINA_API int32_t DCPCALL ListSearchTextW(void* ListWin, WCHAR_T* SearchString, int32_t SearchParameter) {
  try {
    return win::ListSearchTextW(ListWin, reinterpret_cast<const char16_t*>(SearchString), SearchParameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}

// Total Commander's thumbnail view (and Double Commander's on Windows): the host owns the bitmap.
// The file's first bytes the host passes are not used.
CORVINA_API void* DCPCALL ListGetPreviewBitmapW(WCHAR_T* FileToLoad, int32_t width, int32_t height,
                                                 uint8_t* /*contentbuf*/, int32_t /*contentbuflen*/) {
  try {
    return win::ListGetPreviewBitmapW(reinterpret_cast<const char16_t*>(FileToLoad), width, height);
  } catch (...) {
    return nullptr;
  }
}

// The 8-bit entry of hosts without ListGetPreviewBitmapW: the name in the system's ANSI code page.
CORVINA_API void* DCPCALL ListGetPreviewBitmap(char* FileToLoad, int32_t width, int32_t height,
                                                uint8_t* /*contentbuf*/, int32_t /*contentbuflen*/) {
  try {
    if (FileToLoad == nullptr) return nullptr;
    std::u16string name = corvina::platform::AnsiToUtf16(FileToLoad);
    return win::ListGetPreviewBitmapW(name.c_str(), width, height);
  } catch (...) {
    return nullptr;
  }
}
