/* A stand-in SQLite library that has every entry point the wrapper needs except sqlite3_exec,
 * for the one fault the real library cannot show. Nothing here is ever called. */
#include <stdint.h>

#ifdef _WIN32
#define SQ_EXPORT __declspec(dllexport)
#else
#define SQ_EXPORT __attribute__((visibility("default")))
#endif

SQ_EXPORT int sqlite3_open_v2(const char* f, void** db, int flags, const char* vfs) { return 1; }
SQ_EXPORT int sqlite3_close(void* db) { return 0; }
SQ_EXPORT const char* sqlite3_errmsg(void* db) { return "stand-in"; }
SQ_EXPORT int sqlite3_busy_timeout(void* db, int ms) { return 0; }
SQ_EXPORT int sqlite3_prepare_v2(void* db, const char* sql, int n, void** stmt, const char** tail) { return 1; }
SQ_EXPORT int sqlite3_finalize(void* stmt) { return 0; }
SQ_EXPORT int sqlite3_reset(void* stmt) { return 0; }
SQ_EXPORT int sqlite3_bind_text(void* stmt, int i, const char* t, int n, void (*d)(void*)) { return 1; }
SQ_EXPORT int sqlite3_bind_int64(void* stmt, int i, int64_t v) { return 1; }
SQ_EXPORT int sqlite3_bind_null(void* stmt, int i) { return 1; }
SQ_EXPORT int sqlite3_step(void* stmt) { return 1; }
SQ_EXPORT int sqlite3_column_count(void* stmt) { return 0; }
SQ_EXPORT const char* sqlite3_column_name(void* stmt, int i) { return 0; }
SQ_EXPORT int sqlite3_column_type(void* stmt, int i) { return 5; }
SQ_EXPORT const unsigned char* sqlite3_column_text(void* stmt, int i) { return 0; }
SQ_EXPORT int sqlite3_column_bytes(void* stmt, int i) { return 0; }
SQ_EXPORT int64_t sqlite3_column_int64(void* stmt, int i) { return 0; }
