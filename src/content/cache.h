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

namespace corvina::db {
class Database;
}

namespace corvina::content {

struct CacheRow {
  // Modified read as an integer; nullopt when it could not be read as one.
  std::optional<int64_t> modified;
  std::vector<std::u16string> values;  // one per source, in source order
  // The file's modification time when the row was written (platform::FileModifiedTime's unit),
  // from the side table file_times; kTimeUnsure when the file had changed so shortly before
  // that another change could keep that time; nullopt when the row has no entry (written by an
  // older build, or by one that could not write it).
  std::optional<int64_t> fileTime;
};

inline constexpr int64_t kTimeUnsure = -1;
// How close to the clock a file's time may be for a later change in place to be missed: FAT
// keeps times to 2 s, others to 1 s, so a second change within that tick keeps the time.
inline constexpr int64_t kCoarseTimeSpan = 2 * 10000000LL;

// The time to store for a file read now: its modification time, or kTimeUnsure when that lies
// within kCoarseTimeSpan of the clock (either side) or could not be read.
int64_t StoredFileTime(std::optional<int64_t> fileTime, int64_t now);

// Whether the database's file_times table has the columns this build reads and writes (one made
// by something else is left alone and unused).
bool FileTimesUsable(db::Database& d);
// Whether a row found for a file no longer describes it: it has an entry, and that entry is
// unsure or another time than the file's (a file whose time cannot be read is not judged).
bool RowOutdated(const CacheRow& row, std::optional<int64_t> fileTime);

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
  // Each writes the row and its file_times entry (fileTime as StoredFileTime gives it) in one
  // transaction.
  virtual void StoreNew(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values,
                        int64_t fileTime) = 0;
  virtual void Refresh(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values,
                       int64_t fileTime) = 0;
  // The file_times entry alone, for a row of an older build that is trusted as it is.
  virtual void RecordTime(int64_t size, const std::u16string& fileName, int64_t fileTime) = 0;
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
