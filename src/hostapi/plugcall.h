// The calling convention and the wide character of the hosts' plugin interfaces: the standard
// (callee-cleans) convention on 32-bit Windows, the C convention elsewhere; wide texts are UTF-16
// on every OS. The module declares its exports with these, and every host side of ours (the
// tool, the tests, the benchmarks) calls through function types made with them.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define DCPCALL __stdcall
#else
#define DCPCALL
#endif

// An export of the module under its plain, undecorated C name. On Linux everything else of the
// module is hidden, so this marks what a host may see.
#ifdef _WIN32
#define CORVINA_API extern "C"
#else
#define CORVINA_API extern "C" __attribute__((visibility("default")))
#endif

#ifdef _WIN32
typedef wchar_t WCHAR_T;
#else
typedef uint16_t WCHAR_T;
#endif

namespace corvina::hostapi {
// The hosts' MAX_PATH: the size of the ini name in the default-parameter structures.
inline constexpr int kMaxPath = 260;
}  // namespace corvina::hostapi
