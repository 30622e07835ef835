/*
 * Tests for the startup steps: PrepareDataFolder records the data folder in the path globals, and
 * every later step resolves its files from them, so each test calls it first. OpenCjhbDatabase and
 * OpenCustomDatabase open or create the two database files into the globals g_ADODatabase and
 * g_ADODatabase_Custom. They return 0 or -1 and report a failure either as a recorded box or as a
 * reason string. WriteIsExit writes the exit key of sysinfo.ini and g_Settings. Several cases fork
 * so that file-size limits or an unclean end touch only a child process.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include <filesystem>

#include "../support/db_builder.h"
#include "../support/temp_program_folder.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "settings/settings.h"
#include "storage/ado_recordset.h"
#include "storage/charset.h"

namespace fs = std::filesystem;

namespace {

// Gives -1 when the query cannot run or the table has no row, so a missing or empty SchemaVersion
// never reads as a real version.
int SchemaVersionOf(CADODataBase& db) {
  CADORecordset rs(&db);
  if (!rs.Open("SELECT Version FROM SchemaVersion") || rs.IsEof()) return -1;
  int version = -1;
  rs.GetFieldValue("Version", version);
  return version;
}

class StartupTest : public testing::Test {
 protected:
  // Both connections are process-wide globals, so closing them here keeps one test's files from
  // staying open into the next.
  void TearDown() override {
    g_ADODatabase.Close();
    g_ADODatabase_Custom.Close();
  }
};

// Collects the texts of the boxes the hook hands back, for comparison as one vector.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const auto& box : MessageBoxHook::Instance().TakeRecorded()) texts.push_back(box.text);
  return texts;
}

}  // namespace

TEST_F(StartupTest, PrepareDataFolderSetsTheGlobalsAndCreatesTheExportFolder) {
  TempProgramFolder folder;
  ASSERT_FALSE(folder.Exists("临时文件"));
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  EXPECT_EQ(g_szAppFolder, folder.Path());
  EXPECT_EQ(g_szAppFolderSlash, folder.Path() + "/");
  EXPECT_TRUE(fs::is_directory(folder.File("临时文件")));
  // An existing export folder and its files stay as they are.
  folder.WriteFile("临时文件/keep.txt", "x");
  // A second call on the same folder must succeed and leave the export folder's contents alone.
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  EXPECT_EQ(folder.ReadFile("临时文件/keep.txt"), "x");
}

TEST_F(StartupTest, PrepareDataFolderRefusesAMissingFolder) {
  EXPECT_FALSE(PrepareDataFolder("/nonexistent/velkor/folder"));
}

// Known error numbers map to a fixed Chinese text. Any other number falls back to the generic text
// plus the number, e.g. ELOOP.
TEST_F(StartupTest, AFolderReasonNeverCarriesTheSystemsEnglish) {
  EXPECT_EQ(FolderErrorReason(EIO), "读写出错");
  EXPECT_EQ(FolderErrorReason(ELOOP), "系统错误" + std::to_string(ELOOP));
}

TEST_F(StartupTest, MissingDatabasesAreCreatedAtTheCurrentVersionWithoutABox) {
  TempProgramFolder folder;
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  // 0 means opened. A missing file is created, and the inserts below prove the schema's tables
  // exist.
  EXPECT_EQ(OpenCjhbDatabase(), 0);
  EXPECT_EQ(OpenCustomDatabase(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(SchemaVersionOf(g_ADODatabase), 1);
  EXPECT_EQ(SchemaVersionOf(g_ADODatabase_Custom), 1);
  EXPECT_TRUE(g_ADODatabase.Execute("INSERT INTO StockInfo (StockInfo_ID) VALUES (?)", {"2017-02-06,600000"}));
  EXPECT_TRUE(g_ADODatabase_Custom.Execute("INSERT INTO YYBMark (YYBName) VALUES (?)", {"机构专用"}));
}

TEST_F(StartupTest, ExistingDatabasesKeepTheirRows) {
  TempProgramFolder folder;
  {
    DbBuilder builder(folder.Path());
    builder.AddMark("机构专用", 1, 255, 1, 2, "机构", "", "一队");
  }
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  ASSERT_EQ(OpenCustomDatabase(), 0);
  CADORecordset rs(&g_ADODatabase_Custom);
  ASSERT_TRUE(rs.Open("SELECT YYBName FROM YYBMark"));
  ASSERT_FALSE(rs.IsEof());
  std::string name;
  rs.GetFieldValue("YYBName", name);
  EXPECT_EQ(name, "机构专用");
}

TEST_F(StartupTest, AFileThatIsNotADatabaseShowsTheBoxAndKeepsItsBytes) {
  TempProgramFolder folder;
  std::string junk;
  // 4096 bytes from a fixed formula, so the later comparisons detect any change to the file.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) & 0xFF);
  folder.WriteFile("CJHB.mdb", junk);
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  EXPECT_EQ(OpenCjhbDatabase(), -1);
  // The market file's failure does not stop the user file from opening.
  EXPECT_EQ(OpenCustomDatabase(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"打开数据库CJHB.mdb错误"});
  EXPECT_EQ(folder.ReadFile("CJHB.mdb"), junk);
  EXPECT_FALSE(g_ADODatabase.IsOpen());
  // Later queries fail with their own record instead of touching the file.
  CADORecordset rs(&g_ADODatabase);
  EXPECT_FALSE(rs.Open("SELECT * FROM StockInfo"));
  EXPECT_FALSE(g_ADODatabase.Execute("DELETE FROM StockInfo"));
  EXPECT_EQ(folder.ReadFile("CJHB.mdb"), junk);
}

TEST_F(StartupTest, ANewerSchemaIsRefusedAndLeftUntouched) {
  TempProgramFolder folder;
  {
    DbBuilder builder(folder.Path());
    // Version 2 is above the 1 that startup creates. Both builder connections are closed so the
    // file on disk holds the update before `before` is read.
    ASSERT_TRUE(builder.User().Execute("UPDATE SchemaVersion SET Version = ?", {2}));
    builder.User().Close();
    builder.Market().Close();
  }
  const std::string before = folder.ReadFile("Custom.mdb");
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  EXPECT_EQ(OpenCjhbDatabase(), 0);
  EXPECT_EQ(OpenCustomDatabase(), -1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"打开数据库Custom.mdb错误"});
  EXPECT_FALSE(g_ADODatabase_Custom.IsOpen());
  EXPECT_EQ(folder.ReadFile("Custom.mdb"), before);
}

// Room for the folder probe but not for a new database, nor for what opening an
// existing one writes beside it (a file-size limit cuts the writes): the cause is named
// without a box, no file is left half made and an existing one keeps its bytes.
TEST_F(StartupTest, ADatabaseThatCannotBeMadeOrOpenedForWantOfRoomIsNamedWithoutABox) {
  // Runs once with no file and once with an existing database, whose bytes must survive.
  for (const bool existing : {false, true}) {
    TempProgramFolder folder;
    // The temporary builder creates the files and is destroyed at the end of the statement,
    // closing them.
    if (existing) DbBuilder{folder.Path()};
    const std::string bytes = folder.ReadFile("CJHB.mdb");
    // The limit and the ignored signal apply only to the child. With SIGXFSZ ignored, a write over
    // 512 bytes fails with an error instead of killing the process. The child's verdict comes back
    // as its exit status.
    const pid_t child = fork();
    if (child == 0) {
      const struct rlimit limit {512, 512};
      std::signal(SIGXFSZ, SIG_IGN);
      std::string reason;
      // _exit skips the atexit handlers and destructors the child inherited from the test program.
      _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 && PrepareDataFolder(folder.Path()) &&
                    OpenCjhbDatabase(&reason) == -1 && BoxTexts().empty() &&
                    reason == "数据库无法写入: " + folder.File("CJHB.mdb") + "（磁盘已满）"
                ? 0
                : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0) << existing;
    // An existing file still exists and a missing one was not left behind. Neither the -shm nor
    // the -wal companion file may remain.
    EXPECT_EQ(folder.Exists("CJHB.mdb"), existing);
    EXPECT_EQ(folder.ReadFile("CJHB.mdb"), bytes);
    EXPECT_FALSE(folder.Exists("CJHB.mdb-shm") || folder.Exists("CJHB.mdb-wal"));
  }
}

// A run killed with a day in its log, then a backup from before the run ahead of it put
// in place: the log is not that file's own, and both stay as they are. Beside the file
// it was written for, the same log is taken.
TEST_F(StartupTest, ALogBesideARestoredBackupIsRefusedLeavingBothWhileBesideItsOwnFileItIsTaken) {
  TempProgramFolder folder;
  // Taking DbBuilder&& lets each call pass a temporary builder, which closes the file when the
  // call's statement ends.
  const auto addDay = [&folder](DbBuilder&& db, const char* day) {  // enough rows for the file to grow
    for (int i = 0; i < 40; ++i) db.AddListing(day, std::to_string(600000 + i), "浦发银行", "r", 1, 10, 1e6, {}, {});
  };
  addDay(DbBuilder(folder.Path()), "2017-02-06");
  // The backup holds only the first day, taken before the run whose log is made below.
  const std::string backup = folder.ReadFile("CJHB.mdb");
  addDay(DbBuilder(folder.Path()), "2017-02-07");
  if (const pid_t child = fork(); child == 0) {
    // The builder is allocated with new and never deleted, and _exit runs no destructors. The
    // connection is therefore never closed, so the third day stays only in the -wal file.
    addDay(std::move(*new DbBuilder(folder.Path())), "2017-02-08");
    _exit(0);  // as by kill -9: the day is in the log alone
  } else {
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
  }
  const std::string own = folder.ReadFile("CJHB.mdb");
  const std::string log = folder.ReadFile("CJHB.mdb-wal");
  ASSERT_FALSE(log.empty());
  // The older backup now sits beside a log written for a later state of the file.
  folder.WriteFile("CJHB.mdb", backup);
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  std::string reason;
  EXPECT_EQ(OpenCjhbDatabase(&reason), -1);
  EXPECT_EQ(reason, "数据库无法使用: " + folder.File("CJHB.mdb-wal") + "（此日志不属于CJHB.mdb，两个文件都未改动）");
  EXPECT_EQ(folder.ReadFile("CJHB.mdb"), backup);
  EXPECT_EQ(folder.ReadFile("CJHB.mdb-wal"), log);
  // With its own file back, the same log is accepted, and its 40 rows for the third day become
  // visible.
  folder.WriteFile("CJHB.mdb", own);
  ASSERT_EQ(OpenCjhbDatabase(&reason), 0) << reason;
  CADORecordset rs(&g_ADODatabase);
  int rows = 0;
  EXPECT_TRUE(rs.Open("SELECT COUNT(*) FROM StockInfo WHERE SB_Date = '2017-02-08'") && rs.GetFieldValue(0, rows));
  EXPECT_EQ(rows, 40);
}

TEST_F(StartupTest, WriteIsExitOnAFreshFolderWritesExactlyOneKey) {
  TempProgramFolder folder;
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  EXPECT_TRUE(WriteIsExit(1));
  // On a fresh folder the file holds only the section and the key, with CRLF line ends.
  EXPECT_EQ(folder.ReadFile("sysinfo.ini"), "[system]\r\nIsExit=1\r\n");
  EXPECT_EQ(g_Settings.IsExit, 1);
}

TEST_F(StartupTest, WriteIsExitChangesOnlyThatKeyOfAGbkFile) {
  TempProgramFolder::Options o;
  o.withIni = true;
  o.encoding = TempProgramFolder::IniEncoding::Gbk;
  // GBK text with a second section. Only the IsExit value may change, and the encoding and the
  // other keys stay as written.
  o.iniText = "[system]\r\nTitalName=龙虎观察\r\nIsExit=0\r\n[YYBInfo]\r\nYYB1_Name=机构专用\r\n";
  TempProgramFolder folder(o);
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  EXPECT_EQ(g_Settings.IsExit, 0);
  EXPECT_TRUE(WriteIsExit(1));
  EXPECT_EQ(folder.ReadFile("sysinfo.ini"),
            ToGbk("[system]\r\nTitalName=龙虎观察\r\nIsExit=1\r\n[YYBInfo]\r\nYYB1_Name=机构专用\r\n"));
}

TEST_F(StartupTest, AFailedIsExitWriteGoesToTheDebugLogWithoutABox) {
  TempProgramFolder folder;
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  // A folder where the settings file should be: no write can replace it.
  fs::create_directory(folder.File("sysinfo.ini"));
  EXPECT_FALSE(WriteIsExit(1));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_NE(folder.ReadFile("DebugLog.txt").find("IsExit=1"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(folder.File("sysinfo.ini")));
}

TEST_F(StartupTest, AFolderNamedWithASemicolonAQuoteOrABackslashOpensItsOwnFilesAndNothingOutside) {
  TempProgramFolder parent;
  parent.WriteFile("a;d \"q\" it", "");  // where a path cut at its first quote would lead
  // Semicolons, quotes and backslashes carry meaning inside a "Data Source=...;" connection
  // string. Each name must still resolve to its own folder's CJHB.mdb.
  for (const std::string name : {"a;b", "q\"x", "a;d \"q\" it's=中文", "z\\y"}) {
    fs::create_directory(parent.File(name));
    ASSERT_TRUE(PrepareDataFolder(parent.File(name)));
    EXPECT_EQ(OpenCjhbDatabase() + OpenCustomDatabase(), 0) << name;
    EXPECT_EQ(DataSourceOf(g_ADODatabase.GetConnectionString()), parent.File(name) + "/CJHB.mdb");
  }
  // Five entries show that no database was created outside the four folders. The zero size shows
  // the decoy was not written.
  EXPECT_EQ(std::distance(fs::directory_iterator(parent.Path()), {}), 5);  // the four folders and the decoy
  EXPECT_EQ(fs::file_size(parent.File("a;d \"q\" it")), 0u);
}

TEST_F(StartupTest, TemporaryFilesOfDeadWritersAreRemovedAndOthersKept) {
  // The suffix pattern is ".velkor-tmp", then a process id, then a dot and a number. Names with
  // the ended process's id are removed, including inside the export folder. The current process's
  // own tag, a non-numeric suffix, a missing suffix and a different tag are all kept.
  const int dead = EndedProcessId();
  const std::string tag = ".velkor-tmp" + std::to_string(dead);
  TempProgramFolder folder({false, "", {}, /*withExportFolder=*/true, true});
  const std::vector<std::string> gone{"sysinfo.ini" + tag + ".0", "临时文件/x.txt" + tag + ".7"};
  const std::vector<std::string> kept{"sysinfo.ini.velkor-tmp" + std::to_string(getpid()) + ".1", "a" + tag + ".x",
                                      "a" + tag, "我的备份.tmp" + std::to_string(dead) + ".1"};
  for (const auto* names : {&gone, &kept}) for (const auto& name : *names) folder.WriteFile(name, "x");
  ASSERT_TRUE(PrepareDataFolder(folder.Path()));
  for (const auto& name : gone) EXPECT_FALSE(folder.Exists(name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(folder.Exists(name)) << name;
}
