// The export table of the Linux lister module (Corvina.wlx): the report in a GTK 2 widget. Each
// export is a thin shell that catches everything: no exception, whatever its origin, may unwind
// into the host's GTK main loop.
#include "hostapi/listplug.h"
#include "hostapi/plugcall.h"
#include "lister/detect_string.h"
#include "lister/gtk2/lister_exports.h"
#include "platform/platform.h"

namespace gtk = corvina::lister::gtk2;

CORVINA_API void* DCPCALL ListLoadW(void* ParentWin, WCHAR_T* FileToLoad, int32_t ShowFlags) {
  try {
    return gtk::ListLoadW(ParentWin, reinterpret_cast<const char16_t*>(FileToLoad), ShowFlags);
  } catch (...) {
    return nullptr;
  }
}

// The 8-bit entry of hosts without ListLoadW: the name in the system's character set.
CORVINA_API void* DCPCALL ListLoad(void* ParentWin, char* FileToLoad, int32_t ShowFlags) {
  try {
    if (FileToLoad == nullptr) return nullptr;
    std::u16string name = corvina::platform::AnsiToUtf16(FileToLoad);
    return gtk::ListLoadW(ParentWin, name.c_str(), ShowFlags);
  } catch (...) {
    return nullptr;
  }
}

CORVINA_API void DCPCALL ListCloseWindow(void* ListWin) {
  try {
    gtk::ListCloseWindow(ListWin);
  } catch (...) {
  }
}

CORVINA_API int32_t DCPCALL ListSendCommand(void* ListWin, int32_t Command, int32_t Parameter) {
  try {
    return gtk::ListSendCommand(ListWin, Command, Parameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}

CORVINA_API int32_t DCPCALL ListSearchTextW(void* ListWin, WCHAR_T* SearchString, int32_t SearchParameter) {
  try {
    return gtk::ListSearchTextW(ListWin, reinterpret_cast<const char16_t*>(SearchString), SearchParameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}

// The 8-bit search of hosts without ListSearchTextW: the text in the system's character set.
CORVINA_API int32_t DCPCALL ListSearchText(void* ListWin, char* SearchString, int32_t SearchParameter) {
  try {
    if (SearchString == nullptr) return corvina::hostapi::LISTPLUGIN_OK;
    std::u16string text = corvina::platform::AnsiToUtf16(SearchString);
    return gtk::ListSearchTextW(ListWin, text.c_str(), SearchParameter);
  } catch (...) {
    return corvina::hostapi::LISTPLUGIN_OK;
  }
}

// What the host stores when the lister is added, and tests each file against.
CORVINA_API void DCPCALL ListGetDetectString(char* DetectString, int32_t maxlen) {
  try {
    corvina::lister::CopyDetectString(DetectString, maxlen);
  } catch (...) {
  }
}
