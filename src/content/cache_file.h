// The cache database file as a user maintains it (corvina cache): what it holds, removing the
// rows of files that are gone or changed, compacting it. Only a file that the plugin itself would
// use is touched: a missing file is not created, and a damaged one, or one that holds no cache,
// is reported and left exactly as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvina::content {

// Why the file cannot be worked on; what() is the message for the user.
class CacheFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CacheStats {
  int64_t rows = 0;
  int64_t toRefresh = 0;   // rows flagged Modified = 1 (written before a source existed)
  int64_t fileBytes = 0;
  int64_t freeBytes = 0;   // pages a vacuum gives back
  std::vector<std::string> sources;        // the source columns, in table order
  std::vector<std::string> unusedSources;  // those the configuration no longer defines
  std::optional<std::string> oldestFile;   // the row written first that is still there
  int64_t oldestId = 0;
};

struct PurgeResult {
  int64_t checked = 0;
  int64_t missing = 0;      // rows removed: the file is gone from a folder that is there
  int64_t sizeChanged = 0;  // rows removed: the file has another size now
  int64_t unreachable = 0;  // rows kept: the folder is not there (a drive not connected?)
  int64_t unreadable = 0;   // rows kept: the file is there but its size cannot be read now
};

struct VacuumResult {
  int64_t bytesBefore = 0, bytesAfter = 0;
};

class CacheFile {
 public:
  // Opens the database at BasePath with the SQLite library of SqlitePath (or libraryFallback
  // when the options name none that exists), for the sources configured (names; may be empty).
  // Throws CacheFileError: MemoryBase on, no file at BasePath, no library, a damaged file, a
  // file that holds other tables but no cache.
  CacheFile(const std::vector<std::string>& configuredSources, const std::u16string& libraryFallback);
  ~CacheFile();
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  const std::u16string& Path() const;
  CacheStats Stats();
  // Throws CacheFileError when another program holds the database locked.
  PurgeResult Purge();
  VacuumResult Vacuum();

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace corvina::content
