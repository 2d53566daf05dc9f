// The value cache: one row per file in an SQLite table, keyed by file name and size, one column
// per source.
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

class ValueCache {
 public:
  virtual ~ValueCache() = default;
  // Throws on any database error.
  virtual bool Lookup(int64_t size, const std::u16string& fileName, CacheRow& row) = 0;
  virtual void StoreNew(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values) = 0;
  virtual void Refresh(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values) = 0;
};

// Sets up the cache database for the sources when UseBase is on; switches UseBase off and returns
// nullptr when the cache cannot be had. Never throws: a damaged or unreadable database file falls
// back to a database in memory, and failing that the cache is off; both are logged.
std::unique_ptr<ValueCache> SetupDatabase(const TFieldHost& host);

}  // namespace corvina::content
