/*
 * Tests CADODataBase, a connection over SQLite opened from a string of Key=Value pairs, together
 * with its recordset, its transaction guard and its error report texts. The fixture creates a
 * database file in a fresh temporary folder, opens it, and creates table T with a unique text key.
 * The tests cover reopening from the stored string, the error records, bound values, transactions,
 * the busy timeout, WAL mode, per-thread handles and their content marks, memory mapping, a file
 * renamed over the open one, and read-only opening that leaves the file and its side files
 * unchanged. Raw sqlite3 handles serve as a second, independent connection to lock or inspect the
 * file.
 */
#include "storage/ado_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "storage/ado_recordset.h"
#include "storage/schema.h"

namespace {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the XXXXXX in place with a unique suffix, creates the folder and returns
    // that same buffer.
    std::string pattern = "/tmp/velkor-adodb-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  // Removes the folder and everything in it, including any -wal and -shm files left beside a
  // database.
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ConnectionString(const std::string& path) {
  return "Provider=SQLite;Data Source=" + path + ";Jet OLEDB:Database Password=secret";
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a missing file gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long CountRows(CADODataBase& db, const std::string& table) {
  CADORecordset rs(&db);
  // -1 marks a failed query, such as a table that does not exist, as distinct from a count of 0.
  if (!rs.Open("SELECT count(*) FROM " + table)) return -1;
  long n = -1;
  rs.GetFieldValue(0, n);
  return n;
}

class AdoDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("CJHB.mdb");
    ASSERT_TRUE(CreateDatabaseFile(path_));
    ASSERT_TRUE(db_.Open(ConnectionString(path_)));
    // k is UNIQUE, so inserting a duplicate gives a constraint failure for the error tests.
    ASSERT_TRUE(db_.Execute("CREATE TABLE T (k TEXT NOT NULL UNIQUE, v INTEGER)"));
  }

  // Members are destroyed in reverse order, so db_ closes the file before dir_ removes the folder.
  TempDir dir_;
  std::string path_;
  CADODataBase db_;
};

}  // namespace

TEST(DataSourceOfTest, FindsThePathAmongOtherKeys) {
  EXPECT_EQ(DataSourceOf("Provider=X;Data Source=/a/b.mdb;Password=p"), "/a/b.mdb");
  // The key is matched without regard to case, and spaces around the key and the value are trimmed
  // while inner spaces are kept.
  EXPECT_EQ(DataSourceOf("data source = /a/b c.mdb ;Provider=X"), "/a/b c.mdb");
  // A quoted value may contain the ';' separator.
  EXPECT_EQ(DataSourceOf("Provider=X;Data Source=\"/a;b.mdb\";Password=p"), "/a;b.mdb");
  EXPECT_EQ(DataSourceOf("Provider=X;Password=p"), "");
  EXPECT_EQ(DataSourceOf(""), "");
}

TEST_F(AdoDatabaseTest, EmptyStringReopensTheStoredOne) {
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('a', 1)"));
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  // An empty string reopens with the string kept from the last Open.
  ASSERT_TRUE(db_.Open(""));
  EXPECT_TRUE(db_.IsOpen());
  EXPECT_EQ(db_.GetConnectionString(), ConnectionString(path_));
  EXPECT_EQ(CountRows(db_, "T"), 1);
}

TEST(AdoDatabaseOpenTest, EmptyStringWithNoneStoredFails) {
  CADODataBase db;
  EXPECT_FALSE(db.Open(""));
  EXPECT_FALSE(db.IsOpen());
  // rfind with position 0 checks for a prefix: the report starts with an empty connection string
  // line.
  EXPECT_EQ(db.GetLastErrorText().rfind("Connection String = \nCADODataBase Error\n\tCode = ", 0), 0u)
      << db.GetLastErrorText();
}

TEST_F(AdoDatabaseTest, OpenOnAnOpenObjectClosesFirst) {
  const std::string other = dir_.File("Other.mdb");
  ASSERT_TRUE(CreateDatabaseFile(other));
  // A write lock on the first file shows whether its handle is really closed.
  ASSERT_TRUE(db_.BeginTrans());
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('pending', 1)"));

  // Opening again closes the first connection first, which rolls back its pending insert and
  // releases its write lock.
  ASSERT_TRUE(db_.Open(ConnectionString(other)));
  EXPECT_EQ(db_.GetConnectionString(), ConnectionString(other));
  // Only the handle on the new file remains.
  EXPECT_EQ(db_.OpenHandleCount(), 1u);
  EXPECT_EQ(CountRows(db_, "T"), -1);  // the other file has no table T

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The raw write succeeds only because no connection still holds the write lock.
  EXPECT_EQ(sqlite3_exec(raw, "INSERT INTO T (k, v) VALUES ('free', 2)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT count(*) FROM T WHERE k = 'pending'", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);  // the open transaction was rolled back
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

TEST(AdoDatabaseOpenTest, FailingOpenLeavesTheFullRecordAndCreatesNothing) {
  TempDir dir;
  const std::string missing = dir.File("missing.mdb");
  const std::string cs = ConnectionString(missing);
  CADODataBase db;
  EXPECT_FALSE(db.Open(cs));
  EXPECT_FALSE(db.IsOpen());
  // The full report lists the connection string, the error kind, the code as eight hex digits (14
  // is 0000000e), its meaning, the source and SQLite's description.
  EXPECT_EQ(db.GetLastErrorText(), "Connection String = " + cs +
                                       "\nCADODataBase Error\n\tCode = 0000000e\n\tCode meaning = unable to open "
                                       "database file\n\tSource = SQLite\n\tDescription = unable to open database "
                                       "file\n");
  EXPECT_EQ(db.GetLastError(), static_cast<DWORD>(SQLITE_CANTOPEN));
  EXPECT_EQ(db.GetLastErrorDescription(), "unable to open database file");
  // The open does not create the file, so a missing path stays missing.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(AdoDatabaseOpenTest, RandomBytesFailAndKeepTheirBytes) {
  TempDir dir;
  const std::string path = dir.File("CJHB.mdb");
  std::string bytes(8192, '\0');
  std::mt19937 random(42);
  // A fixed seed gives the same 8 KB every run.
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  CADODataBase db;
  EXPECT_FALSE(db.Open(ConnectionString(path)));
  EXPECT_EQ(db.GetLastError(), static_cast<DWORD>(SQLITE_NOTADB));
  EXPECT_NE(db.GetLastErrorText().find("\tDescription = file is not a database\n"), std::string::npos);
  // A failed open must neither rewrite the file nor leave a log beside it.
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_EQ(DatabaseErrorForUser(db.GetLastErrorText()), "数据库文件已损坏");
  EXPECT_FALSE(db.Execute("SELECT 1"));  // later statements fail with their record
  // A statement on a connection that failed to open is recorded as SQLITE_MISUSE.
  EXPECT_EQ(db.GetLastError(), static_cast<DWORD>(SQLITE_MISUSE));
}

// A search's report starts with its query, whose text may name a column "...Code = ?":
// the reason is the report's own code, not a number read there.
TEST(DatabaseErrorForUserTest, AQueryNamingACodeColumnKeepsTheReportsReason) {
  const std::string report = "Query = SELECT StockName FROM StockInfo WHERE SB_Date = ?1 AND StockCode = ?2\n" +
                             FormatErrorReport("CADORecordset Error", SQLITE_CORRUPT, "database disk image is malformed");
  // The code is read from the report's own Code line, not from "StockCode = ?2" in the query text.
  EXPECT_EQ(DatabaseErrorForUser(report), "数据库文件已损坏");
}

TEST_F(AdoDatabaseTest, FailingExecuteReturnsFalseWithItsRecord) {
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('a', 1)"));
  EXPECT_FALSE(db_.Execute("INSERT INTO T (k, v) VALUES ('a', 2)"));
  EXPECT_EQ(db_.GetLastError(), static_cast<DWORD>(SQLITE_CONSTRAINT_UNIQUE));
  // The code is the extended one, 0x813, while the meaning line gives the general "constraint
  // failed".
  EXPECT_EQ(db_.GetLastErrorText(), "Connection String = " + ConnectionString(path_) +
                                        "\nCADODataBase Error\n\tCode = 00000813\n\tCode meaning = constraint "
                                        "failed\n\tSource = SQLite\n\tDescription = UNIQUE constraint failed: T.k\n");
  // A failed statement reports zero rows affected.
  EXPECT_EQ(db_.GetRecordsAffected(), 0);

  EXPECT_FALSE(db_.Execute("INSERT INTO Nowhere VALUES (1)"));
  EXPECT_EQ(db_.GetLastErrorDescription(), "no such table: Nowhere");
}

TEST_F(AdoDatabaseTest, ExecuteRefusesWrongValueCountsAndSecondStatements) {
  // One value for two placeholders is refused with SQLITE_RANGE before anything runs.
  EXPECT_FALSE(db_.Execute("INSERT INTO T (k, v) VALUES (?, ?)", {"only one"}));
  EXPECT_EQ(db_.GetLastError(), static_cast<DWORD>(SQLITE_RANGE));
  // A second statement after the semicolon is refused and the first one does not run either, as
  // the count of 0 shows; blank text is refused too.
  EXPECT_FALSE(db_.Execute("INSERT INTO T (k) VALUES ('x'); DELETE FROM T"));
  EXPECT_FALSE(db_.Execute("   "));
  EXPECT_EQ(CountRows(db_, "T"), 0);
  // A trailing semicolon and whitespace after a single statement are accepted.
  EXPECT_TRUE(db_.Execute("INSERT INTO T (k) VALUES ('x');  \n"));
}

TEST_F(AdoDatabaseTest, RecordsAffectedAndLastInsertRowId) {
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES (?, ?)", {"a", 1}));
  EXPECT_EQ(db_.LastInsertRowId(), 1);
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES (?, ?)", {"b", 1}));
  ASSERT_TRUE(db_.Execute("UPDATE T SET v = ? WHERE v = ?", {5, 1}));
  // Both rows had v = 1, so the update changed 2 rows.
  EXPECT_EQ(db_.GetRecordsAffected(), 2);
  ASSERT_TRUE(db_.Execute("SELECT k FROM T"));
  EXPECT_EQ(db_.GetRecordsAffected(), -1) << "a query changes nothing, whatever ran before it";
}

TEST_F(AdoDatabaseTest, BoundTextIsStoredUnchangedAndNeverSpliced) {
  std::vector<std::string> statements;
  // The trace receives each statement's text as sent, and it must equal the placeholder text, so
  // no value was put into the SQL.
  db_.SetStatementTrace([&](const std::string& sql) { statements.push_back(sql); });
  // Quotes, LIKE wildcards, a newline and a statement separator inside values.
  const std::vector<std::string> texts = {"O'Brien", "100%", "a_b", "say \"hi\"", "line1\nline2", "中国'; DROP TABLE T; --"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // v is the index, so ORDER BY v reads the texts back in this order.
    ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES (?, ?)", {texts[i], static_cast<int>(i)}));
  }
  db_.SetStatementTrace(nullptr);

  ASSERT_EQ(statements.size(), texts.size());
  for (const auto& sql : statements) EXPECT_EQ(sql, "INSERT INTO T (k, v) VALUES (?, ?)");

  CADORecordset rs(&db_);
  ASSERT_TRUE(rs.Open("SELECT k FROM T ORDER BY v"));
  for (const auto& expected : texts) {
    ASSERT_FALSE(rs.IsEof());
    std::string k;
    ASSERT_TRUE(rs.GetFieldValue("k", k));
    EXPECT_EQ(k, expected);
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.IsEof());
  // A LIKE pattern character in a bound value is a plain character for '='.
  CADORecordset exact(&db_);
  ASSERT_TRUE(exact.Open("SELECT count(*) FROM T WHERE k = ?", {"a_b"}));
  long n = 0;
  exact.GetFieldValue(0, n);
  EXPECT_EQ(n, 1);
}

namespace {

// The guard of a writer that gives up half way.
bool WriteTwoThenGiveUp(CADODataBase& db) {
  // The guard begins a transaction when it is built, and unless Commit ran, the transaction is
  // rolled back when the guard leaves scope; the early returns rely on that.
  CADOTransaction transaction(db);
  if (!transaction.IsActive()) return false;
  if (!db.Execute("INSERT INTO T (k, v) VALUES ('first', 1)")) return false;
  if (!db.Execute("INSERT INTO T (k, v) VALUES ('first', 2)")) return false;  // duplicate: fails
  return transaction.Commit();
}

}  // namespace

TEST_F(AdoDatabaseTest, TransactionGuardRollsBackOnEarlyReturn) {
  EXPECT_FALSE(WriteTwoThenGiveUp(db_));
  EXPECT_FALSE(db_.InTransaction());
  EXPECT_EQ(CountRows(db_, "T"), 0);
  EXPECT_EQ(db_.GetLastError(), static_cast<DWORD>(SQLITE_CONSTRAINT_UNIQUE));  // the rollback kept the record

  {
    CADOTransaction transaction(db_);
    ASSERT_TRUE(transaction.IsActive());
    ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('kept', 1)"));
    EXPECT_TRUE(transaction.Commit());
    // Commit ends the guard, and leaving the scope afterwards keeps the row, as the count shows.
    EXPECT_FALSE(transaction.IsActive());
  }
  EXPECT_EQ(CountRows(db_, "T"), 1);
}

TEST_F(AdoDatabaseTest, SecondBeginOnTheSameThreadFailsWithoutEndingTheFirst) {
  CADOTransaction outer(db_);
  ASSERT_TRUE(outer.IsActive());
  {
    // A second guard on the same thread cannot begin, and leaving its scope must not end the outer
    // transaction.
    CADOTransaction inner(db_);
    EXPECT_FALSE(inner.IsActive());
  }
  EXPECT_TRUE(db_.InTransaction());
  EXPECT_TRUE(outer.Commit());
  // With no transaction open, RollbackTrans returns false.
  EXPECT_FALSE(db_.RollbackTrans());  // nothing open
}

TEST_F(AdoDatabaseTest, BusyBeyondTheTimeoutFailsAndWritesNothing) {
  // The timeout is in seconds, so 1 gives a 1000 ms busy wait.
  db_.SetConnectionTimeout(1);
  ASSERT_TRUE(db_.Open(""));  // the new timeout applies to handles opened from now on
  EXPECT_EQ(db_.BusyTimeoutMs(), 1000);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once and holds it until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO T (k, v) VALUES ('other', 1)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db_.Execute("INSERT INTO T (k, v) VALUES ('mine', 1)"));
  const auto waited = std::chrono::steady_clock::now() - start;
  // The call must have waited about the whole timeout; 900 ms leaves room for timing.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  // Only the low byte is compared, because an extended SQLite code carries its primary code there.
  EXPECT_EQ(db_.GetLastError() & 0xFF, static_cast<DWORD>(SQLITE_BUSY));
  EXPECT_NE(db_.GetLastErrorText().find("Description = database is locked"), std::string::npos);
  EXPECT_EQ(DatabaseErrorForUser(db_.GetLastErrorDescription()), "数据库正忙");
  // A disk-full exception maps to its own message for the user.
  EXPECT_EQ(ExceptionTextForUser(CADOException(SQLITE_FULL, "database or disk is full")), "磁盘已满");

  {
    CADOTransaction transaction(db_);
    // Beginning the transaction also waits for the lock and fails, so no transaction is left open.
    EXPECT_FALSE(transaction.IsActive());
    EXPECT_FALSE(db_.Execute("INSERT INTO T (k, v) VALUES ('mine', 2)"));
  }
  EXPECT_FALSE(db_.InTransaction());

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  CADORecordset rs(&db_);
  ASSERT_TRUE(rs.Open("SELECT k FROM T"));
  ASSERT_EQ(rs.GetRecordCount(), 1);
  std::string k;
  rs.GetFieldValue("k", k);
  EXPECT_EQ(k, "other");
  EXPECT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('mine', 3)"));  // free again
}

TEST(AdoDatabaseTimeoutTest, ZeroMeansFiveSeconds) {
  CADODataBase db;
  EXPECT_EQ(db.GetConnectionTimeout(), 0);
  // 0, the default, stands for a 5000 ms busy wait; any other value is seconds times 1000.
  EXPECT_EQ(db.BusyTimeoutMs(), 5000);
  db.SetConnectionTimeout(3);
  EXPECT_EQ(db.BusyTimeoutMs(), 3000);
}

TEST_F(AdoDatabaseTest, OpensInWalMode) {
  CADORecordset rs(&db_);
  ASSERT_TRUE(rs.Open("PRAGMA journal_mode"));
  std::string mode;
  rs.GetFieldValue(0, mode);
  EXPECT_EQ(mode, "wal");
}

// A handle's mark moves with every commit, its own or another's, and is its own alone.
TEST_F(AdoDatabaseTest, AContentMarkMovesWithEveryCommitAndBelongsToOneHandle) {
  // Reading the mark twice with no change in between gives the same mark.
  const auto first = db_.ContentMarkOfThisThread();
  ASSERT_TRUE(first);
  EXPECT_EQ(db_.ContentMarkOfThisThread(), first);
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('a', 1)"));
  const auto own = db_.ContentMarkOfThisThread();
  EXPECT_NE(own, first);
  CADODataBase other;
  ASSERT_TRUE(other.Open(ConnectionString(path_)));
  EXPECT_NE(other.ContentMarkOfThisThread()->handle, own->handle);
  ASSERT_TRUE(other.Execute("INSERT INTO T (k, v) VALUES ('b', 2)"));
  // A commit made through another connection also moves this handle's mark.
  EXPECT_NE(db_.ContentMarkOfThisThread(), own);
  db_.Close();
  ASSERT_TRUE(db_.Open(ConnectionString(path_)));
  // After reopening, the thread has a new handle, so its mark names a different handle.
  EXPECT_NE(db_.ContentMarkOfThisThread()->handle, own->handle);
}

TEST_F(AdoDatabaseTest, NoHandleMapsTheFileAndTheCacheGrowsWithIt) {
  db_.Close();
  // Zero bytes past the pages the header counts are never read: a sparse 1.5 GB file.
  constexpr std::int64_t kBytes = 1536LL * 1024 * 1024;
  // Growing the file with zeros leaves the header's page count unchanged, so the file stays a
  // valid database.
  std::filesystem::resize_file(path_, kBytes);
  ASSERT_TRUE(db_.Open(ConnectionString(path_)));
  CADORecordset rs(&db_);
  long long mapped = -1, cache = 0;
  ASSERT_TRUE(rs.Open("PRAGMA mmap_size"));
  rs.GetFieldValue(0, mapped);
  ASSERT_TRUE(rs.Open("PRAGMA cache_size"));
  rs.GetFieldValue(0, cache);
  EXPECT_EQ(mapped, 0);
  // A negative cache_size is in KiB: 1.5 GiB / 128 = 12 MiB = 12288 KiB, hence -12288.
  EXPECT_EQ(cache, -kBytes / 128 / 1024);
  EXPECT_EQ(CountRows(db_, "T"), 0);
  // Nor does another thread's handle: the process has no mapping of the file (its
  // "-shm" beside it is the log's index, mapped by every handle of a WAL file).
  std::thread([this] { EXPECT_EQ(CountRows(db_, "T"), 0); }).join();
  // Looks for any mapping line in the process that ends in the database file's path.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) EXPECT_FALSE(line.ends_with(" " + path_)) << line;
}

// Another file renamed over the open one: a thread's first handle is not opened on it,
// or the log of the file that was moved away would be merged into it.
TEST_F(AdoDatabaseTest, NoNewHandleIsOpenedOnAFileRenamedOverTheOpenOne) {
  // The insert leaves a WAL log beside the file, which must not be merged into the replacement.
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('a', 1)"));
  ASSERT_TRUE(CreateDatabaseFile(dir_.File("backup.mdb")));
  const std::string backup = ReadBytes(dir_.File("backup.mdb"));
  std::filesystem::rename(dir_.File("backup.mdb"), path_);
  EXPECT_TRUE(db_.FileReplaced());
  bool written = true;
  // The new thread needs its own handle, and that handle must not open on the replaced file.
  std::thread([&] { written = db_.Execute("INSERT INTO T (k, v) VALUES ('b', 2)"); }).join();
  EXPECT_FALSE(written);
  CADODataBase other;
  // A fresh object opening the same path fails as well.
  EXPECT_FALSE(other.Open(ConnectionString(path_)));
  other.Close();
  EXPECT_TRUE(ReadBytes(path_) == backup);  // no log merged into it
}

TEST_F(AdoDatabaseTest, ClosedObjectFailsEveryCallWithARecord) {
  db_.Close();
  EXPECT_EQ(db_.OpenHandleCount(), 0u);
  EXPECT_FALSE(db_.Execute("INSERT INTO T (k) VALUES ('x')"));
  EXPECT_EQ(db_.GetLastErrorDescription(), "the connection is not open");
  EXPECT_FALSE(db_.BeginTrans());
  CADORecordset rs(&db_);
  EXPECT_FALSE(rs.Open("SELECT * FROM T"));
  // A recordset that failed to open reports end of file, so a read loop ends at once.
  EXPECT_TRUE(rs.IsEof());
  EXPECT_EQ(DatabaseErrorForUser(rs.GetLastErrorText()), "数据库未打开");
}

// The file's bytes, and which of its side files exist.
struct FileState {
  std::string bytes;
  bool wal = false;
  bool shm = false;
  bool journal = false;
  bool operator==(const FileState&) const = default;
};
// Reading the bytes and the three side files together lets a state taken before and after an
// operation be compared in one step.
FileState StateOf(const std::string& path) {
  return {ReadBytes(path), std::filesystem::exists(path + "-wal"), std::filesystem::exists(path + "-shm"),
          std::filesystem::exists(path + "-journal")};
}

TEST_F(AdoDatabaseTest, ReadOnlyReadsAndRefusesEveryWriteWithoutTouchingTheFile) {
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES (?, ?)", {"a'b", 7}));
  db_.Close();  // the last WAL connection folds its log into the file and removes it
  const FileState before = StateOf(path_);
  ASSERT_FALSE(before.wal);

  CADODataBase ro;
  EXPECT_FALSE(ro.IsReadOnly());
  ro.SetReadOnly(true);
  EXPECT_TRUE(ro.IsReadOnly());
  ASSERT_TRUE(ro.Open(ConnectionString(path_))) << ro.GetLastErrorText();
  {
    CADORecordset rs(&ro);
    ASSERT_TRUE(rs.Open("SELECT v FROM T WHERE k = ?", {"a'b"}));
    int v = 0;
    rs.GetFieldValue(0, v);
    EXPECT_EQ(v, 7);
  }
  EXPECT_FALSE(ro.Execute("INSERT INTO T (k, v) VALUES ('x', 1)"));
  EXPECT_FALSE(ro.Execute("DELETE FROM T"));
  ro.Execute("PRAGMA journal_mode=DELETE");  // the engine may answer; the file must not change
  EXPECT_FALSE(ro.Execute("PRAGMA user_version=5"));
  // Whichever step fails, table U must not be created; the rollback afterwards only ends whatever
  // was left open.
  EXPECT_FALSE(ro.BeginTrans() && ro.Execute("CREATE TABLE U (x)") && ro.CommitTrans());
  ro.RollbackTrans();
  // Another thread's handle is read-only as well.
  bool otherThreadWrote = true;
  std::thread([&] { otherThreadWrote = ro.Execute("INSERT INTO T (k, v) VALUES ('y', 2)"); }).join();
  EXPECT_FALSE(otherThreadWrote);
  ro.Close();
  // Not a byte changed, and no log or shared-memory file was left beside it.
  EXPECT_EQ(StateOf(path_), before);

  ASSERT_TRUE(db_.Open(ConnectionString(path_)));
  EXPECT_EQ(CountRows(db_, "T"), 1);
}

TEST_F(AdoDatabaseTest, ReadOnlySeesTheLogOfAFileThatIsStillOpen) {
  // A connection holds the file open in WAL mode with a change still in its log.
  ASSERT_TRUE(db_.Execute("INSERT INTO T (k, v) VALUES ('logged', 3)"));
  ASSERT_TRUE(std::filesystem::exists(path_ + "-wal"));
  const std::string fileBytes = ReadBytes(path_);

  CADODataBase ro;
  ro.SetReadOnly(true);
  ASSERT_TRUE(ro.Open(ConnectionString(path_))) << ro.GetLastErrorText();
  EXPECT_EQ(CountRows(ro, "T"), 1);
  EXPECT_FALSE(ro.Execute("DELETE FROM T"));
  ro.Close();
  // The read-only connection must not fold the log into the file.
  EXPECT_EQ(ReadBytes(path_), fileBytes);
  EXPECT_EQ(CountRows(db_, "T"), 1);
}

TEST(AdoDatabaseReadOnlyTest, RollbackJournalFileAndOddPathsStayUntouched) {
  TempDir dir;
  // '%', '?' and '#' in the folder name must not be read as parts of a URI.
  const std::string folder = dir.File("a%20b?c#d");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/Custom.mdb";
  // Runs once with a rollback-journal file and once with a WAL file.
  for (const bool wal : {false, true}) {
    std::filesystem::remove(path);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE T (x); INSERT INTO T VALUES (1), (2);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    const FileState before = StateOf(path);

    CADODataBase ro;
    ro.SetReadOnly(true);
    // A connection string with only a Data Source key is enough.
    ASSERT_TRUE(ro.Open("Data Source=" + path)) << ro.GetLastErrorText();
    EXPECT_EQ(CountRows(ro, "T"), 2) << "wal " << wal;
    EXPECT_FALSE(ro.Execute("INSERT INTO T VALUES (3)"));
    ro.Close();
    EXPECT_EQ(StateOf(path), before) << "wal " << wal;
  }
}

TEST(AdoDatabaseReadOnlyTest, MissingAndForeignFilesFailWithoutBeingMade) {
  TempDir dir;
  CADODataBase ro;
  ro.SetReadOnly(true);
  const std::string missing = dir.File("missing.mdb");
  EXPECT_FALSE(ro.Open("Data Source=" + missing));
  EXPECT_FALSE(std::filesystem::exists(missing));
  const std::string garbage = dir.File("garbage.mdb");
  // Bytes that are not a SQLite database; the explicit length keeps the embedded zero bytes.
  const std::string bytes = std::string("\x00\x01\x00\x00Standard Jet DB", 19) + std::string(2048, '\x5a');
  std::ofstream(garbage, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_FALSE(ro.Open("Data Source=" + garbage));
  EXPECT_EQ(ro.GetLastError(), static_cast<DWORD>(SQLITE_NOTADB));
  EXPECT_EQ(ReadBytes(garbage), bytes);
  EXPECT_FALSE(std::filesystem::exists(garbage + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(garbage + "-journal"));
}

TEST(AdoExceptionTest, CarriesCodeAndText) {
  try {
    ThrowADOException(7, "text");
    // Reached only if ThrowADOException returned instead of throwing.
    FAIL();
  } catch (const CADOException& e) {
    EXPECT_EQ(e.GetErrorCode(), 7);
    EXPECT_STREQ(e.what(), "text");
  }
}

TEST(AdoDatabaseGlobalsTest, MayStayOpenUntilTheProcessEnds) {
  // The globals are destroyed after the main thread's own handle list: their Close at
  // exit must not touch that list any more (the sanitizer build watches this).
  static TempDir dir;
  const std::string path = dir.File("Custom.mdb");
  ASSERT_TRUE(CreateDatabaseFile(path));
  ASSERT_TRUE(g_ADODatabase_Custom.Open("Data Source=" + path));
  EXPECT_TRUE(g_ADODatabase_Custom.Execute("CREATE TABLE Kept (x INTEGER)"));
}
