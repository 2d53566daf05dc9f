// The SQLite wrapper against the real SQLite library: round trips through bound parameters,
// files, damaged files, errors, transactions and the library's own faults.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "db/database.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace corvina::db {
namespace {

using text::U16;
using text::U8;

using testsupport::EnvOr;
std::u16string SqlitePath() { return EnvOr("CORVINA_TEST_SQLITE", CORVINA_TEST_SQLITE_DEFAULT); }
std::u16string LackingPath() { return EnvOr("CORVINA_TEST_SQLITE_LACKING", CORVINA_TEST_SQLITE_LACKING_DEFAULT); }

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  // A failed creation is stored as the empty path, the one sign of failure that Ok and the
  // destructor look at.
  TempFolder() : FPath(platform::CreateTempDirectory(u"corvina-db-").value_or(u"")) {}
  // The check keeps a failed creation from handing an empty path to RemoveTree. Tests declare the
  // folder before their connections, so C++ destroys it last, when the files inside are closed
  // again.
  ~TempFolder() {
    if (!FPath.empty()) platform::RemoveTree(FPath);
  }
  // With an empty FPath the result would be a path at the root of the file system, so tests assert
  // Ok before they call this.
  std::u16string Path(const std::u16string& name) const { return FPath + platform::kPathDelimiter + name; }
  bool Ok() const { return !FPath.empty(); }

 private:
  std::u16string FPath;
};

// A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use lib without
// checking it for null.
class Sqlite : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_THROW(lib = Library::Load(SqlitePath())) << U8(SqlitePath()); }
  std::shared_ptr<Library> lib;
};

// Text that would break or change a statement if it were ever written into statement text.
const std::string kHostile = "Тест \"quoted\" it's [files]; DROP TABLE files; -- é\xF0\x9F\x8E\xB5";

TEST_F(Sqlite, ValuesRoundTripThroughBoundParameters) {
  Database db(lib, ":memory:");
  // FileName and Title have no declared type, so SQLite applies no conversion to them and a value
  // comes back with the type it was bound with. ID is left out of the inserts below; as an INTEGER
  // PRIMARY KEY it is filled in by SQLite.
  db.Execute("CREATE TABLE files ([ID] INTEGER PRIMARY KEY, [FileName], [Size] INTEGER, [Title]);");
  auto insert = db.Prepare("INSERT INTO files (FileName, Size, Title) VALUES (?, ?, ?);");
  // Parameters count from 1. The size does not fit 32 bits: cut down it would come back as
  // 705032704. A default string_view has a null data pointer, which sqlite3_bind_text would take
  // as NULL, so the wrapper has to tell empty text from no value.
  insert.Bind(1, kHostile).Bind(2, int64_t{5000000000}).Bind(3, std::string_view());
  // Step answers true when a row is ready and false when the statement has finished; an INSERT
  // yields no rows.
  EXPECT_FALSE(insert.Step());
  // SQLite refuses new bindings on a statement that has been stepped and not reset. A reset keeps
  // the old bindings, so all three parameters are bound again for the second row.
  insert.Reset();
  insert.Bind(1, "second").Bind(2, int64_t{-1}).BindNull(3);
  EXPECT_FALSE(insert.Step());

  auto select = db.Prepare("SELECT * FROM files WHERE Size = ? AND FileName = ?;");
  select.Bind(1, int64_t{5000000000}).Bind(2, kHostile);
  ASSERT_TRUE(select.Step());
  // Result columns count from 0, unlike parameters: ID is 0, FileName 1, Size 2 and Title 3.
  EXPECT_EQ(select.ColumnCount(), 4);
  EXPECT_EQ(select.ColumnName(1), "FileName");
  EXPECT_EQ(select.Text(1), kHostile);
  EXPECT_EQ(select.Text("filename"), kHostile);  // names found without regard to case
  EXPECT_EQ(select.Int64("SIZE"), 5000000000);
  // Empty text stays text; it is not turned into NULL.
  EXPECT_EQ(select.Type("Title"), ColumnType::Text);
  EXPECT_EQ(select.Text("Title"), "");
  // Looking up an unknown name only answers -1, while reading a value through it throws.
  EXPECT_EQ(select.ColumnIndex("NoSuchColumn"), -1);
  EXPECT_THROW(select.Text("NoSuchColumn"), Error);
  EXPECT_FALSE(select.Step());

  select.Reset();
  select.Bind(1, int64_t{-1}).Bind(2, "second");
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(select.Type(3), ColumnType::Null);
  // NULL also reads as empty text, so only Type tells it from the empty Title of the first row.
  EXPECT_EQ(select.Text(3), "");
  EXPECT_EQ(select.Type(0), ColumnType::Integer);

  // Nothing of the hostile text reached the schema.
  auto count = db.Prepare("SELECT COUNT(*) FROM [files];");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Int64(0), 2);
}

TEST_F(Sqlite, FileDatabaseUnderANonAsciiNamePersists) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  std::u16string file = folder.Path(u"база данных.db");
  {
    Database db(lib, U8(file));
    // Execute accepts several statements in one string. Without synchronous writes SQLite does not
    // wait for the disk, which does no harm here since the file need not survive a power cut.
    db.Execute("CREATE TABLE t (v); PRAGMA synchronous = OFF;");
    // The temporary statement is finalized at the end of this line, before the connection closes
    // at the end of the block.
    db.Prepare("INSERT INTO t VALUES (?);").Bind(1, kHostile).Step();
  }
  // SQLite got the name as UTF-8 and the platform call gets it as UTF-16; finding the file shows
  // that both mean the same name.
  EXPECT_TRUE(platform::FileExists(file));
  Database db(lib, U8(file));
  auto read = db.Prepare("SELECT v FROM t;");
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Text(0), kHostile);
}

TEST_F(Sqlite, DamagedFileGivesAnError) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  std::u16string file = folder.Path(u"base.db");
  // The content must not be empty, because SQLite takes an empty file for a new database. These
  // 4117 bytes are long enough for a header but do not begin with SQLite's signature.
  ASSERT_TRUE(platform::WriteFileBytes(file, std::string(4096, '\x5A') + "not a database at all"));
  // SQLite reads the file at the first statement, not at open.
  std::optional<Database> db;
  // The optional lets the connection outlive the block that the macro puts around its statement.
  ASSERT_NO_THROW(db.emplace(lib, U8(file)));
  try {
    db->Execute("CREATE TABLE IF NOT EXISTS files ([ID] INTEGER PRIMARY KEY);");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), 26);  // SQLITE_NOTADB
    EXPECT_STREQ(e.what(), "file is not a database");
    EXPECT_TRUE(e.Damaged());
    EXPECT_FALSE(e.Busy());
  }
  // The failed statement leaves the connection usable for calls, but the next one meets the same
  // damage.
  EXPECT_THROW(db->Prepare("SELECT COUNT(*) FROM files;"), Error);
}

// A lock another connection holds makes a statement fail as busy once its wait is over: never
// as damage, and the database serves again when the lock is gone.
TEST_F(Sqlite, LockedDatabaseIsBusyNotDamaged) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string file = U8(folder.Path(u"base.db"));
  // Two connections lock against each other even within one process.
  Database holder(lib, file), other(lib, file);
  holder.Execute("CREATE TABLE t (v);");
  // Both connections run on one thread, so the lock cannot go away during the wait; a short
  // timeout just brings the expected error sooner.
  other.SetBusyTimeout(20);
  auto expectBusy = [&](const std::function<void()>& run) {
    try {
      run();
      // ADD_FAILURE does not return, so the holder's locks are still released by the steps that
      // follow.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_TRUE(e.Busy()) << e.what();
      EXPECT_FALSE(e.Damaged());
    }
  };
  // Only the write lock held: others read, but cannot begin writing.
  holder.BeginImmediate();
  holder.Execute("INSERT INTO t VALUES (1);");
  // The temporary statement ends with this line and gives up its read lock, which would otherwise
  // block BEGIN EXCLUSIVE below.
  EXPECT_NO_THROW(other.Prepare("SELECT COUNT(*) FROM t;").Step());
  expectBusy([&] { other.BeginImmediate(); });
  expectBusy([&] { other.Execute("INSERT INTO t VALUES (2);"); });
  holder.Rollback();
  // Every lock held: even reading is busy.
  holder.Execute("BEGIN EXCLUSIVE;");
  // Prepare may already need to read the schema from the locked file, so it is inside the lambda
  // along with Step.
  expectBusy([&] { other.Prepare("SELECT COUNT(*) FROM t;").Step(); });
  holder.Commit();
  {
    Transaction t(other, Transaction::Kind::Immediate);
    other.Execute("INSERT INTO t VALUES (3);");
    t.Commit();
  }
  auto q = holder.Prepare("SELECT v FROM t;");
  ASSERT_TRUE(q.Step());
  // Row 1 was rolled back and row 2 refused, which leaves 3 as the only row.
  EXPECT_EQ(q.Int64(0), 3);
  EXPECT_FALSE(q.Step());
}

TEST_F(Sqlite, ErrorsCarrySqlitesMessage) {
  Database db(lib, ":memory:");
  db.Execute("CREATE TABLE files ([FileName]); CREATE UNIQUE INDEX filename_idx ON files(FileName);");
  struct Case {
    const char* what;
    std::function<void()> run;
    // Code 0 is SQLite's success code: in those cases SQLite accepted the text it was given and
    // the wrapper itself raises the error.
    int code;
    const char* message;  // a part of SQLite's message
  };
  const Case cases[] = {
      {"syntax error", [&] { db.Execute("CREATE TABLE (;"); }, 1, "syntax error"},
      {"missing table", [&] { db.Prepare("SELECT * FROM missing_table;"); }, 1, "no such table: missing_table"},
      {"unique index refuses a second row",
       [&] {
         auto insert = db.Prepare("INSERT INTO files VALUES (?);");
         insert.Bind(1, "a.mkv").Step();
         // The binding survives the reset, so the second Step inserts "a.mkv" again and meets the
         // unique index.
         insert.Reset();
         insert.Step();
       },
       19, "UNIQUE constraint failed: files.FileName"},
      {"parameter out of range", [&] { db.Prepare("SELECT ?;").Bind(2, "x"); }, 25, "column index out of range"},
      {"two statements", [&] { db.Prepare("SELECT 1; SELECT 2;"); }, 0, "more than one statement"},
      {"second statement with an error", [&] { db.Prepare("SELECT 1; SELEC 2;"); }, 1, "syntax error"},
      {"no statement", [&] { db.Prepare("  -- nothing\n"); }, 0, "no statement"},
      {"unopenable path", [&] { Database unopenable(lib, "/no/such/folder/base.db"); }, 14, "unable to open database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A statement with a trailing semicolon and blanks is one statement.
  EXPECT_NO_THROW(db.Prepare("SELECT 1;  \n"));
}

TEST_F(Sqlite, Transactions) {
  Database db(lib, ":memory:");
  db.Execute("CREATE TABLE t (v);");
  // The statement is local to the lambda and is finalized on return, so no unfinished read is left
  // open when the next transaction begins or ends.
  auto count = [&] {
    auto q = db.Prepare("SELECT COUNT(*) FROM t;");
    q.Step();
    return q.Int64(0);
  };
  db.Begin();
  db.Execute("INSERT INTO t VALUES (1);");
  db.Rollback();
  EXPECT_EQ(count(), 0);
  db.Begin();
  db.Execute("INSERT INTO t VALUES (1);");
  db.Commit();
  EXPECT_EQ(count(), 1);
  {
    Transaction guard(db);
    db.Execute("INSERT INTO t VALUES (2);");
  }  // left without Commit: rolled back
  EXPECT_EQ(count(), 1);
  {
    Transaction guard(db);
    db.Execute("INSERT INTO t VALUES (2);");
    guard.Commit();
  }
  EXPECT_EQ(count(), 2);
  EXPECT_THROW(db.Commit(), Error);  // no transaction is open
}

TEST_F(Sqlite, StatementKeepsItsConnectionAndLibrary) {
  std::optional<Statement> statement;
  {
    // The Library is passed as a temporary, so the test holds no pointer to it. Once db is
    // destroyed at the end of the block, the statement has to keep what it needs alive by itself.
    auto db = std::make_unique<Database>(Library::Load(SqlitePath()), ":memory:");
    db->Execute("CREATE TABLE t (v); INSERT INTO t VALUES ('kept');");
    statement.emplace(db->Prepare("SELECT v FROM t;"));
  }
  ASSERT_TRUE(statement->Step());
  EXPECT_EQ(statement->Text("v"), "kept");
}

TEST(SqliteLibrary, MissingLibraryOrEntryPoint) {
  for (const std::u16string path : {u"/no/such/libsqlite3.so", u""}) {
    try {
      Library::Load(path);
      ADD_FAILURE() << "loaded " << U8(path);
    } catch (const LibraryError& e) {
      // An empty name means that the library itself did not load; a filled one means that it
      // loaded but lacks that function.
      EXPECT_EQ(e.MissingEntryPoint(), "");
      EXPECT_NE(std::string(e.what()).find("cannot be loaded"), std::string::npos);
    }
  }
  try {
    Library::Load(LackingPath());
    ADD_FAILURE() << "loaded the stand-in";
  } catch (const LibraryError& e) {
    // Only one function is absent from that library, so the reported name does not depend on the
    // order in which entry points are looked up.
    EXPECT_EQ(e.MissingEntryPoint(), "sqlite3_exec");
    EXPECT_NE(std::string(e.what()).find("sqlite3_exec"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvina::db
