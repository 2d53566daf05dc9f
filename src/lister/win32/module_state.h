// Module-wide values the window layer shares between its files.
#pragma once

#include <windows.h>

namespace corvina::lister::win32 {

inline constexpr wchar_t kContainerClass[] = L"CorvinaWindow";

HINSTANCE ModuleInstance();
HCURSOR HandCursor();
HCURSOR ArrowCursor();
bool RegisterListerClass();

}  // namespace corvina::lister::win32
