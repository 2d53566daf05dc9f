// The one export the test build of the module adds: the window layer's live-handle counters,
// which the tests compare before and after opening and closing windows (GetGuiResources answers
// 0 under Wine).
#include "hostapi/plugcall.h"
#include "lister/win32/owners.h"
#include "lister/win32/window.h"

namespace win = corvina::lister::win32;

// AKind: a value of win32::Live, or -1 for the live containers.
CORVINA_API int32_t DCPCALL CorvinaProbeLive(int32_t AKind) {
  if (AKind == -1) return win::LiveContainers();
  return win::LiveCount(static_cast<win::Live>(AKind));
}
