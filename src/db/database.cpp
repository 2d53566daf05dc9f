// The SQLite wrapper: library loading, connections, statements and transactions.
#include "db/database.h"

#include <climits>
#include <type_traits>
#include <utility>

#include "db/sqlite_api.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::db {

// ---- errors -------------------------------------------------------------------------------------

// Primary result codes (sqlite3.h); an extended code carries its primary code in the low byte.
bool Error::Busy() const {
  int primary = FCode & 0xFF;
  return primary == kSqliteBusy || primary == kSqliteLocked;
}

bool Error::Damaged() const {
  int primary = FCode & 0xFF;
  return primary == kSqliteCorrupt || primary == kSqliteNotADb;
}

bool Error::ReadOnly() const { return (FCode & 0xFF) == kSqliteReadOnly; }

bool Error::SchemaError() const {
  int primary = FCode & 0xFF;
  return primary == kSqliteError || primary == kSqliteSchema;
}

// ---- library ------------------------------------------------------------------------------------

namespace {

// Resolves every entry point; the name of the first one missing, or nullptr when all are there.
const char* ResolveApi(void* module, SqliteApi& api) {
  const char* missing = nullptr;
  auto resolve = [&](auto& ref, const char* name) {
    if (!platform::Resolve(module, name, ref) && missing == nullptr) missing = name;
  };
  resolve(api.open_v2, "sqlite3_open_v2");
  resolve(api.close, "sqlite3_close");
  resolve(api.errmsg, "sqlite3_errmsg");
  resolve(api.busy_timeout, "sqlite3_busy_timeout");
  resolve(api.exec, "sqlite3_exec");
  resolve(api.prepare_v2, "sqlite3_prepare_v2");
  resolve(api.finalize, "sqlite3_finalize");
  resolve(api.reset, "sqlite3_reset");
  resolve(api.bind_text, "sqlite3_bind_text");
  resolve(api.bind_int64, "sqlite3_bind_int64");
  resolve(api.bind_null, "sqlite3_bind_null");
  resolve(api.step, "sqlite3_step");
  resolve(api.column_count, "sqlite3_column_count");
  resolve(api.column_name, "sqlite3_column_name");
  resolve(api.column_type, "sqlite3_column_type");
  resolve(api.column_text, "sqlite3_column_text");
  resolve(api.column_bytes, "sqlite3_column_bytes");
  resolve(api.column_int64, "sqlite3_column_int64");
  return missing;
}

}  // namespace

std::shared_ptr<Library> Library::Load(const std::u16string& path) {
  // An empty name would load the running program itself on Linux.
  void* module = path.empty() ? nullptr : platform::LoadLibraryAt(path);
  if (module == nullptr) throw LibraryError("SQLite library cannot be loaded: " + text::U8(path), "");
  auto api = std::make_unique<SqliteApi>();
  if (const char* missing = ResolveApi(module, *api)) {
    platform::FreeLibraryHandle(module);
    throw LibraryError(std::string("SQLite library lacks the entry point ") + missing + ": " + text::U8(path),
                       missing);
  }
  return std::shared_ptr<Library>(new Library(module, std::move(api)));
}

Library::Library(void* module, std::unique_ptr<SqliteApi> api) : FModule(module), FApi(std::move(api)) {}

Library::~Library() { platform::FreeLibraryHandle(FModule); }

// ---- connection ---------------------------------------------------------------------------------

// One open sqlite3 connection. Shared by the Database and its statements, so it is closed only
// after the last statement is finalized (sqlite3_close refuses a connection with live statements).
class Connection {
 public:
  Connection(std::shared_ptr<Library> library, void* db) : FLibrary(std::move(library)), FDb(db) {}
  ~Connection() { Api().close(FDb); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const SqliteApi& Api() const { return FLibrary->Api(); }
  void* Db() const { return FDb; }
  [[noreturn]] void Fail(int rc) const { throw Error(Api().errmsg(FDb), rc); }
  void Check(int rc) const {
    if (rc != kSqliteOk) Fail(rc);
  }

 private:
  std::shared_ptr<Library> FLibrary;
  void* FDb;
};

// ---- statement ----------------------------------------------------------------------------------

Statement::Statement(std::shared_ptr<Connection> connection, void* statement)
    : FConnection(std::move(connection)), FStatement(statement) {}

Statement::Statement(Statement&& other) noexcept
    : FConnection(std::move(other.FConnection)), FStatement(std::exchange(other.FStatement, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (FStatement != nullptr) FConnection->Api().finalize(FStatement);
    FConnection = std::move(other.FConnection);
    FStatement = std::exchange(other.FStatement, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (FStatement != nullptr) FConnection->Api().finalize(FStatement);
}

void Statement::Check(int rc) const { FConnection->Check(rc); }

Statement& Statement::Bind(int index, std::string_view value) {
  if (value.size() > static_cast<size_t>(INT_MAX)) throw Error("text too long to bind");
  // A null pointer would bind NULL instead of the empty text.
  const char* data = value.data() != nullptr ? value.data() : "";
  Check(FConnection->Api().bind_text(FStatement, index, data, static_cast<int>(value.size()), kSqliteTransient));
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  Check(FConnection->Api().bind_int64(FStatement, index, value));
  return *this;
}

Statement& Statement::BindNull(int index) {
  Check(FConnection->Api().bind_null(FStatement, index));
  return *this;
}

bool Statement::Step() {
  int rc = FConnection->Api().step(FStatement);
  if (rc == kSqliteRow) return true;
  if (rc == kSqliteDone) return false;
  FConnection->Fail(rc);
}

void Statement::Reset() {
  // reset repeats the error of the last step; the statement is reset all the same, and that
  // error has been reported by Step already.
  FConnection->Api().reset(FStatement);
}

int Statement::ColumnCount() const { return FConnection->Api().column_count(FStatement); }

std::string Statement::ColumnName(int index) const {
  const char* name = FConnection->Api().column_name(FStatement, index);
  return name != nullptr ? std::string(name) : std::string();
}

int Statement::ColumnIndex(std::string_view name) const {
  int count = ColumnCount();
  for (int i = 0; i < count; ++i) {
    const char* column = FConnection->Api().column_name(FStatement, i);
    if (column != nullptr && text::EqualsIgnoreAsciiCase(std::string_view(column), name)) return i;
  }
  return -1;
}

int Statement::IndexOf(std::string_view name) const {
  int index = ColumnIndex(name);
  if (index < 0) throw Error("no such column: " + std::string(name));
  return index;
}

ColumnType Statement::Type(int index) const {
  return static_cast<ColumnType>(FConnection->Api().column_type(FStatement, index));
}

std::string Statement::Text(int index) const {
  const auto& api = FConnection->Api();
  const unsigned char* value = api.column_text(FStatement, index);
  if (value == nullptr) return {};
  // column_bytes after column_text: the length of the text form just made.
  int bytes = api.column_bytes(FStatement, index);
  return std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(bytes));
}

int64_t Statement::Int64(int index) const { return FConnection->Api().column_int64(FStatement, index); }

ColumnType Statement::Type(std::string_view name) const { return Type(IndexOf(name)); }
std::string Statement::Text(std::string_view name) const { return Text(IndexOf(name)); }
int64_t Statement::Int64(std::string_view name) const { return Int64(IndexOf(name)); }

// ---- database -----------------------------------------------------------------------------------

Database::Database(std::shared_ptr<Library> library, const std::string& fileName) {
  if (!library) throw Error("no SQLite library");
  void* db = nullptr;
  const SqliteApi& api = library->Api();
  int rc = api.open_v2(fileName.c_str(), &db, kSqliteOpenReadWrite | kSqliteOpenCreate, nullptr);
  if (rc != kSqliteOk) {
    // Even a failed open usually hands back a connection, which carries the message and must be
    // closed; without one SQLite could not allocate anything.
    std::string message = db != nullptr ? api.errmsg(db) : "out of memory";
    if (db != nullptr) api.close(db);
    throw Error(message, rc);
  }
  FConnection = std::make_shared<Connection>(std::move(library), db);
}

Database::~Database() = default;

void Database::Execute(const std::string& sql) {
  FConnection->Check(FConnection->Api().exec(FConnection->Db(), sql.c_str(), nullptr, nullptr, nullptr));
}

Statement Database::Prepare(const std::string& sql) {
  const auto& api = FConnection->Api();
  if (sql.size() > static_cast<size_t>(INT_MAX)) throw Error("statement text too long");
  void* raw = nullptr;
  const char* tail = nullptr;
  FConnection->Check(api.prepare_v2(FConnection->Db(), sql.data(), static_cast<int>(sql.size()), &raw, &tail));
  if (raw == nullptr) throw Error("no statement in the text: " + sql);
  Statement statement(FConnection, raw);
  // prepare_v2 compiles only the first statement and would silently drop the rest.
  if (tail != nullptr) {
    auto rest = static_cast<int>(sql.data() + sql.size() - tail);
    void* next = nullptr;
    FConnection->Check(api.prepare_v2(FConnection->Db(), tail, rest, &next, nullptr));
    if (next != nullptr) {
      api.finalize(next);
      throw Error("more than one statement in the text: " + sql);
    }
  }
  return statement;
}

void Database::SetBusyTimeout(int milliseconds) {
  FConnection->Check(FConnection->Api().busy_timeout(FConnection->Db(), milliseconds));
}

void Database::Begin() { Execute("BEGIN TRANSACTION;"); }
void Database::BeginImmediate() { Execute("BEGIN IMMEDIATE TRANSACTION;"); }
void Database::Commit() { Execute("COMMIT;"); }
void Database::Rollback() { Execute("ROLLBACK;"); }

// ---- transaction --------------------------------------------------------------------------------

Transaction::Transaction(Database& database, Kind kind) : FDatabase(database) {
  if (kind == Kind::Immediate) FDatabase.BeginImmediate();
  else FDatabase.Begin();
}

Transaction::~Transaction() {
  if (!FOpen) return;
  try {
    FDatabase.Rollback();
  } catch (const Error&) {
    // SQLite may have rolled back on its own already (after some errors); nothing is left open.
  }
}

void Transaction::Commit() {
  FDatabase.Commit();
  FOpen = false;
}

}  // namespace corvina::db
