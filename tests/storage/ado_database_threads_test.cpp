// One database object used from several threads: each thread works on its own handle.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <numeric>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/side_by_side.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/row_cursor.h"
#include "storage/rowid_stretches.h"
#include "storage/schema.h"

namespace {

// Makes a fresh directory under /tmp for one test and deletes it with everything in it when
// destroyed; mkdtemp fills in the six X characters in place, so the pattern must be a writable
// buffer.
class TempDir {
 public:
  TempDir() {
    std::string pattern = "/tmp/velkor-adothreads-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Joins a file name onto the directory; the file itself is not created here.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Counts the rows of T through a recordset on the calling thread's handle of `db`, returning -1
// when the statement cannot be opened, which the tests read as a failed count.
long CountRows(CADODataBase& db) {
  CADORecordset rs(&db);
  if (!rs.Open("SELECT count(*) FROM T")) return -1;
  long n = -1;
  rs.GetFieldValue(0, n);
  return n;
}

// Each test starts on a new file in its own directory, opened through the global g_ADODatabase,
// with an empty table T whose column n is unique.
class AdoDatabaseThreadsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.File("CJHB.mdb");
    ASSERT_TRUE(CreateDatabaseFile(path));
    ASSERT_TRUE(g_ADODatabase.Open("Data Source=" + path));
    ASSERT_TRUE(g_ADODatabase.Execute("CREATE TABLE T (n INTEGER NOT NULL UNIQUE, who TEXT)"));
  }
  // The global is closed here, before dir_ is destroyed, so the file is removed only after the
  // object has let go of it.
  void TearDown() override { g_ADODatabase.Close(); }

  TempDir dir_;
};

}  // namespace

TEST_F(AdoDatabaseThreadsTest, WriterThreadAndCountingReaderShareTheGlobal) {
  constexpr int kRows = 2000;
  constexpr int kPerTransaction = 100;
  std::atomic<bool> done{false};
  std::atomic<int> writerFailures{0};
  std::atomic<std::size_t> handlesDuringWrite{0};

  // The writer inserts 2000 rows as 20 transactions of 100 on its own handle, while the main
  // thread keeps counting rows until `done` is set.
  std::thread writer([&] {
    for (int start = 0; start < kRows; start += kPerTransaction) {
      CADOTransaction transaction(g_ADODatabase);
      bool ok = transaction.IsActive();
      for (int n = start; ok && n < start + kPerTransaction; ++n) {
        ok = g_ADODatabase.Execute("INSERT INTO T (n, who) VALUES (?, ?)", {n, "writer"});
      }
      // A failed insert skips the rest of that transaction's inserts and counts as one failure for
      // the whole transaction.
      if (!(ok && transaction.Commit())) ++writerFailures;
    }
    // Read while the writer thread is still alive, so its handle is still open next to the main
    // thread's.
    handlesDuringWrite = g_ADODatabase.OpenHandleCount();
    done = true;
  });

  long last = 0;
  int reads = 0;
  bool readerFailed = false;
  bool decreased = false;
  bool partial = false;
  // Each count must be at least the one before; for example 300 followed by 350 would mean half a
  // transaction had become visible.
  while (!done) {
    const long n = CountRows(g_ADODatabase);
    if (n < 0) readerFailed = true;
    if (n < last) decreased = true;
    if (n % kPerTransaction != 0) partial = true;  // a transaction is seen whole or not at all
    last = n;
    ++reads;
  }
  writer.join();

  EXPECT_EQ(writerFailures, 0) << g_ADODatabase.GetLastErrorText();
  EXPECT_FALSE(readerFailed) << g_ADODatabase.GetLastErrorText();
  EXPECT_FALSE(decreased);
  EXPECT_FALSE(partial);
  EXPECT_GT(reads, 0);
  // After the join all 20 transactions are committed, so 20 × 100 = 2000 rows.
  EXPECT_EQ(CountRows(g_ADODatabase), kRows);
  // The writer worked on a handle of its own, which closed when the thread ended.
  EXPECT_EQ(handlesDuringWrite, 2u);
  EXPECT_EQ(g_ADODatabase.OpenHandleCount(), 1u);
}

TEST_F(AdoDatabaseThreadsTest, TransactionsBelongToTheirThread) {
  // The transaction and its row live on the main thread's handle only.
  ASSERT_TRUE(g_ADODatabase.BeginTrans());
  ASSERT_TRUE(g_ADODatabase.Execute("INSERT INTO T (n, who) VALUES (1, 'main')"));
  bool otherSeesTransaction = true;
  std::thread other([&] { otherSeesTransaction = g_ADODatabase.InTransaction(); });
  other.join();
  EXPECT_FALSE(otherSeesTransaction);
  // Rolling back removes the one row, so the count is 0.
  ASSERT_TRUE(g_ADODatabase.RollbackTrans());
  EXPECT_EQ(CountRows(g_ADODatabase), 0);
}

TEST_F(AdoDatabaseThreadsTest, CloseEndsTheHandlesOfOtherThreads) {
  // The two promises put the steps in order: the worker opens its handle, the main thread closes
  // the object, then the worker tries to read again.
  std::promise<void> opened, closed;
  bool failedAfterClose = false;
  std::thread worker([&] {
    CountRows(g_ADODatabase);
    opened.set_value();
    closed.get_future().wait();
    failedAfterClose = CountRows(g_ADODatabase) == -1;
  });
  opened.get_future().wait();
  // One handle for the main thread and one for the worker.
  EXPECT_EQ(g_ADODatabase.OpenHandleCount(), 2u);
  // Close ends every thread's handle, not only the caller's, so the count drops to 0 and the
  // worker's next count returns -1.
  g_ADODatabase.Close();
  EXPECT_EQ(g_ADODatabase.OpenHandleCount(), 0u);
  closed.set_value();
  worker.join();
  EXPECT_TRUE(failedAfterClose);
}

TEST_F(AdoDatabaseThreadsTest, ObjectDestroyedBeforeItsThreadEnds) {
  // A second object on the same file, whose handle on the worker thread outlives the object
  // itself.
  auto local = std::make_unique<CADODataBase>();
  ASSERT_TRUE(local->Open(g_ADODatabase.GetConnectionString()));
  std::promise<void> used, destroyed;
  std::thread worker([&] {
    local->Execute("INSERT INTO T (n, who) VALUES (7, 'worker')");
    used.set_value();
    destroyed.get_future().wait();
    // The thread's exit guard now meets a handle its owner already closed.
  });
  used.get_future().wait();
  // The object is destroyed while the worker thread still runs, before that thread's exit.
  local.reset();
  destroyed.set_value();
  worker.join();
  // The worker's row 7 went into the same file, so the global's own handle counts it.
  EXPECT_EQ(CountRows(g_ADODatabase), 1);
}

TEST_F(AdoDatabaseThreadsTest, ReopenGivesEveryThreadAFreshHandle) {
  std::promise<void> first, reopened;
  // -2 differs from both a failed count (-1) and the expected one, so an unchanged value shows the
  // worker never read.
  long seen = -2;
  std::thread worker([&] {
    CountRows(g_ADODatabase);
    first.set_value();
    reopened.get_future().wait();
    seen = CountRows(g_ADODatabase);
  });
  first.get_future().wait();
  // The global is reopened while the worker's first handle exists; the worker's next count must
  // come on a new handle that sees the row inserted here, giving 1.
  ASSERT_TRUE(g_ADODatabase.Open(""));
  ASSERT_TRUE(g_ADODatabase.Execute("INSERT INTO T (n, who) VALUES (1, 'main')"));
  reopened.set_value();
  worker.join();
  EXPECT_EQ(seen, 1);
}

TEST_F(AdoDatabaseThreadsTest, AWorkersHandleGivesUpItsStatementOnceTheProgramIsClosing) {
  // A recursive query counting to 100000, long enough to be stopped part way.
  auto runs = [] {
    CADORecordset rs(&g_ADODatabase);
    return rs.Open("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT count(*) FROM c");
  };
  bool before = false, closing = true;
  // The thread is joined at once; its handle is the one asked to give up statements when the
  // program closes.
  std::thread([&] {
    before = g_ADODatabase.InterruptWhenClosing() && runs();
    // g_bClosing is the program-wide flag; once it is set, the worker's next run fails.
    g_bClosing = true;
    closing = runs();
  }).join();
  EXPECT_TRUE(before);
  EXPECT_FALSE(closing);
  EXPECT_TRUE(runs());  // this thread's handle was not asked to
  // Reset so that later tests run with the flag off.
  g_bClosing = false;
}

// The stretches of one table read twice, as two searches would: the sum of n and the
// number of stretches.
static std::pair<long, int> SumInStretches(CADODataBase& db, unsigned stretches) {
  // One sum per stretch index k; a stretch whose cursor failed adds -1000000, so any failure shows
  // in the total.
  std::vector<long> sums(kMaxSideBySide, 0);
  std::string error;
  const int read = ReadRowidStretches(
      db, "T", stretches,
      [&](unsigned k, std::int64_t first, std::int64_t last) {
        RowCursor cursor(db);
        if (cursor.Open("SELECT n FROM T WHERE rowid BETWEEN ? AND ?", {first, last})) {
          while (cursor.Next()) sums[k] += static_cast<long>(cursor.Int(0));
        }
        if (cursor.Failed()) sums[k] = -1000000;
      },
      error);
  // With n from 1 to 400 the total is 400 × 401 / 2 = 80200.
  return {std::accumulate(sums.begin(), sums.end(), 0L), read};
}

TEST_F(AdoDatabaseThreadsTest, ASecondSearchReadsOnTheSameReadersAndHandlesAndAReopenedFileAnew) {
  // Rows n = 1 … 400 with who left NULL.
  ASSERT_TRUE(g_ADODatabase.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
                                    "INSERT INTO T (n) SELECT x FROM c"));
  // As at start-up: every reader opens its handle.
  WarmStretchReaders(g_ADODatabase);
  ASSERT_TRUE(WaitStretchReadersWarm(std::chrono::seconds(10)));
  // Readers started so far; a second search must not start new ones.
  const std::uint64_t started = side_by_side_testing::ReadersStarted();
  const std::size_t handles = g_ADODatabase.OpenHandleCount();
  // One handle for the main thread and one per running reader.
  EXPECT_EQ(handles, 1u + side_by_side_testing::ReadersRunning());
  // A day written while a search runs (a download) is not in it; the next one reads it.
  side_by_side_testing::SetBeforePart([](unsigned part) {
    if (part == 0) {
      // The insert runs on a thread of its own, so it commits on that thread's handle while the
      // search is under way.
      std::thread([] { g_ADODatabase.Execute("INSERT INTO T (n) VALUES (100000)"); }).join();
    }
  });
  // The search under way when the insert commits sees only 80200, read in kMaxSideBySide
  // stretches; the next search adds 100000 for 180200.
  EXPECT_EQ(SumInStretches(g_ADODatabase, kMaxSideBySide), std::make_pair(80200L, int{kMaxSideBySide}));
  side_by_side_testing::SetBeforePart({});
  EXPECT_EQ(SumInStretches(g_ADODatabase, kMaxSideBySide).first, 180200L);
  // Both searches ran on the same readers and handles.
  EXPECT_EQ(side_by_side_testing::ReadersStarted(), started);
  EXPECT_EQ(g_ADODatabase.OpenHandleCount(), handles);
  // Another file under the same object: no reader reads the old one's handle.
  const std::string other = dir_.File("other.mdb");
  ASSERT_TRUE(CreateDatabaseFile(other));
  ASSERT_TRUE(g_ADODatabase.Open("Data Source=" + other));
  ASSERT_TRUE(g_ADODatabase.Execute("CREATE TABLE T (n INTEGER NOT NULL UNIQUE, who TEXT)"));
  ASSERT_TRUE(g_ADODatabase.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
                                    "INSERT INTO T (n) SELECT 2 * x FROM c"));
  // Rows 2, 4, … 800 sum to 2 × 80200 = 160400; a reader still on the old file's handle would give
  // 80200 or 180200 instead.
  EXPECT_EQ(SumInStretches(g_ADODatabase, kMaxSideBySide).first, 160400L);
}

// The first two processors of the program's affinity; the whole affinity in `saved`.
static cpu_set_t TwoProcessors(cpu_set_t& saved) {
  sched_getaffinity(0, sizeof saved, &saved);
  cpu_set_t two;
  CPU_ZERO(&two);
  // Takes the lowest-numbered processors in the affinity, stopping at two; with a single processor
  // the set holds only that one.
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &two);
  }
  return two;
}

// Whether this process holds the engine's shared lock on `path`, as /proc/locks lists
// it: a read lock over the shared range, which every open session keeps on a file in
// WAL mode. Other lines (a lock some thread takes for a moment) do not count.
static bool HoldsSharedLockOn(const std::string& path) {
  struct stat st {};
  // A file that cannot be found has no inode, so no lock is reported.
  if (stat(path.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  // /proc/locks names the file as major:minor:inode, so the inode is matched as the last
  // colon-separated part.
  const std::string pid = std::to_string(getpid()), inode = ":" + std::to_string(st.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, owner, file, first, last;
    // Fields of a line: its number, lock kind, advisory or mandatory, READ or WRITE, owning
    // process id, file, and the first and last byte of the range.
    fields >> number >> kind >> advisory >> mode >> owner >> file >> first >> last;
    if (kind == "POSIX" && mode == "READ" && owner == pid && file.ends_with(inode) && first == "1073741826" &&
        last == "1073742335") {
      return true;
    }
  }
  return false;
}

TEST_F(AdoDatabaseThreadsTest, TwoProcessorsGetTwoReadersAndTheFileIsWarmedOnceWithoutAStatement) {
  // The program's own lock on its file outlasts the warm-up: another program that
  // closes the file last must not take the log away.
  ASSERT_TRUE(g_ADODatabase.Execute("SELECT COUNT(*) FROM T"));
  ASSERT_TRUE(HoldsSharedLockOn(dir_.File("CJHB.mdb")));
  cpu_set_t saved;
  const cpu_set_t two = TwoProcessors(saved);
  // Readers are stopped so that the next ones start under the two-processor affinity.
  side_by_side_testing::StopReaders();
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  std::atomic<int> statements{0};
  // Counts every statement run while the readers warm up; none is expected.
  g_ADODatabase.SetStatementTrace([&statements](const std::string&) { ++statements; });
  const bool fileRead = WarmStretchReaders(g_ADODatabase);
  const bool warm = WaitStretchReadersWarm(std::chrono::seconds(10));
  const unsigned readers = side_by_side_testing::ReadersRunning();
  g_ADODatabase.SetStatementTrace({});
  // A file larger than the memory the program may use is not read ahead.
  side_by_side_testing::SetUsableMemory(1024);
  const bool tooLargeRead = WarmStretchReaders(g_ADODatabase);
  side_by_side_testing::SetUsableMemory(0);
  side_by_side_testing::StopReaders();  // the next readers follow the whole affinity again
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_TRUE(fileRead);
  EXPECT_TRUE(warm);
  // One reader per processor in the narrowed set.
  EXPECT_EQ(readers, static_cast<unsigned>(CPU_COUNT(&two)));
  EXPECT_EQ(statements.load(), 0);
  EXPECT_FALSE(tooLargeRead);
  EXPECT_TRUE(HoldsSharedLockOn(dir_.File("CJHB.mdb")));
}

TEST_F(AdoDatabaseThreadsTest, AReadOnlyOpenOfAFileTheProgramHasOpenKeepsItsLocks) {
  ASSERT_TRUE(g_ADODatabase.Execute("SELECT COUNT(*) FROM T"));
  ASSERT_TRUE(HoldsSharedLockOn(dir_.File("CJHB.mdb")));
  CADODataBase ro;
  ro.SetReadOnly(true);
  // POSIX record locks belong to the process, so closing any descriptor of the file drops all of
  // them; the read-only object's Close must leave the global's shared lock in place.
  ASSERT_TRUE(ro.Open(ConnectionStringFor(dir_.File("CJHB.mdb"))));
  ro.Close();
  EXPECT_TRUE(HoldsSharedLockOn(dir_.File("CJHB.mdb")));
}

TEST_F(AdoDatabaseThreadsTest, AFileCutShortByAnotherProgramDuringASearchFailsAsDamagedWithoutACrash) {
  // Some 16 MB of rows, more than a reader's page cache holds, all in the file itself.
  ASSERT_TRUE(g_ADODatabase.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 16000) "
                                    "INSERT INTO T (n, who) SELECT x, printf('%01000d', x) FROM c"));
  // A TRUNCATE checkpoint copies the log into the main file and empties the log, so cutting the
  // main file really removes rows.
  ASSERT_TRUE(g_ADODatabase.Execute("PRAGMA wal_checkpoint(TRUNCATE)"));
  const std::string path = dir_.File("CJHB.mdb");
  side_by_side_testing::SetBeforePart([path](unsigned part) {
    if (part == 0) {
      // Cuts the file to 64 KB before the first stretch is read; a failing ASSERT_EQ here returns
      // only from the lambda.
      ASSERT_EQ(std::system(("truncate -s 65536 '" + path + "'").c_str()), 0);
    }
  });
  // One error text per stretch, for the two asked for.
  std::vector<std::string> errors(2);
  std::string error;
  ReadRowidStretches(
      g_ADODatabase, "T", 2,
      [&](unsigned k, std::int64_t first, std::int64_t last) {
        RowCursor cursor(g_ADODatabase);
        if (cursor.Open("SELECT length(who) FROM T WHERE rowid BETWEEN ? AND ?", {first, last})) {
          // The rows are only stepped through, so the reads reach the pages that were cut off.
          while (cursor.Next()) {
          }
        }
        if (cursor.Failed()) errors[k] = cursor.RecordsetErrorText();
      },
      error);
  side_by_side_testing::SetBeforePart({});
  // The engine's message for stretch 0 must map to the user message for a damaged file.
  EXPECT_EQ(DatabaseErrorForUser(errors[0]), "数据库文件已损坏") << errors[0];
}

TEST_F(AdoDatabaseThreadsTest, AProgramLimitedToTwoProcessorsCutsTwoStretchesAtMost) {
  ASSERT_TRUE(g_ADODatabase.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
                                    "INSERT INTO T (n) SELECT x FROM c"));
  cpu_set_t saved;
  const cpu_set_t two = TwoProcessors(saved);
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  // UsableProcessors follows the narrowed affinity, expected to be 2.
  const unsigned usable = UsableProcessors();
  // Passing 0 leaves the number of stretches to ReadRowidStretches, which here must cut one or
  // two; the sum of 1 … 400 is still 80200.
  const std::pair<long, int> read = SumInStretches(g_ADODatabase, 0);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(usable, static_cast<unsigned>(CPU_COUNT(&two)));
  EXPECT_EQ(read.first, 80200L);
  EXPECT_GE(read.second, 1);
  EXPECT_LE(read.second, 2);
}
