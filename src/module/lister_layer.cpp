// The export of a Linux window layer module: the table Corvina.wlx calls (module/window_layer.h).
// Built once per toolkit (CORVINA_LAYER_QT5 picks the Qt 5 layer, else GTK 2). Each entry catches everything: no exception, whatever its origin, may unwind into Corvina.wlx or
// the host.
#include "content/plugin.h"
#include "hostapi/listplug.h"
#include "lister/report_view.h"
#include "module/window_layer.h"

#ifdef CORVINA_LAYER_QT5
#include "lister/qt5/lister_exports.h"
namespace window = corvina::lister::qt5;
#define CORVINA_LAYER_TOOLKIT "qt5"
#else
#include "lister/gtk2/lister_exports.h"
namespace window = corvina::lister::gtk2;
#define CORVINA_LAYER_TOOLKIT "gtk2"
#endif

namespace {

using corvina::hostapi::LISTPLUGIN_OK;

void Attach(const char16_t* AModuleFileName) {
  try {
    if (AModuleFileName != nullptr) corvina::content::InitModulePathsFor(AModuleFileName);
  } catch (...) {
  }
}

int32_t HostRuns() {
  try {
    return window::HostRuns() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void* Load(void* AParent, const char16_t* AFileName, int32_t AShowFlags) {
  try {
    return window::ListLoadW(AParent, AFileName, AShowFlags);
  } catch (...) {
    return nullptr;
  }
}

void Close(void* AWindow) {
  try {
    corvina::lister::CloseReportWindow(AWindow);
  } catch (...) {
  }
}

int32_t SendCommand(void* AWindow, int32_t ACommand, int32_t) {
  try {
    return corvina::lister::SendReportCommand(AWindow, ACommand);
  } catch (...) {
    return LISTPLUGIN_OK;
  }
}

int32_t SearchText(void* AWindow, const char16_t* AText, int32_t AFlags) {
  try {
    return corvina::lister::SearchReport(AWindow, AText, AFlags);
  } catch (...) {
    return LISTPLUGIN_OK;
  }
}

constexpr corvina::module::TWindowLayer kLayer = {
    corvina::module::kWindowLayerVersion,
    sizeof(corvina::module::TWindowLayer),
    CORVINA_LAYER_TOOLKIT,
    &Attach,
    &HostRuns,
    &Load,
    &Close,
    &SendCommand,
    &SearchText,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const corvina::module::TWindowLayer* CorvinaWindowLayer() {
  return &kLayer;
}
