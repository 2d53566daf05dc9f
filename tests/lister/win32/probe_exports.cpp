// The one export the test build of the module adds: the window layer's live-handle counters,
// which the tests compare before and after opening and closing windows (GetGuiResources answers
// 0 under Wine).
#include <windows.h>

#include "hostapi/plugcall.h"
#include "lister/report.h"
#include "lister/win32/gdi_backend.h"
#include "lister/win32/gdiplus.h"
#include "lister/win32/owners.h"
#include "lister/win32/window.h"

namespace win = corvina::lister::win32;

// AKind: a value of win32::Live, or -1 for the live containers.
CORVINA_API int32_t DCPCALL CorvinaProbeLive(int32_t AKind) {
  if (AKind == -1) return win::LiveContainers();
  return win::LiveCount(static_cast<win::Live>(AKind));
}

// For the benchmark: microseconds the report core takes to open AFile as ListLoadW does (with the
// same GDI backend and decoder), without any window; -1 when it does not open.
CORVINA_API int64_t DCPCALL CorvinaProbeOpenReport(const wchar_t* AFile) {
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  corvina::lister::TReportPlatform platform{&win::GdiDrawBackend(), win::GdiPictureDecoder()};
  auto opened = corvina::lister::TReport::Open(reinterpret_cast<const char16_t*>(AFile), platform);
  bool shown = opened.Status == corvina::lister::osShown;
  opened.Report.reset();
  QueryPerformanceCounter(&t1);
  return shown ? (t1.QuadPart - t0.QuadPart) * 1000000 / f.QuadPart : -1;
}
