// What the Linux lister module (Corvina.wlx) asks of a window layer module (corvina-gtk2.so,
// corvina-qt5.so). Corvina.wlx links no toolkit: Double Commander ships a GTK 2 and a Qt 5 build,
// a user registers one Corvina.wlx in either, and handing one toolkit's widget to the other's host
// crashes it. So at ListLoad Corvina.wlx looks which toolkit the host process runs, loads the
// layer of that toolkit from beside itself and lets it make the window. A layer module carries
// the whole lister (the core and its window) and exports one C function, CorvinaWindowLayer,
// that returns the table below; plain C types only, so the two sides share no C++ ABI.
#pragma once

#include <cstdint>

namespace corvina::module {

inline constexpr uint32_t kWindowLayerVersion = 1;
inline constexpr const char* kWindowLayerSymbol = "CorvinaWindowLayer";

struct TWindowLayer {
  uint32_t Version;      // kWindowLayerVersion
  uint32_t Size;         // sizeof(TWindowLayer) of the layer's build
  const char* Toolkit;   // "gtk2" or "qt5"
  // The file name of the module that loaded the layer: its configuration, language file and log
  // are the ones beside that name (Corvina.xml, not corvina-gtk2.xml). Called once, first.
  void (*Attach)(const char16_t* AModuleFileName);
  // Is the host an application of this toolkit (a QApplication exists; GTK is initialised on an
  // open display)? Only then may Load be called, and then no other layer is asked: the parent
  // is this toolkit's, or no window is made.
  int32_t (*HostRuns)();
  // The lister exports. Load checks the parent once more: a widget of the toolkit that can hold
  // the report's widget, or no window. Close, SendCommand and SearchText leave alone any pointer
  // that is not a live window of this layer, so they may be offered every window.
  void* (*Load)(void* AParent, const char16_t* AFileName, int32_t AShowFlags);
  void (*Close)(void* AWindow);
  int32_t (*SendCommand)(void* AWindow, int32_t ACommand, int32_t AParameter);
  int32_t (*SearchText)(void* AWindow, const char16_t* AText, int32_t AFlags);
};

using TWindowLayerEntry = const TWindowLayer* (*)();

}  // namespace corvina::module
