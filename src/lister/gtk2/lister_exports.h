// The lister exports of the GTK 2 window layer, as its module's table calls them. Widgets travel
// as plain pointers, so the table needs no GUI header.
#pragma once

#include <cstdint>

namespace corvina::lister::gtk2 {

// GTK is initialised in this process on a display that is open: only then is there a GTK host.
bool HostRuns();

// The report's widget, added to and shown in AParent (the host's GtkContainer, a GtkLayout in
// Double Commander), or null when the plugin does not show the file (or failed, after the message
// the report asked for). The host sizes and places the widget; ListCloseWindow destroys it.
void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t AShowFlags);
// Closing, commands and search are the shared controller's (lister/report_view.h): it tells this
// layer's windows from any other pointer, which it leaves alone.

}  // namespace corvina::lister::gtk2
