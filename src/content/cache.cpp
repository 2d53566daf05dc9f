// The value cache on SQLite: set-up with its schema migration, lookup and store.
#include "content/cache.h"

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

std::u16string Num(int64_t v) { return text::Utf8ToUtf16(std::to_string(v)); }

class SqliteValueCache final : public ValueCache {
 public:
  SqliteValueCache(db::Database database, const TFieldHost& host) : FDatabase(std::move(database)) {
    for (const auto& s : host.FSources) FNames.push_back(s->FSourceName);
    // Source names are checked when read (letters, digits, '_'), so they can stand in the
    // statements as bracketed identifiers; every value is bound.
    std::string insert = "INSERT OR REPLACE INTO files (Modified, FileName, Size";
    std::string values = ") VALUES (?, ?, ?";
    std::string update = "UPDATE files SET Modified = ?";
    for (const auto& n : FNames) {
      insert += ", [" + n + "]";
      values += ", ?";
      update += ", [" + n + "] = ?";
    }
    FInsert = FDatabase.Prepare(insert + values + ");");
    FUpdate = FDatabase.Prepare(update + " WHERE Size = ? AND FileName = ?;");
    FLookup = FDatabase.Prepare("SELECT * FROM files WHERE Size = ? AND FileName = ? LIMIT 1;");
  }

  bool Lookup(int64_t size, const std::u16string& fileName, CacheRow& row) override {
    db::Statement& q = *FLookup;
    q.Reset();
    q.Bind(1, size).Bind(2, text::Utf16ToUtf8(fileName));
    if (!q.Step()) return false;
    if (q.Type("Modified") == db::ColumnType::Integer) row.modified = q.Int64("Modified");
    else row.modified.reset();
    row.values.clear();
    for (const auto& n : FNames) row.values.push_back(text::Utf8ToUtf16(q.Text(n)));
    q.Reset();
    return true;
  }

  void StoreNew(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values) override {
    // A file changed in place has a new size but the same name: INSERT OR REPLACE puts the new row
    // in place of the stale one instead of being refused by the unique name index (which would
    // leave the file to be read from MediaInfo on every request).
    db::Statement& s = *FInsert;
    s.Reset();
    s.Bind(1, int64_t{0}).Bind(2, text::Utf16ToUtf8(fileName)).Bind(3, size);
    for (size_t i = 0; i < FNames.size(); ++i) s.Bind(static_cast<int>(4 + i), Utf8At(values, i));
    s.Step();
    s.Reset();
  }

  void Refresh(int64_t size, const std::u16string& fileName, const std::vector<std::u16string>& values) override {
    db::Statement& s = *FUpdate;
    s.Reset();
    s.Bind(1, int64_t{0});
    int i = 2;
    for (size_t k = 0; k < FNames.size(); ++k) s.Bind(i++, Utf8At(values, k));
    s.Bind(i, size);
    s.Bind(i + 1, text::Utf16ToUtf8(fileName));
    s.Step();
    s.Reset();
  }

 private:
  static std::string Utf8At(const std::vector<std::u16string>& values, size_t i) {
    return i < values.size() ? text::Utf16ToUtf8(values[i]) : std::string();
  }

  db::Database FDatabase;
  std::vector<std::string> FNames;
  std::optional<db::Statement> FInsert, FUpdate, FLookup;
};

int64_t CountRows(db::Database& d, const std::string& sql) {
  db::Statement q = d.Prepare(sql);
  return q.Step() ? q.Int64(0) : 0;
}

// Steps 4 to 10 of the set-up on an open database; throws db::Error.
std::unique_ptr<ValueCache> PrepareSchema(db::Database d, const TFieldHost& host) {
  const auto& opts = config::Options();
  for (const char* pragma : {"PRAGMA temp_store = MEMORY;", "PRAGMA cache_size = 2000;", "PRAGMA synchronous = OFF;",
                             "PRAGMA count_changes = off;"})
    d.Execute(pragma);
  {
    db::Transaction t(d);
    std::string create = "CREATE TABLE IF NOT EXISTS files ([ID] INTEGER PRIMARY KEY, [FileName], [Size] INTEGER, [Modified] INTEGER";
    for (const auto& s : host.FSources) create += ", [" + s->FSourceName + "]";
    create += ");";
    d.Execute(create);
    d.Execute("CREATE UNIQUE INDEX IF NOT EXISTS filename_idx ON files(FileName);");
    t.Commit();
  }
  if (config::DetailMode()) {
    DebugLog(u"DBPath: " + opts.BasePath);
    DebugLog(u"Table \"Files\" have rows: " + Num(CountRows(d, "SELECT COUNT(*) FROM [files];")));
  }
  std::vector<std::string> columns;
  {
    db::Statement q = d.Prepare("PRAGMA table_info('files')");
    while (q.Step()) columns.push_back(q.Text(1));
  }
  if (config::DetailMode()) {
    DebugLog(u"Source fields count: " + Num(host.SourceCount()));
    DebugLog(u"DB fields count: " + Num(static_cast<int64_t>(columns.size()) - 4));
  }
  bool added = false;
  for (const auto& s : host.FSources) {
    bool present = false;
    for (const auto& c : columns)
      if (text::EqualsIgnoreAsciiCase(c, s->FSourceName)) present = true;
    if (present) continue;
    config::DetailLog(u"Field missed in DB: " + s->Name16);
    d.Execute("ALTER TABLE [files] ADD COLUMN [" + s->FSourceName + "];");
    d.Prepare("UPDATE [files] SET [" + s->FSourceName + "] = ?;").Bind(1, text::Utf16ToUtf8(opts.MissedField)).Step();
    d.Execute("UPDATE [files] SET Modified = 1;");
    columns.push_back(s->FSourceName);
    added = true;
  }
  if (config::DetailMode()) {
    DebugLog(u"Rows that need update: " + Num(CountRows(d, "SELECT COUNT(*) FROM [files] WHERE Modified = 1;")));
    if (added) DebugLog(u"Fields was added to database, older records can miss some information!");
  }
  return std::make_unique<SqliteValueCache>(std::move(d), host);
}

}  // namespace

std::unique_ptr<ValueCache> SetupDatabase(const TFieldHost& host) {
  const auto& opts = config::Options();
  if (!opts.UseBase) return nullptr;
  config::SetUseBase(false);
  std::u16string libPath = opts.SqlitePath;
  if (!config::LocateFile(config::Paths().PluginPath, libPath)) {
    auto system = config::ResolveLibraryFile(opts.SqlitePath, opts.SqlitePathText);
    if (!system) return nullptr;
    libPath = *system;
  }
  std::shared_ptr<db::Library> library;
  try {
    library = db::Library::Load(libPath);
  } catch (const db::Error&) {
    return nullptr;
  }
  config::SetUseBase(true);

  std::string target = ":memory:";
  if (!opts.MemoryBase) {
    const std::u16string folder = platform::FolderOf(opts.BasePath);
    if (platform::FileExists(opts.BasePath) || folder.empty() || platform::DirectoryExists(folder) ||
        platform::CreateDirectoryOneLevel(folder)) {
      target = text::Utf16ToUtf8(opts.BasePath);
    } else {
      config::DetailLog(u"Plugin can't create database file at given path, please check it. In-memory database created so far.");
    }
  }
  try {
    return PrepareSchema(db::Database(library, target), host);
  } catch (const db::Error& e) {
    if (target != ":memory:") {
      // A damaged or unreadable file must not cost the user the cache for this session.
      DebugLog(u"Cache database " + opts.BasePath + u" can't be used (" + text::Utf8ToUtf16(e.what()) +
               u"). In-memory database created so far.");
      try {
        return PrepareSchema(db::Database(library, ":memory:"), host);
      } catch (const db::Error& e2) {
        DebugLog(u"Cache switched off: " + text::Utf8ToUtf16(e2.what()));
      }
    } else {
      DebugLog(u"Cache switched off: " + text::Utf8ToUtf16(e.what()));
    }
  }
  config::SetUseBase(false);
  return nullptr;
}

}  // namespace corvina::content
