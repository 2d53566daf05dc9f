# Cross toolchain for 64-bit Windows (Total Commander 64-bit): x86_64-w64-mingw32.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CORVINA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CORVINA_WINDOWS_ARCH win64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")
