# Shared part of the mingw-w64 cross toolchains. The per-target files set
# CORVINA_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR, then include this file.
#
# The -posix compilers are required: GoogleTest needs std::mutex, which the
# -win32 thread model of Debian's mingw-w64 GCC does not provide.

set(CMAKE_SYSTEM_NAME Windows)

set(_corvina_mingw_prefix "/usr/bin/${CORVINA_MINGW_TRIPLET}")
set(CMAKE_C_COMPILER   "${_corvina_mingw_prefix}-gcc-posix")
set(CMAKE_CXX_COMPILER "${_corvina_mingw_prefix}-g++-posix")
set(CMAKE_RC_COMPILER  "${_corvina_mingw_prefix}-windres")
set(CMAKE_AR           "${_corvina_mingw_prefix}-ar" CACHE FILEPATH "")
set(CMAKE_RANLIB       "${_corvina_mingw_prefix}-ranlib" CACHE FILEPATH "")
set(CMAKE_OBJDUMP      "${_corvina_mingw_prefix}-objdump" CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH "/usr/${CORVINA_MINGW_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static runtime keeps every binary free of libgcc_s/libstdc++/libwinpthread
# DLLs: the plugin must load in a host that ships none of them, and the test
# executables must run under Wine without a DLL search path.
set(_corvina_static_link "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${_corvina_static_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_corvina_static_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_corvina_static_link}")
# CMake links a library found in the toolchain's own lib folder (libz.a) as
# "-Wl,-Bstatic -lz -Wl,-Bdynamic"; the trailing -Bdynamic then turns the
# implicit libstdc++ and winpthread back into DLL imports. Keep the whole
# link line static.
set(CMAKE_LINK_SEARCH_START_STATIC ON)
set(CMAKE_LINK_SEARCH_END_STATIC ON)

# Executables that CMake or CTest run (gtest_discover_tests, add_test) go
# through Wine. The wrapper keeps ctest from waiting on Wine's helper
# processes and creates the Wine prefix on first use.
get_filename_component(_corvina_repo_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_corvina_repo_root}/scripts/windows/wine-run.sh")

unset(_corvina_mingw_prefix)
unset(_corvina_static_link)
unset(_corvina_repo_root)
