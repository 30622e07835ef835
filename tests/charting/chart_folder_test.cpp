/*
 * Tests how the charting folder is found from the TDX_DIR setting, and how names and folders below
 * that folder are handled. ResolveChartFolder turns the setting into a state and a folder. It
 * takes a path starting with / as it is, and maps a drive-letter path through the drive links of a
 * prefix, or through a home folder's .wine link. CurrentChartFolder does the same from the live
 * setting. Each test builds its own tree with ChartFolderBuilder, and only the CurrentChartFolder
 * test changes shared state, which it restores.
 */
#include "charting/chart_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../support/chart_folder_builder.h"
#include "platform/message_box.h"
#include "../support/temp_program_folder.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// Resolving through drive links gives a path with no links in it, so the expected folder is made
// canonical as well; fs::canonical throws if the path is missing.
std::string Canonical(const std::string& path) { return fs::canonical(path).string(); }

// Turns a Linux path into the backslashed tail of a drive-letter path, so /a/b/x.exe becomes
// \a\b\x.exe, ready to follow "Z:".
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The home folder does not exist, so only the builder's prefix can map a drive letter.
ChartEnvironment WithPrefix(const ChartFolderBuilder& wine) { return ChartEnvironment{wine.Prefix(), "/nonexistent-home"}; }

}  // namespace

// ---- resolving the setting ----

TEST(ResolveChartFolder, EmptyZeroAndBlanksAreNotSet) {
  ChartFolderBuilder wine;
  // A value that is empty or exactly "0" after trimming blanks means not set; " 0\t" trims to "0".
  for (const char* value : {"", "0", "   ", " 0\t", "\r\n"}) {
    const ChartFolder folder = ResolveChartFolder(value, WithPrefix(wine));
    EXPECT_EQ(folder.state, ChartFolderState::NotSet) << "\"" << value << "\"";
    EXPECT_EQ(folder.folder, "");
  }
}

TEST(ResolveChartFolder, LinuxPathGivesTheFolderOfTheExecutable) {
  ChartFolderBuilder wine;
  // The spaces around the path are trimmed, and no prefix is needed for a path starting with /.
  // The result is the executable's parent folder.
  const ChartFolder folder = ResolveChartFolder("  " + wine.LinuxTdxDir() + " ", ChartEnvironment{});
  ASSERT_EQ(folder.state, ChartFolderState::Ok);
  EXPECT_EQ(folder.folder, wine.ChartFolder());
}

TEST(ResolveChartFolder, ExecutableAtTheRootGivesTheRoot) {
  // The parent of a file directly under / is "/" itself, not an empty string.
  const ChartFolder folder = ResolveChartFolder("/TdxW.exe", ChartEnvironment{});
  ASSERT_EQ(folder.state, ChartFolderState::Ok);
  EXPECT_EQ(folder.folder, "/");
}

TEST(ResolveChartFolder, WindowsPathMapsThroughWinePrefix) {
  ChartFolderBuilder wine;
  const ChartFolder folder = ResolveChartFolder(ChartFolderBuilder::kTdxDir, WithPrefix(wine));
  ASSERT_EQ(folder.state, ChartFolderState::Ok);
  EXPECT_EQ(folder.folder, Canonical(wine.ChartFolder()));
}

TEST(ResolveChartFolder, WindowsPathMapsThroughHomeWineWithoutPrefix) {
  ChartFolderBuilder wine;
  const std::string home = MakeTempFolder("velkor-home");
  // No prefix is given, so the drive letter is found through home/.wine, here a link to the
  // builder's prefix.
  fs::create_symlink(wine.Prefix(), home + "/.wine");
  const ChartFolder folder = ResolveChartFolder(ChartFolderBuilder::kTdxDir, ChartEnvironment{"", home});
  // The home folder is removed before the checks: the result is already computed and lies inside
  // the prefix, which remains.
  fs::remove_all(home);
  ASSERT_EQ(folder.state, ChartFolderState::Ok);
  EXPECT_EQ(folder.folder, Canonical(wine.ChartFolder()));
}

TEST(ResolveChartFolder, ForwardSlashesAndOtherCaseResolveLikeWine) {
  ChartFolderBuilder wine;
  for (const char* value : {"C:/new_tdx/TdxW.exe", "c:\\NEW_TDX\\tdxw.EXE", "C:\\\\new_tdx\\TdxW.exe"}) {
    const ChartFolder folder = ResolveChartFolder(value, WithPrefix(wine));
    ASSERT_EQ(folder.state, ChartFolderState::Ok) << value;
    EXPECT_EQ(folder.folder, Canonical(wine.ChartFolder())) << value;
  }
}

TEST(ResolveChartFolder, DriveZIsTheRootFolder) {
  ChartFolderBuilder wine;
  // With z: linked to /, Z: followed by the backslashed Linux path reaches the same folder as the
  // Linux path itself.
  wine.LinkDrive("z:", "/");
  const ChartFolder folder = ResolveChartFolder("Z:" + Backslashed(wine.LinuxTdxDir()), WithPrefix(wine));
  ASSERT_EQ(folder.state, ChartFolderState::Ok);
  EXPECT_EQ(folder.folder, Canonical(wine.ChartFolder()));
}

TEST(ResolveChartFolder, MissingDriveLinkRelativeUncAndMissingFolderAreUnresolvable) {
  ChartFolderBuilder wine;
  // In order: no link for drive D, two relative paths, a UNC path, a drive-relative path, a bare
  // drive root, and two paths whose folders do not exist.
  for (const char* value : {"D:\\new_tdx\\TdxW.exe", "new_tdx\\TdxW.exe", "TdxW.exe", "\\\\server\\share\\TdxW.exe",
                            "C:TdxW.exe", "C:\\", "C:\\nowhere\\TdxW.exe", "/nowhere/at/all/TdxW.exe"}) {
    EXPECT_EQ(ResolveChartFolder(value, WithPrefix(wine)).state, ChartFolderState::Unresolvable) << value;
  }
}

TEST(ResolveChartFolder, WindowsPathWithoutPrefixOrHomeIsUnresolvable) {
  EXPECT_EQ(ResolveChartFolder(ChartFolderBuilder::kTdxDir, ChartEnvironment{}).state,
            ChartFolderState::Unresolvable);
}

TEST(CurrentChartFolder, ReadsTheSettingAtEveryCall) {
  ChartFolderBuilder wine;
  // TDX_DIR is a shared setting, so it is saved here and restored for later tests.
  const std::string saved = TDX_DIR;
  TDX_DIR = wine.LinuxTdxDir();
  EXPECT_EQ(CurrentChartFolder().folder, wine.ChartFolder());
  TDX_DIR = "0";
  EXPECT_EQ(CurrentChartFolder().state, ChartFolderState::NotSet);
  TDX_DIR = saved;
}

TEST(ReportChartFolderProblem, ShowsTheTextOfTheStateOnly) {
  // Each problem state shows one box and returns true, while Ok shows none and returns false. So
  // two boxes are recorded, in call order.
  EXPECT_TRUE(ReportChartFolderProblem(ChartFolder{ChartFolderState::NotSet, ""}));
  EXPECT_TRUE(ReportChartFolderProblem(ChartFolder{ChartFolderState::Unresolvable, ""}));
  EXPECT_FALSE(ReportChartFolderProblem(ChartFolder{ChartFolderState::Ok, "/"}));
  const auto boxes = MessageBoxHook::Instance().TakeRecorded();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "请设置 通达信 目录。");
  EXPECT_EQ(boxes[1].text, "您设置的 通达信 目录不正确！！请按文档教程来操作！！！");
}

// ---- names below the folder ----

TEST(ChildPath, ExactCaseWinsOverAFoldedMatch) {
  ChartFolderBuilder wine;
  wine.MakeFolder("T0002/BlockNew");
  // The default tree already holds T0002/blocknew beside the BlockNew made here, so the exact
  // spelling is the one returned.
  EXPECT_EQ(ChildPath(wine.Path("T0002"), "blocknew"), wine.Path("T0002/blocknew"));
}

TEST(ChildPath, TheOnlyFoldedMatchIsReused) {
  ChartFolderBuilder wine(ChartFolderBuilder::Options{.withT0002 = false});
  wine.MakeFolder("t0002/BlockNew");
  // Case is folded at each step. T0002 finds t0002, blocknew finds BlockNew, and ZUVZXG.blk has no
  // match, so it is appended as given.
  EXPECT_EQ(ChildPathChain(wine.ChartFolder(), {"T0002", "blocknew", "ZUVZXG.blk"}),
            wine.Path("t0002/BlockNew/ZUVZXG.blk"));
}

TEST(ChildPath, SeveralFoldedMatchesOrNoneGiveTheGivenSpelling) {
  ChartFolderBuilder wine(ChartFolderBuilder::Options{.withT0002 = false});
  wine.MakeFolder("t0002");
  wine.MakeFolder("T0002x");
  wine.Write("datacfg.DAT", "a");
  wine.Write("DATACFG.dat", "b");
  // datacfg.DAT and DATACFG.dat both fold to the asked name, so neither is chosen. A name with no
  // match, and a parent that does not exist, also keep the given spelling.
  EXPECT_EQ(ChildPath(wine.ChartFolder(), "datacfg.dat"), wine.Path("datacfg.dat"));
  EXPECT_EQ(ChildPath(wine.ChartFolder(), "signals"), wine.Path("signals"));
  EXPECT_EQ(ChildPath(wine.Path("missing"), "T0002"), wine.Path("missing/T0002"));
}

// ---- folders ----

TEST(DeleteFolderTree, RemovesTheTreeButNeverWhatALinkPointsTo) {
  ChartFolderBuilder wine;
  wine.MakeFolder("keep");
  wine.Write("keep/user.dat", "mine");
  wine.MakeFolder("gone/sub");
  wine.Write("gone/sub/1_600519.dat", "x");
  fs::create_symlink(wine.Path("keep"), wine.Path("gone/link"));
  fs::create_symlink(wine.Path("keep"), wine.Path("gone/sub/link2"));
  // Both links, at two depths, are removed as links, and the folder they point to keeps its file.
  EXPECT_TRUE(DeleteFolderTree(wine.Path("gone")));
  EXPECT_FALSE(wine.Exists("gone"));
  EXPECT_EQ(wine.Read("keep/user.dat"), "mine");
}

TEST(DeleteFolderTree, ALinkAtTheTopGoesAsALink) {
  ChartFolderBuilder wine;
  wine.MakeFolder("keep");
  wine.Write("keep/user.dat", "mine");
  fs::create_symlink(wine.Path("keep"), wine.Path("top"));
  EXPECT_TRUE(DeleteFolderTree(wine.Path("top")));
  EXPECT_FALSE(wine.Exists("top"));
  EXPECT_EQ(wine.Read("keep/user.dat"), "mine");
  // A path that is not there counts as deleted.
  EXPECT_TRUE(DeleteFolderTree(wine.Path("never-there")));
}

TEST(FolderExists, FoldersAndLinksToFoldersOnly) {
  ChartFolderBuilder wine;
  EXPECT_TRUE(FolderExists(wine.Path("T0002")));
  EXPECT_FALSE(FolderExists(wine.Path("TdxW.exe")));
  EXPECT_FALSE(FolderExists(wine.Path("nothing")));
  EXPECT_FALSE(FolderExists(""));
  EXPECT_TRUE(FolderExists(wine.Prefix() + "/dosdevices/c:"));
}

// A block file write killed in the charting folder leaves its temporary file: the next
// start removes it, but not one a live writer holds.
TEST(RemoveStaleChartTemporaryFiles, TheBlockAndDataListFoldersLoseThoseOfEndedWriters) {
  ChartFolderBuilder wine;
  wine.MakeFolder("T0002/signals");
  // Temporary names end in .velkor-tmp, a process id and a counter. EndedProcessId gives the id of
  // a process no longer running, while the live name carries this test's own id.
  const std::string tag = ".velkor-tmp" + std::to_string(EndedProcessId()) + ".0";
  const std::string live = "T0002/blocknew/blocknew.cfg.velkor-tmp" + std::to_string(getpid()) + ".1";
  for (const std::string& name : {"T0002/blocknew/ZUVZXG.blk" + tag, "T0002/signals/datacfg.dat" + tag, live})
    wine.Write(name, "x");
  // Only the two files of the ended process go, one in blocknew and one in signals, so the count
  // is 2.
  EXPECT_EQ(RemoveStaleChartTemporaryFiles(ResolveChartFolder(wine.LinuxTdxDir(), {})), 2);
  EXPECT_TRUE(wine.Exists(live));
}

// ---- market digit ----

TEST(MarketDigit, ShanghaiCodesGetOne) {
  // Codes starting with 6, 5 or 9 give '1' here; codes starting with 0, 3 or 2 give '0', and so
  // does an empty code.
  EXPECT_EQ(MarketDigit("600519"), '1');
  EXPECT_EQ(MarketDigit("510050"), '1');
  EXPECT_EQ(MarketDigit("900901"), '1');
  EXPECT_EQ(MarketDigit("000001"), '0');
  EXPECT_EQ(MarketDigit("300750"), '0');
  EXPECT_EQ(MarketDigit("200002"), '0');
  EXPECT_EQ(MarketDigit(""), '0');
}

TEST(IsSixDigitCode, ExactlySixAsciiDigits) {
  EXPECT_TRUE(IsSixDigitCode("600519"));
  EXPECT_FALSE(IsSixDigitCode("60051"));
  EXPECT_FALSE(IsSixDigitCode("6005190"));
  EXPECT_FALSE(IsSixDigitCode("60051a"));
  EXPECT_FALSE(IsSixDigitCode(""));
  // The first character is a full-width digit, not an ASCII one.
  EXPECT_FALSE(IsSixDigitCode("６00519"));
}
