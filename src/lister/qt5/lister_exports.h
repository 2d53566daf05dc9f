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
// Destroys a widget made by ListLoadW; anything else (null, a destroyed widget, a widget that is
// not ours) is left alone.
void ListCloseWindow(void* AWindow);
int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t AParameter);
int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags);

}  // namespace corvina::lister::qt5
