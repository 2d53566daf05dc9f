// The value cache on SQLite: set-up with its schema migration, lookup and store, and what the
// cache does when its database is busy or damaged.
//
// Several host processes may share one database file (a 32- and a 64-bit Total Commander, two
// Double Commander windows). SQLite then makes a connection wait for another's lock; here every
// wait is bounded (kBusyWaitMs), a write that stays busy is retried once and otherwise kept for
// the next store, and a busy database is never taken for a damaged one. Only damage
// (SQLITE_CORRUPT, SQLITE_NOTADB) or a set-up that cannot be done replaces the file by a database
// in memory. The file keeps SQLite's rollback journal: write-ahead logging would make it
// unreadable to SQLite libraries older than 3.7.0 that older setups still load, and does not work
// on network folders.
#include "content/cache.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

#include "config/options.h"
#include "config/paths.h"
#include "db/database.h"
#include "log/threaded_log.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::content {

namespace {

using log::DebugLog;
using Clock = std::chrono::steady_clock;

const char* const kMemory = ":memory:";
const char16_t* const kBusyText = u"Cache database is busy: values are read from the files until it is free.";
const char16_t* const kDroppedText = u"Cache database stayed busy: rows were not stored: ";

std::u16string Num(int64_t v) { return text::Utf8ToUtf16(std::to_string(v)); }
std::u16string Message(const std::exception& e) { return text::Utf8ToUtf16(e.what()); }

int64_t CountRows(db::Database& d, const std::string& sql) {
  db::Statement q = d.Prepare(sql);
  return q.Step() ? q.Int64(0) : 0;
}

}  // namespace

bool FileTimesUsable(db::Database& d) {
  bool name = false, size = false, time = false;
  db::Statement q = d.Prepare("PRAGMA table_info('file_times')");
  while (q.Step()) {
    const std::string column = q.Text(1);
    name = name || text::EqualsIgnoreAsciiCase(column, "FileName");
    size = size || text::EqualsIgnoreAsciiCase(column, "Size");
    time = time || text::EqualsIgnoreAsciiCase(column, "MTime");
  }
  return name && size && time;
}

namespace {

// Resets a statement when the scope ends, whatever ends it: a statement left in the middle of
// its rows would keep its read lock and shut every other process out of the database.
class ResetOnExit {
 public:
  explicit ResetOnExit(db::Statement& s) : FStatement(s) { FStatement.Reset(); }
  ~ResetOnExit() { FStatement.Reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  db::Statement& FStatement;
};

// A row to write: a new row, the refresh of an existing one, or only the file_times entry of
// one. Text is UTF-8.
struct PendingRow {
  enum Kind { New, Refresh, TimeOnly } kind = New;
  int64_t size = 0;
  std::string fileName;
  std::vector<std::string> values;  // one per source
  int64_t fileTime = kTimeUnsure;
};

// The compiled statements, made once the schema is in place; time is empty when the database
// has no file_times table (a read-only file of an older build).
struct Statements {
  db::Statement insert, update, lookup;
  std::optional<db::Statement> time;
};

class SqliteValueCache final : public ValueCache {
 public:
  SqliteValueCache(std::shared_ptr<db::Library> library, std::string target, const TFieldHost& host)
      : FLibrary(std::move(library)), FTarget(std::move(target)) {
    for (const auto& s : host.FSources) {
      FNames.push_back(s->FSourceName);
      FNames16.push_back(s->Name16);
    }
  }

  // Rows still waiting for a busy database get one more chance before the connection closes.
  ~SqliteValueCache() override {
    std::lock_guard<std::mutex> lock(FLock);
    if (FPending.empty() || !On()) return;
    FReadBackOffUntil = FWriteBackOffUntil = {};
    Run(Access::Write, [&] { WritePending(); });
    if (!FPending.empty()) config::DetailLog(kDroppedText + Num(static_cast<int64_t>(FPending.size())));
  }

  // The set-up at initialization; false when the cache is off. A busy file stays in use: the
  // first request that finds it free completes the set-up.
  bool Start() {
    std::lock_guard<std::mutex> lock(FLock);
    try {
      FDatabase.emplace(FLibrary, FTarget);
    } catch (const db::Error& e) {
      Fallback(e);
    }
    Run(Access::Write, [] {});
    return On();
  }

  bool On() const override { return FOn.load(std::memory_order_acquire); }

  CacheLookup Lookup(int64_t size, const std::u16string& fileName, CacheRow& row) override {
    std::lock_guard<std::mutex> lock(FLock);
    CacheLookup result = CacheLookup::Unavailable;
    const std::string name = text::Utf16ToUtf8(fileName);
    Run(Access::Read, [&] {
      db::Statement& q = FStatements->lookup;
      ResetOnExit reset(q);
      q.Bind(1, size).Bind(2, name);
      if (!q.Step()) {
        result = CacheLookup::NotFound;
        return;
      }
      CacheRow found;
      if (q.Type("Modified") == db::ColumnType::Integer) found.modified = q.Int64("Modified");
      for (const auto& n : FNames) found.values.push_back(text::Utf8ToUtf16(q.Text(n)));
      // The joined time is the last column, read by place: a source may be called MTime too.
      const int last = q.ColumnCount() - 1;
      if (FStatements->time && q.Type(last) == db::ColumnType::Integer) found.fileTime = q.Int64(last);
      row = std::move(found);
      result = CacheLookup::Found;
    });
    return result;
  }

  void StoreNew(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values,
                int64_t fileTime) override {
    Store(PendingRow::New, size, fileName, &values, fileTime);
  }

  void Refresh(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values,
               int64_t fileTime) override {
    Store(PendingRow::Refresh, size, fileName, &values, fileTime);
  }

  void RecordTime(int64_t size, const std::u16string& fileName, int64_t fileTime) override {
    Store(PendingRow::TimeOnly, size, fileName, nullptr, fileTime);
  }

 private:
  void Store(PendingRow::Kind kind, int64_t size, const std::u16string& fileName,
             const std::vector<std::u16string>* values, int64_t fileTime) {
    std::lock_guard<std::mutex> lock(FLock);
    if (!On()) return;
    try {
      PendingRow r{kind, size, text::Utf16ToUtf8(fileName), {}, fileTime};
      if (values != nullptr)
        for (size_t i = 0; i < FNames.size(); ++i)
          r.values.push_back(i < values->size() ? text::Utf16ToUtf8((*values)[i]) : std::string());
      if (FPending.size() >= kMaxPendingRows) {
        FPending.pop_front();
        if (!FDroppedReported) config::DetailLog(kDroppedText + Num(1));
        FDroppedReported = true;
      }
      FPending.push_back(std::move(r));
    } catch (const std::exception&) {
      return;  // no memory for the row: it is not stored, as any failed store
    }
    Run(Access::Write, [&] { WritePending(); });
  }

  // Reading needs only that no other connection is writing its changes to the file; writing (and
  // the set-up, which may migrate) needs the write lock too. Each has its own back-off, so readers
  // that get through do not make every request wait again for a write lock held for long.
  enum class Access { Read, Write };

  // Runs op on the database, completing the set-up first when it is still to be done; true when
  // op ran to its end. A busy database is waited for at most kBusyWaitMs per attempt (one attempt
  // to read, kWriteAttempts to write) and then skipped, and for kBusyBackOffMs every operation of
  // that kind tries once without waiting. Damage, or a set-up that fails for another reason,
  // replaces the database by one in memory and runs op there; any other error skips this one
  // operation.
  template <class Op>
  bool Run(Access access, Op&& op) {
    int busy = 0;
    while (On() && FDatabase) {
      const bool write = access == Access::Write || !FStatements;
      Clock::time_point& backOff = write ? FWriteBackOffUntil : FReadBackOffUntil;
      const bool patient = Clock::now() >= backOff;
      bool settingUp = !FStatements;
      try {
        FDatabase->SetBusyTimeout(patient ? kBusyWaitMs : 0);
        if (settingUp) PrepareSchema();
        settingUp = false;
        op();
        FReadBackOffUntil = {};
        if (write) {
          FWriteBackOffUntil = {};
          FBusyReported = false;
        }
        return true;
      } catch (const db::Error& e) {
        if (e.Busy()) {
          if (settingUp) FSetUpWithWriteLock = true;
          if (patient && ++busy < (write ? kWriteAttempts : 1)) continue;
          if (patient) BackOff(backOff);
          return false;
        }
        if (e.Damaged() || settingUp) {
          Fallback(e);
          continue;
        }
        Skip(e);
        return false;
      } catch (const std::exception&) {
        return false;
      }
    }
    return false;
  }

  void BackOff(Clock::time_point& until) {
    until = Clock::now() + std::chrono::milliseconds(kBusyBackOffMs);
    if (!FBusyReported) config::DetailLog(kBusyText);
    FBusyReported = true;
  }

  // An error that neither a wait nor another database mends: this operation is skipped, and rows
  // that failed so are not kept. A statement whose table went away (the file was replaced by an
  // empty database) is compiled again, with the schema checked first, by the next operation.
  void Skip(const db::Error& e) {
    FPending.clear();
    if (e.SchemaError() || e.Code() == 0) FStatements.reset();
    std::u16string message = Message(e);
    if (message != FLastError) config::DetailLog(u"Cache database error: " + message);
    FLastError = message;
  }

  // The file cannot be used (damaged, or its set-up failed): the session goes on with a database
  // in memory, the file is left as it is. Failing that, the cache is off.
  void Fallback(const db::Error& e) {
    FStatements.reset();
    FDatabase.reset();
    if (FTarget != kMemory) {
      DebugLog(u"Cache database " + config::Options().BasePath + u" can't be used (" + Message(e) +
               u"). In-memory database created so far.");
      FTarget = kMemory;
      try {
        FDatabase.emplace(FLibrary, FTarget);
        return;
      } catch (const db::Error& e2) {
        DebugLog(u"Cache switched off: " + Message(e2));
      }
    } else {
      DebugLog(u"Cache switched off: " + Message(e));
    }
    FPending.clear();
    FOn.store(false, std::memory_order_release);
  }

  // Writes the rows waiting, all or none, in one transaction: a row and its file_times entry are
  // written together or not at all.
  void WritePending() {
    db::Transaction t(*FDatabase, db::Transaction::Kind::Immediate);
    for (const auto& r : FPending) WriteRow(r);
    t.Commit();
    FPending.clear();
  }

  void WriteRow(const PendingRow& r) {
    if (FStatements->time) {
      db::Statement& s = *FStatements->time;
      ResetOnExit reset(s);
      s.Bind(1, r.fileName).Bind(2, r.size).Bind(3, r.fileTime);
      s.Step();
    }
    if (r.kind == PendingRow::TimeOnly) return;
    int i = 1;
    if (r.kind == PendingRow::Refresh) {
      db::Statement& s = FStatements->update;
      ResetOnExit reset(s);
      s.Bind(i++, int64_t{0});
      for (const auto& v : r.values) s.Bind(i++, v);
      s.Bind(i++, r.size);
      s.Bind(i, r.fileName);
      s.Step();
    } else {
      db::Statement& s = FStatements->insert;
      ResetOnExit reset(s);
      s.Bind(i++, int64_t{0});
      s.Bind(i++, r.fileName);
      s.Bind(i++, r.size);
      for (const auto& v : r.values) s.Bind(i++, v);
      s.Step();
    }
  }

  // The pragmas, the table and its index, the migration of new sources, then the statements;
  // throws db::Error. The schema work is one transaction, so a column is never left added
  // without its rows flagged. A schema already in place needs only reading, which another
  // process's write lock allows, so the first attempt does not take the write lock; after a busy
  // attempt the set-up takes it first (a reader that comes to write while another connection
  // holds it fails at once instead of waiting), and then sees what a process starting at the same
  // time has just added. The log lines follow a successful commit, so a retry writes them once.
  void PrepareSchema() {
    const auto& opts = config::Options();
    db::Database& d = *FDatabase;
    for (const char* pragma : {"PRAGMA temp_store = MEMORY;", "PRAGMA cache_size = 2000;", "PRAGMA synchronous = OFF;",
                               "PRAGMA count_changes = off;"})
      d.Execute(pragma);
    std::vector<std::u16string> notes;
    bool times = false;
    auto detail = [&](std::u16string line) {
      if (config::DetailMode()) notes.push_back(std::move(line));
    };
    {
      std::optional<db::Transaction> t;
      try {
        t.emplace(d, FSetUpWithWriteLock ? db::Transaction::Kind::Immediate : db::Transaction::Kind::Deferred);
      } catch (const db::Error& e) {
        // A read-only file: without the write lock the statements below still do what needs no
        // writing.
        if (!e.ReadOnly()) throw;
        t.emplace(d);
      }
      std::string create =
          "CREATE TABLE IF NOT EXISTS files ([ID] INTEGER PRIMARY KEY, [FileName], [Size] INTEGER, [Modified] INTEGER";
      for (const auto& n : FNames) create += ", [" + n + "]";
      create += ");";
      d.Execute(create);
      d.Execute("CREATE UNIQUE INDEX IF NOT EXISTS filename_idx ON files(FileName);");
      // The files table stays as older builds made it; the modification times live beside it,
      // keyed like it (an entry belongs to the row of the same name and size).
      // A file_times table without the columns this build writes (made by something else) is
      // left alone: the rows serve without times, as in an older build's file.
      const bool present =
          CountRows(d, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'file_times';") > 0;
      times = present && FileTimesUsable(d);
      if (!present) {
        try {
          d.Execute("CREATE TABLE file_times ([FileName] PRIMARY KEY, [Size] INTEGER, [MTime] INTEGER);");
          times = true;
        } catch (const db::Error& e) {
          // A read-only file of an older build: its rows serve as they are, without times.
          if (!e.ReadOnly()) throw;
        }
      }
      if (config::DetailMode()) {
        detail(u"DBPath: " + opts.BasePath);
        detail(u"Table \"Files\" have rows: " + Num(CountRows(d, "SELECT COUNT(*) FROM [files];")));
      }
      std::vector<std::string> columns;
      {
        db::Statement q = d.Prepare("PRAGMA table_info('files')");
        while (q.Step()) columns.push_back(q.Text(1));
      }
      detail(u"Source fields count: " + Num(static_cast<int64_t>(FNames.size())));
      detail(u"DB fields count: " + Num(static_cast<int64_t>(columns.size()) - 4));
      bool added = false;
      for (size_t k = 0; k < FNames.size(); ++k) {
        const std::string& name = FNames[k];
        bool present = false;
        for (const auto& c : columns)
          if (text::EqualsIgnoreAsciiCase(c, name)) present = true;
        if (present) continue;
        detail(u"Field missed in DB: " + FNames16[k]);
        d.Execute("ALTER TABLE [files] ADD COLUMN [" + name + "];");
        d.Prepare("UPDATE [files] SET [" + name + "] = ?;").Bind(1, text::Utf16ToUtf8(opts.MissedField)).Step();
        d.Execute("UPDATE [files] SET Modified = 1;");
        columns.push_back(name);
        added = true;
      }
      if (config::DetailMode()) {
        detail(u"Rows that need update: " + Num(CountRows(d, "SELECT COUNT(*) FROM [files] WHERE Modified = 1;")));
        if (added) detail(u"Fields was added to database, older records can miss some information!");
      }
      t->Commit();
    }
    for (const auto& line : notes) DebugLog(line);

    // Source names are checked when read (letters, digits, '_'), so they can stand in the
    // statements as bracketed identifiers; every value is bound. A file changed in place has a new
    // size but the same name: INSERT OR REPLACE puts the new row in place of the stale one instead
    // of being refused by the unique name index (which would leave the file to be read from
    // MediaInfo on every request).
    std::string insert = "INSERT OR REPLACE INTO files (Modified, FileName, Size";
    std::string values = ") VALUES (?, ?, ?";
    std::string update = "UPDATE files SET Modified = ?";
    for (const auto& n : FNames) {
      insert += ", [" + n + "]";
      values += ", ?";
      update += ", [" + n + "] = ?";
    }
    if (times)
      FStatements.emplace(Statements{
          d.Prepare(insert + values + ");"), d.Prepare(update + " WHERE Size = ? AND FileName = ?;"),
          d.Prepare("SELECT files.*, file_times.MTime FROM files LEFT JOIN file_times ON file_times.FileName = "
                    "files.FileName AND file_times.Size = files.Size WHERE files.Size = ? AND files.FileName = ? "
                    "LIMIT 1;"),
          d.Prepare("INSERT OR REPLACE INTO file_times (FileName, Size, MTime) VALUES (?, ?, ?);")});
    else
      FStatements.emplace(Statements{d.Prepare(insert + values + ");"),
                                     d.Prepare(update + " WHERE Size = ? AND FileName = ?;"),
                                     d.Prepare("SELECT * FROM files WHERE Size = ? AND FileName = ? LIMIT 1;"),
                                     std::nullopt});
  }

  std::mutex FLock;
  std::atomic<bool> FOn{true};
  std::shared_ptr<db::Library> FLibrary;
  std::string FTarget;  // the file name (UTF-8) or ":memory:"
  std::optional<db::Database> FDatabase;
  std::optional<Statements> FStatements;  // set once the schema is in place
  std::vector<std::string> FNames;        // the source names, as in the columns
  std::vector<std::u16string> FNames16;
  std::deque<PendingRow> FPending;
  Clock::time_point FReadBackOffUntil{}, FWriteBackOffUntil{};
  bool FSetUpWithWriteLock = false;
  bool FBusyReported = false;  // once per busy spell, which a write that gets through ends
  bool FDroppedReported = false;
  std::u16string FLastError;
};

}  // namespace

int64_t StoredFileTime(std::optional<int64_t> fileTime, int64_t now) {
  if (!fileTime || *fileTime < 0) return kTimeUnsure;
  const int64_t distance = now > *fileTime ? now - *fileTime : *fileTime - now;
  return distance < kCoarseTimeSpan ? kTimeUnsure : *fileTime;
}

bool RowOutdated(const CacheRow& row, std::optional<int64_t> fileTime) {
  if (!row.fileTime || !fileTime) return false;
  return *row.fileTime == kTimeUnsure || *row.fileTime != *fileTime;
}

std::optional<std::u16string> CacheLibraryFile() {
  const auto& opts = config::Options();
  std::u16string libPath = opts.SqlitePath;
  if (config::LocateFile(config::Paths().PluginPath, libPath)) return libPath;
  return config::ResolveLibraryFile(opts.SqlitePath, opts.SqlitePathText);
}

std::unique_ptr<ValueCache> SetupDatabase(const TFieldHost& host) {
  const auto& opts = config::Options();
  if (!opts.UseBase) return nullptr;
  auto libPath = CacheLibraryFile();
  if (!libPath) return nullptr;
  std::shared_ptr<db::Library> library;
  try {
    library = db::Library::Load(*libPath);
  } catch (const db::Error&) {
    return nullptr;
  }

  std::string target = kMemory;
  if (!opts.MemoryBase) {
    const std::u16string folder = platform::FolderOf(opts.BasePath);
    if (platform::FileExists(opts.BasePath) || folder.empty() || platform::DirectoryExists(folder) ||
        platform::CreateDirectoryOneLevel(folder)) {
      target = text::Utf16ToUtf8(opts.BasePath);
    } else {
      config::DetailLog(u"Plugin can't create database file at given path, please check it. In-memory database created so far.");
    }
  }
  auto cache = std::make_unique<SqliteValueCache>(std::move(library), std::move(target), host);
  if (!cache->Start()) return nullptr;
  return cache;
}

}  // namespace corvina::content
