/* A stand-in for the MediaInfo library, for the faults the real one cannot show: an instance
 * that cannot be made, entry points that are missing, and (built with DOUBLE_RENDEZVOUS) an open
 * that only returns once two threads are inside it at the same time. */
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef DOUBLE_RENDEZVOUS
#include <stdatomic.h>
#include <time.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define MI_CALL __stdcall
#else
#define MI_CALL
#endif
#ifdef _WIN32
#define MI_EXPORT __declspec(dllexport)
#else
#define MI_EXPORT __attribute__((visibility("default")))
#endif

static intptr_t new_result = -1;
static intptr_t next_instance = 0x1000;
static int new_calls = 0;
static int delete_calls = 0;

/* Test controls, reached through the loaded library. MediaInfo_New answers the result set here;
 * 1 lets it hand out instances. */
MI_EXPORT void MI_CALL Double_SetNewResult(intptr_t result) { new_result = result; }
MI_EXPORT int MI_CALL Double_NewCalls(void) { return new_calls; }
MI_EXPORT int MI_CALL Double_DeleteCalls(void) { return delete_calls; }

MI_EXPORT void* MI_CALL MediaInfo_New(void) {
  ++new_calls;
  if (new_result != 1) return (void*)new_result;
  next_instance += 0x10;
  return (void*)next_instance;
}

MI_EXPORT void MI_CALL MediaInfo_Delete(void* handle) {
  (void)handle;
  ++delete_calls;
}

MI_EXPORT const wchar_t* MI_CALL MediaInfo_Option(void* handle, const wchar_t* option, const wchar_t* value) {
  (void)handle;
  (void)option;
  (void)value;
  return L"double option";
}

#ifdef DOUBLE_RENDEZVOUS
static atomic_int inside = 0;

static void pause_briefly(void) {
#ifdef _WIN32
  Sleep(1);
#else
  struct timespec ts = {0, 1000000};
  nanosleep(&ts, NULL);
#endif
}

/* Returns 1 once two callers are inside at once; 0 when the other never came (about 10 s). */
MI_EXPORT size_t MI_CALL MediaInfo_Open(void* handle, const wchar_t* file) {
  (void)handle;
  (void)file;
  atomic_fetch_add(&inside, 1);
  for (int i = 0; i < 10000; ++i) {
    if (atomic_load(&inside) >= 2) return 1;
    pause_briefly();
  }
  return 0;
}
#endif
