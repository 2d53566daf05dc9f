// The SQLite entry points the wrapper calls, as resolved from the loaded library. SQLite's
// exports use the C calling convention on every platform, 32-bit Windows included.
#pragma once

#include <cstdint>

namespace corvina::db {

struct SqliteApi {
  using Db = void;    // sqlite3
  using Stmt = void;  // sqlite3_stmt
  using Destructor = void (*)(void*);

  int (*open_v2)(const char* filename, Db** db, int flags, const char* vfs);
  int (*close)(Db* db);
  const char* (*errmsg)(Db* db);
  int (*busy_timeout)(Db* db, int ms);
  int (*exec)(Db* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg, char** errmsg);
  int (*prepare_v2)(Db* db, const char* sql, int bytes, Stmt** stmt, const char** tail);
  int (*finalize)(Stmt* stmt);
  int (*reset)(Stmt* stmt);
  int (*bind_text)(Stmt* stmt, int index, const char* text, int bytes, Destructor destructor);
  int (*bind_int64)(Stmt* stmt, int index, int64_t value);
  int (*bind_null)(Stmt* stmt, int index);
  int (*step)(Stmt* stmt);
  int (*column_count)(Stmt* stmt);
  const char* (*column_name)(Stmt* stmt, int index);
  int (*column_type)(Stmt* stmt, int index);
  const unsigned char* (*column_text)(Stmt* stmt, int index);
  int (*column_bytes)(Stmt* stmt, int index);
  int64_t (*column_int64)(Stmt* stmt, int index);
};

// SQLite's constants the wrapper uses (sqlite3.h).
inline constexpr int kSqliteOk = 0;
inline constexpr int kSqliteError = 1;
inline constexpr int kSqliteBusy = 5;
inline constexpr int kSqliteLocked = 6;
inline constexpr int kSqliteReadOnly = 8;
inline constexpr int kSqliteCorrupt = 11;
inline constexpr int kSqliteSchema = 17;
inline constexpr int kSqliteNotADb = 26;
inline constexpr int kSqliteRow = 100;
inline constexpr int kSqliteDone = 101;
inline constexpr int kSqliteOpenReadWrite = 0x00000002;
inline constexpr int kSqliteOpenCreate = 0x00000004;
// SQLITE_TRANSIENT: SQLite copies the bound text before the call returns.
inline const SqliteApi::Destructor kSqliteTransient = reinterpret_cast<SqliteApi::Destructor>(static_cast<intptr_t>(-1));

}  // namespace corvina::db
