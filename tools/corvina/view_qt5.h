// corvina view's host window in Qt 5, built as a module of its own (corvina-view-qt5.so, beside
// the tool) so that the tool itself links no GUI library: it loads the module when the user asks
// for the Qt viewer, and only then does Qt come into the process.
#pragma once

#include <cstdint>

namespace corvina::tool {

struct TQtViewRequest {
  const char* ModulePath;        // Corvina.wlx, UTF-8
  const char16_t* FileName;      // the file to show
  const char* Title;             // the window's title, UTF-8
  int32_t Width, Height;
  int32_t Embedded;              // as the quick-view panel: the form inside a main window
  int32_t CloseAfterMs;          // 0: until the user closes it
};

// The module's one export: shows the lister's window until it is closed. 0 when it was shown,
// 1 on a failure (the module, the display), 2 when the lister does not show the file; the reason
// is on standard error.
inline constexpr const char* kQtViewSymbol = "CorvinaViewQt5";
using TQtViewEntry = int (*)(const TQtViewRequest*);

}  // namespace corvina::tool
