// Maintenance of the cache database file.
#include "content/cache_file.h"

#include "config/options.h"
#include "content/cache.h"
#include "db/database.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::content {

namespace {

// A file manager sharing the database holds its locks for milliseconds; a user's command may
// wait longer than a file-list request does.
constexpr int kToolBusyWaitMs = 3000;

const char* const kFixedColumns[] = {"ID", "FileName", "Size", "Modified"};

bool IsFixed(const std::string& column) {
  for (const char* c : kFixedColumns)
    if (text::EqualsIgnoreAsciiCase(column, c)) return true;
  return false;
}

std::string U8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

}  // namespace

struct CacheFile::Impl {
  std::u16string path;
  std::vector<std::string> configured;
  std::vector<std::string> columns;  // of the files table; empty when it has none yet
  bool times = false;                // the side table of modification times is there
  std::optional<db::Database> database;

  [[noreturn]] void Fail(const std::string& what) { throw CacheFileError(U8(path) + ": " + what); }

  // The damage checks the plugin's own set-up would trip over, without writing anything.
  void Check() {
    try {
      db::Statement check = database->Prepare("PRAGMA quick_check;");
      std::string verdict = check.Step() ? check.Text(0) : std::string("no answer");
      if (verdict != "ok") Fail("damaged (" + verdict + "); left as it is");
      bool otherTables = false;
      db::Statement tables = database->Prepare("SELECT name FROM sqlite_master WHERE type = 'table';");
      while (tables.Step())
        if (!text::EqualsIgnoreAsciiCase(tables.Text(0), "files") && !text::EqualsIgnoreAsciiCase(tables.Text(0), "file_times"))
          otherTables = true;
        else if (text::EqualsIgnoreAsciiCase(tables.Text(0), "file_times"))
          times = FileTimesUsable(*database);
      db::Statement info = database->Prepare("PRAGMA table_info('files')");
      while (info.Step()) columns.push_back(info.Text(1));
      if (columns.empty() && otherTables) Fail("holds other tables but no cache; left as it is");
      if (!columns.empty())
        for (const char* c : {"FileName", "Size", "Modified"}) {
          bool found = false;
          for (const auto& have : columns) found = found || text::EqualsIgnoreAsciiCase(have, c);
          if (!found) Fail(std::string("its files table has no ") + c + " column: not a cache; left as it is");
        }
    } catch (const db::Error& e) {
      if (e.Busy()) Fail("in use by another program (locked); try again when it is free");
      Fail(std::string("damaged (") + e.what() + "); left as it is");
    }
  }

  // The database's size as SQLite counts it: the file's, read through the connection that holds
  // it open (Windows lets no one else open a file this connection writes).
  int64_t Bytes() { return Count("PRAGMA page_count;") * Count("PRAGMA page_size;"); }

  int64_t Count(const std::string& sql) {
    db::Statement q = database->Prepare(sql);
    return q.Step() ? q.Int64(0) : 0;
  }
};

CacheFile::CacheFile(const std::vector<std::string>& configuredSources, const std::u16string& libraryFallback)
    : FImpl(std::make_unique<Impl>()) {
  const auto& opts = config::Options();
  FImpl->path = opts.BasePath;
  FImpl->configured = configuredSources;
  if (opts.MemoryBase) throw CacheFileError("MemoryBase is on: the cache lives in memory only, there is no file");
  // Opening would create it: a missing file stays missing.
  if (!platform::FileExists(FImpl->path)) FImpl->Fail("no cache database there");
  auto library = CacheLibraryFile();
  if (!library && !libraryFallback.empty() && platform::FileExists(libraryFallback)) library = libraryFallback;
  if (!library) throw CacheFileError("no SQLite library (SqlitePath " + U8(opts.SqlitePathText) + ")");
  try {
    FImpl->database.emplace(db::Library::Load(*library), U8(FImpl->path));
    FImpl->database->SetBusyTimeout(kToolBusyWaitMs);
  } catch (const db::Error& e) {
    FImpl->Fail(std::string("cannot be opened (") + e.what() + ")");
  }
  FImpl->Check();
}

CacheFile::~CacheFile() = default;

const std::u16string& CacheFile::Path() const { return FImpl->path; }

CacheStats CacheFile::Stats() {
  CacheStats s;
  try {
    s.fileBytes = FImpl->Bytes();
    s.freeBytes = FImpl->Count("PRAGMA freelist_count;") * FImpl->Count("PRAGMA page_size;");
    if (FImpl->columns.empty()) return s;
    s.rows = FImpl->Count("SELECT COUNT(*) FROM files;");
    s.toRefresh = FImpl->Count("SELECT COUNT(*) FROM files WHERE Modified = 1;");
    for (const auto& c : FImpl->columns) {
      if (IsFixed(c)) continue;
      s.sources.push_back(c);
      bool used = FImpl->configured.empty();
      for (const auto& n : FImpl->configured) used = used || text::EqualsIgnoreAsciiCase(n, c);
      if (!used) s.unusedSources.push_back(c);
    }
    db::Statement oldest = FImpl->database->Prepare("SELECT ID, FileName FROM files ORDER BY ID LIMIT 1;");
    if (oldest.Step()) {
      s.oldestId = oldest.Int64(0);
      s.oldestFile = oldest.Text(1);
    }
  } catch (const db::Error& e) {
    FImpl->Fail(e.Busy() ? std::string("in use by another program (locked); try again when it is free")
                         : std::string("cannot be read (") + e.what() + ")");
  }
  return s;
}

PurgeResult CacheFile::Purge() {
  PurgeResult r;
  if (FImpl->columns.empty()) return r;
  struct Row {
    int64_t id, size;
    std::string name;
  };
  std::vector<Row> remove;
  try {
    // The files are looked at without a lock held: a file manager sharing the database keeps
    // writing meanwhile, and only the removal itself takes the write lock.
    std::vector<Row> rows;
    {
      db::Statement q = FImpl->database->Prepare("SELECT ID, FileName, Size FROM files;");
      while (q.Step()) rows.push_back({q.Int64(0), q.Int64(2), q.Text(1)});
    }
    for (auto& row : rows) {
      ++r.checked;
      const std::u16string name = text::Utf8ToUtf16(row.name);
      if (!platform::FileExists(name)) {
        // A file can only be said to be gone when its folder is there to look in.
        const std::u16string folder = platform::FolderOf(name);
        if (folder.empty() || !platform::DirectoryExists(folder)) {
          ++r.unreachable;
        } else {
          ++r.missing;
          remove.push_back(std::move(row));
        }
        continue;
      }
      const int64_t now = platform::FileSize64(name);
      if (now < 0) {
        ++r.unreadable;
      } else if (now != row.size) {
        ++r.sizeChanged;
        remove.push_back(std::move(row));
      }
    }
    db::Transaction t(*FImpl->database, db::Transaction::Kind::Immediate);
    // A row written again meanwhile (a new ID, or the new size) is not the row judged.
    db::Statement del = FImpl->database->Prepare("DELETE FROM files WHERE ID = ? AND Size = ? AND FileName = ?;");
    for (const auto& row : remove) {
      del.Reset();
      del.Bind(1, row.id).Bind(2, row.size).Bind(3, row.name);
      del.Step();
    }
    del.Reset();
    // Times of rows no longer there (removed now, or replaced by an older build) go with them.
    if (FImpl->times)
      FImpl->database->Execute(
          "DELETE FROM file_times WHERE NOT EXISTS (SELECT 1 FROM files WHERE files.FileName = "
          "file_times.FileName AND files.Size = file_times.Size);");
    t.Commit();
  } catch (const db::Error& e) {
    FImpl->Fail(e.Busy() ? std::string("in use by another program (locked); nothing removed, try again when it is free")
                         : std::string("rows could not be removed (") + e.what() + "); nothing removed");
  }
  return r;
}

VacuumResult CacheFile::Vacuum() {
  VacuumResult r;
  try {
    r.bytesBefore = FImpl->Bytes();
    FImpl->database->Execute("VACUUM;");
    r.bytesAfter = FImpl->Bytes();
  } catch (const db::Error& e) {
    FImpl->Fail(e.Busy() ? std::string("in use by another program; not compacted, try again when it is free")
                         : std::string("not compacted (") + e.what() + ")");
  }
  return r;
}

}  // namespace corvina::content
