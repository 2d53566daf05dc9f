// The lister exports of the Qt 5 window layer, as its module's table calls them. Widgets travel as
// plain pointers, so the table needs no Qt header.
#pragma once

#include <cstdint>

namespace corvina::lister::qt5 {

// A QApplication runs in this process: the host is a Qt one, and its parents are QWidgets (which
// ListLoadW takes only on the application's thread, with a screen to show on).
bool HostRuns();

// The report's widget, a child of AParent (the host's QWidget: in Double Commander the viewport of
// its viewer form's scroll area) and shown, or null when the plugin does not show the file (or
// failed, after the message the report asked for), or AParent is no live widget of the
// application. The host moves and sizes the widget; ListCloseWindow destroys it, and so does the
// host destroying its own widgets first.
void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t AShowFlags);
// Closing, commands and search are the shared controller's (lister/report_view.h): it tells this
// layer's windows from any other pointer, which it leaves alone.

}  // namespace corvina::lister::qt5
