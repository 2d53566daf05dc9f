// The lister exports only the Linux lister module (Corvina.wlx, which hands the window to the layer
// of the host's toolkit) has; the shared ones are in lister_exports.cpp. Thin shells that catch
// everything: no exception, whatever its origin, may unwind into the host's main loop.
#include "hostapi/listplug.h"
#include "hostapi/plugcall.h"
#include "lister/detect_string.h"
#include "module/layer_dispatch.h"
#include "platform/platform.h"

namespace dispatch = corvina::module::dispatch;

// The 8-bit search of hosts without ListSearchTextW: the text in the system's character set.
CORVINA_API int32_t DCPCALL ListSearchText(void* ListWin, char* SearchString, int32_t SearchParameter) {
  try {
    if (SearchString == nullptr) return corvina::hostapi::LISTPLUGIN_OK;
    std::u16string text = corvina::platform::AnsiToUtf16(SearchString);
    return dispatch::ListSearchTextW(ListWin, text.c_str(), SearchParameter);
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
