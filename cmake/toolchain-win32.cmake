# Cross toolchain for 32-bit Windows (Total Commander 32-bit): i686-w64-mingw32.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CORVINA_MINGW_TRIPLET i686-w64-mingw32)
set(CORVINA_WINDOWS_ARCH win32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")
