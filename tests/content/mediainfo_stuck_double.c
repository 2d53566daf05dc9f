/* A stand-in for the MediaInfo library whose open of a file with "stuck" in its name does not
 * return until the test lets it (Double_Release), as a read on a share whose server went away;
 * every other file opens at once and has no values. */
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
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

static volatile int released = 0;
static volatile int stuck_inside = 0;
static intptr_t next_instance = 0x1000;

static void pause_briefly(void) {
#ifdef _WIN32
  Sleep(2);
#else
  struct timespec ts = {0, 2000000};
  nanosleep(&ts, NULL);
#endif
}

MI_EXPORT void MI_CALL Double_Release(void) { __atomic_store_n(&released, 1, __ATOMIC_SEQ_CST); }
MI_EXPORT int MI_CALL Double_StuckInside(void) { return __atomic_load_n(&stuck_inside, __ATOMIC_SEQ_CST); }

MI_EXPORT void* MI_CALL MediaInfo_New(void) { return (void*)__atomic_add_fetch(&next_instance, 0x10, __ATOMIC_SEQ_CST); }
MI_EXPORT void MI_CALL MediaInfo_Delete(void* handle) { (void)handle; }
MI_EXPORT const wchar_t* MI_CALL MediaInfo_Option(void* handle, const wchar_t* option, const wchar_t* value) {
  (void)handle, (void)option, (void)value;
  return L"";
}
MI_EXPORT size_t MI_CALL MediaInfo_Open(void* handle, const wchar_t* file) {
  (void)handle;
  if (wcsstr(file, L"stuck") != NULL) {
    __atomic_add_fetch(&stuck_inside, 1, __ATOMIC_SEQ_CST);
    while (!__atomic_load_n(&released, __ATOMIC_SEQ_CST)) pause_briefly();
    __atomic_sub_fetch(&stuck_inside, 1, __ATOMIC_SEQ_CST);
  }
  return 1;
}
MI_EXPORT const wchar_t* MI_CALL MediaInfo_Get(void* handle, size_t kind, size_t stream, const wchar_t* name,
                                               size_t info, size_t search) {
  (void)handle, (void)kind, (void)stream, (void)name, (void)info, (void)search;
  return L"";
}
