// The Linux lister module's side of the window layers: which toolkit the host runs, the layer
// module of that toolkit loaded from beside Corvina.wlx, and the host's calls handed to it.
#pragma once

#include <cstdint>

namespace corvina::module::dispatch {

// The layer modules, by toolkit, and the toolkit library whose presence in the process says the
// host may run that toolkit. Qt comes first: a Qt host can have GTK 2 loaded too (Qt's GTK style
// and theme plugins load it), while a GTK 2 host has no QApplication.
struct TLayerFile {
  const char* Toolkit;
  const char* FileName;         // beside Corvina.wlx
  const char* ToolkitLibrary;   // loaded by a host of that toolkit
};
inline constexpr TLayerFile kLayerFiles[] = {
    {"qt5", "corvina-qt5.so", "libQt5Widgets.so.5"},
    {"gtk2", "corvina-gtk2.so", "libgtk-x11-2.0.so.0"},
};

// The window in the host's toolkit, or null: no toolkit of ours runs in the process (or its
// display is gone), its layer module cannot be loaded, the parent is not one of its widgets, or
// the report declined or failed the file.
void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t AShowFlags);
// Offered to every loaded layer; each acts only on its own live windows.
void ListCloseWindow(void* AWindow);
int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t AParameter);
int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags);

}  // namespace corvina::module::dispatch
