/* A stand-in for the MediaInfo library that notices a call after its own teardown at process
 * end, the call the real library's destroyed statics turn into a crash or a hang (or, by luck,
 * into nothing). The process then ends at once with exit code 97. Instances are made and
 * deleted (and counted); no file ever opens. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <wchar.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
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

static volatile int torn_down = 0;
static intptr_t next_instance = 0x1000;
static volatile int new_calls = 0;
static volatile int delete_calls = 0;

/* Instances made and deleted so far, for the host to ask. */
MI_EXPORT int MI_CALL Double_NewCalls(void) { return new_calls; }
MI_EXPORT int MI_CALL Double_DeleteCalls(void) { return delete_calls; }

static void check_alive(void) {
  if (!torn_down) return;
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 97);
#else
  _exit(97);
#endif
}

#ifdef _WIN32
/* At process end (a non-null reserved pointer) the library's statics go with its detach. */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  if (reason == DLL_PROCESS_DETACH && reserved != NULL) torn_down = 1;
  return TRUE;
}
#else
/* The real library's statics are destroyed by the exit handlers; one registered when the
 * library is loaded runs among them. */
static void on_exit_handlers(void) { torn_down = 1; }
__attribute__((constructor)) static void on_load(void) { atexit(on_exit_handlers); }
#endif

MI_EXPORT void* MI_CALL MediaInfo_New(void) {
  check_alive();
  ++new_calls;
  next_instance += 0x10;
  return (void*)next_instance;
}

MI_EXPORT void MI_CALL MediaInfo_Delete(void* handle) {
  (void)handle;
  check_alive();
  ++delete_calls;
}

MI_EXPORT size_t MI_CALL MediaInfo_Open(void* handle, const wchar_t* file) {
  (void)handle;
  (void)file;
  check_alive();
  return 0;
}

MI_EXPORT void MI_CALL MediaInfo_Close(void* handle) {
  (void)handle;
  check_alive();
}

MI_EXPORT const wchar_t* MI_CALL MediaInfo_Option(void* handle, const wchar_t* option, const wchar_t* value) {
  (void)handle;
  (void)option;
  (void)value;
  check_alive();
  return L"";
}
