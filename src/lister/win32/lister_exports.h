// The lister exports of the Windows build, as the module's export table calls them. Window
// handles travel as plain pointers, so the export table needs no OS header.
#pragma once

#include <cstdint>

namespace corvina::lister::win32 {

// The container window for a file, or null when the plugin does not show it (or failed, after
// the message the report asked for). AParent is the host's window; the show flags are ignored.
void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t AShowFlags);
// Closes a container made by ListLoadW; anything else (null, a closed container, a window that
// is not ours) is left alone.
void ListCloseWindow(void* AWindow);
int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t AParameter);
int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags);
// The thumbnail of a file (an HBITMAP the caller owns and deletes): its first cover fitted to
// AWidth x AHeight with its proportions kept; null (the host draws its icon) when there is none
// or an argument is bad. No window, no message box. The host's first bytes of the file are not
// needed: the library reads the file itself.
void* ListGetPreviewBitmapW(const char16_t* AFileName, int32_t AWidth, int32_t AHeight);

}  // namespace corvina::lister::win32
