// The value cache: one row per file in an SQLite table, keyed by file name and size, one column
// per source.
//
// The cache only saves the time of reading a file with MediaInfo; it must never cost a value. A
// database that another connection (often another host process sharing the file) holds locked is
// waited for briefly and otherwise skipped for that request, and rows that could not be written
// are written with a later one. A database found damaged while running is left alone and replaced
// by one in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/fields.h"

namespace corvina::content {

struct CacheRow {
  // Modified read as an integer; nullopt when it could not be read as one.
  std::optional<int64_t> modified;
  std::vector<std::u16string> values;  // one per source, in source order
};

enum class CacheLookup {
  Found,
  NotFound,
  // The cache could not be read for this request (busy, an error, or off): the request reads
  // the file as it would with the cache off.
  Unavailable,
};

// How long the cache lets a request wait for another connection's lock. A request may wait for
// one lookup and one store, so its worst case is kBusyWaitMs * (1 + kWriteAttempts); after a
// wait that ended busy, every operation within kBusyBackOffMs tries once without waiting.
inline constexpr int kBusyWaitMs = 50;
inline constexpr int kWriteAttempts = 2;
inline constexpr int kBusyBackOffMs = 1000;
// Rows kept while the database is busy, written with the next store that gets the lock.
inline constexpr size_t kMaxPendingRows = 10000;

// Thread-safe; no operation throws.
class ValueCache {
 public:
  virtual ~ValueCache() = default;
  // Whether requests use the cache: false once it has been switched off for the session.
  virtual bool On() const = 0;
  virtual CacheLookup Lookup(int64_t size, const std::u16string& fileName, CacheRow& row) = 0;
  virtual void StoreNew(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values) = 0;
  virtual void Refresh(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values) = 0;
};

// Sets up the cache database for the sources when UseBase is on; nullptr when the cache cannot
// be had (the cache is then off for the session). Never throws: a damaged or unusable database
// file falls back to a database in memory, and failing that the cache is off; both are logged.
// A database file that is only busy is kept: its set-up is completed by a later request.
std::unique_ptr<ValueCache> SetupDatabase(const TFieldHost& host);

// The SQLite library the options name (SqlitePath: as written, under the plugin folder, with
// variables expanded, or a bare name the system finds); nullopt when there is none.
std::optional<std::u16string> CacheLibraryFile();

}  // namespace corvina::content
