# Windows cross builds: the real libraries the Wine tests load, the pugixml
# sources, and the Wine prefix the tests run in. Include it from the top
# level when one of the mingw toolchain files is in use:
#
#   if(CORVINA_WINDOWS_ARCH)
#     include(cmake/CorvinaWindows.cmake)
#   endif()
#
# Provides
#   CORVINA_DEPS_DIR            MediaInfo.dll and sqlite3.dll for this architecture
#   CORVINA_PUGIXML_SOURCE_DIR  pugixml.cpp, pugixml.hpp, pugiconfig.hpp
#   CORVINA_CHECK_EXPORTS       scripts/windows/check-exports.sh
# CORVINA_BUILD_WINDOWS_DEPS (ON) runs scripts/windows/build-deps.sh now: a
# few minutes the first time, instant once built. The cache folder comes from
# the CORVINA_CACHE environment variable (default: <repo>/.cache); keep it the
# same for configuring, building and testing.

if(NOT CORVINA_WINDOWS_ARCH)
  message(FATAL_ERROR "CorvinaWindows.cmake needs cmake/toolchain-win32.cmake or cmake/toolchain-win64.cmake")
endif()

get_filename_component(_corvina_repo "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT "$ENV{CORVINA_CACHE}" STREQUAL "")
  set(_corvina_cache "$ENV{CORVINA_CACHE}")
else()
  set(_corvina_cache "${_corvina_repo}/.cache")
endif()

option(CORVINA_BUILD_WINDOWS_DEPS "Build the Windows test libraries at configure time" ON)
set(CORVINA_DEPS_DIR "${_corvina_cache}/deps/${CORVINA_WINDOWS_ARCH}" CACHE PATH
    "Folder with MediaInfo.dll and sqlite3.dll for the Wine tests")
set(CORVINA_PUGIXML_SOURCE_DIR "${_corvina_cache}/deps/src/pugixml" CACHE PATH
    "Folder with pugixml.cpp, pugixml.hpp and pugiconfig.hpp")
set(CORVINA_CHECK_EXPORTS "${_corvina_repo}/scripts/windows/check-exports.sh")

if(CORVINA_BUILD_WINDOWS_DEPS)
  message(STATUS "Windows test libraries: scripts/windows/build-deps.sh ${CORVINA_WINDOWS_ARCH}")
  execute_process(COMMAND "${_corvina_repo}/scripts/windows/build-deps.sh" "${CORVINA_WINDOWS_ARCH}"
                  RESULT_VARIABLE _corvina_result)
  if(NOT _corvina_result EQUAL 0)
    message(FATAL_ERROR "scripts/windows/build-deps.sh ${CORVINA_WINDOWS_ARCH} failed (see above)")
  endif()
endif()

foreach(_corvina_file "${CORVINA_DEPS_DIR}/MediaInfo.dll" "${CORVINA_DEPS_DIR}/sqlite3.dll"
                      "${CORVINA_PUGIXML_SOURCE_DIR}/pugixml.cpp")
  if(NOT EXISTS "${_corvina_file}")
    message(FATAL_ERROR "${_corvina_file} is missing: run scripts/windows/build-deps.sh ${CORVINA_WINDOWS_ARCH}")
  endif()
endforeach()

# gtest_discover_tests runs each test program at build time with a 5 s
# limit; making the Wine prefix (~12 s, once) must not happen there.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  execute_process(COMMAND "${CMAKE_CROSSCOMPILING_EMULATOR}" --prepare RESULT_VARIABLE _corvina_result)
  if(NOT _corvina_result EQUAL 0)
    message(WARNING "The Wine prefix could not be made: the Windows tests will not run")
  endif()
endif()

unset(_corvina_repo)
unset(_corvina_cache)
unset(_corvina_result)
unset(_corvina_file)
