// A thin wrapper over an SQLite 3 library loaded at run time by path: connections, statements
// with bound parameters, rows and transactions. Values reach SQL only through binding; statement
// text comes from the program itself. Every failure raises db::Error with SQLite's own message.
// Connections and statements are owned objects: a statement keeps its connection open, and the
// connection keeps the library loaded, until the last of them is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvina::db {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, int code = 0) : std::runtime_error(message), FCode(code) {}
  // SQLite's result code (SQLITE_NOTADB, SQLITE_CONSTRAINT ...); 0 for the wrapper's own errors.
  int Code() const { return FCode; }
  // Another connection holds the lock this one needs (SQLITE_BUSY, SQLITE_LOCKED): the database
  // is sound, only not to be had right now.
  bool Busy() const;
  // The file is not a database or its content is damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
  bool Damaged() const;
  // The database is read only for this connection (SQLITE_READONLY).
  bool ReadOnly() const;
  // A generic error or a changed schema (SQLITE_ERROR, SQLITE_SCHEMA), as when the table a
  // compiled statement uses is gone.
  bool SchemaError() const;

 private:
  int FCode;
};

// The library file could not be loaded, or lacks an entry point the wrapper calls.
class LibraryError : public Error {
 public:
  LibraryError(const std::string& message, std::string missingEntryPoint)
      : Error(message), FMissingEntryPoint(std::move(missingEntryPoint)) {}
  // The first entry point found missing; empty when the file itself could not be loaded.
  const std::string& MissingEntryPoint() const { return FMissingEntryPoint; }

 private:
  std::string FMissingEntryPoint;
};

struct SqliteApi;
class Connection;

// A loaded SQLite library with every entry point the wrapper calls resolved.
class Library {
 public:
  // Throws LibraryError.
  static std::shared_ptr<Library> Load(const std::u16string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const SqliteApi& Api() const { return *FApi; }

 private:
  Library(void* module, std::unique_ptr<SqliteApi> api);
  void* FModule;
  std::unique_ptr<SqliteApi> FApi;
};

// SQLite's storage classes, numbered as SQLite numbers them.
enum class ColumnType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  // Parameters are numbered from 1, as SQLite numbers "?" placeholders. Text is UTF-8.
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, int64_t value);
  Statement& BindNull(int index);

  // Runs to the next row: true when a row is ready, false when the statement has finished.
  bool Step();
  // Back to before the first row, keeping the bound values.
  void Reset();

  // Columns of the current row, numbered from 0.
  int ColumnCount() const;
  std::string ColumnName(int index) const;
  // The first column of that name, compared without regard to ASCII case as SQL compares
  // identifiers; -1 when there is none.
  int ColumnIndex(std::string_view name) const;
  ColumnType Type(int index) const;
  // A column as UTF-8 text (NULL reads as empty) or as a 64-bit integer, converted as SQLite
  // converts (NULL and non-numeric text read as 0).
  std::string Text(int index) const;
  int64_t Int64(int index) const;
  // By column name; throw Error when no column has that name.
  ColumnType Type(std::string_view name) const;
  std::string Text(std::string_view name) const;
  int64_t Int64(std::string_view name) const;

 private:
  friend class Database;
  Statement(std::shared_ptr<Connection> connection, void* statement);
  int IndexOf(std::string_view name) const;
  void Check(int rc) const;

  std::shared_ptr<Connection> FConnection;
  void* FStatement;
};

class Database {
 public:
  // Opens the database file named in UTF-8 for reading and writing, creating it when missing;
  // ":memory:" opens a database in memory.
  Database(std::shared_ptr<Library> library, const std::string& fileName);
  ~Database();
  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;

  // Runs statement text without parameters (several statements separated by ";" run in order).
  void Execute(const std::string& sql);
  // Compiles exactly one statement; text holding a second statement is refused.
  Statement Prepare(const std::string& sql);

  // How long a statement waits for a lock another connection holds before it fails as busy;
  // 0 fails at once.
  void SetBusyTimeout(int milliseconds);

  void Begin();
  // Takes the write lock at once, so that waiting for it is the only wait of the transaction
  // (a deferred transaction that reads first cannot wait for the lock when it comes to write).
  void BeginImmediate();
  void Commit();
  void Rollback();

 private:
  std::shared_ptr<Connection> FConnection;
};

// Begins a transaction; rolls it back on destruction unless Commit was called.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  explicit Transaction(Database& database, Kind kind = Kind::Deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& FDatabase;
  bool FOpen = true;
};

}  // namespace corvina::db
