/*
 * Tests the path helpers: how the folder globals g_szAppFolder and g_szAppFolderSlash are set from
 * an executable path or an explicit folder, and how fragments written with backslashes are joined
 * onto a folder. They also check how the data folder is chosen from a --data-dir option, then the
 * VELKORDESK_DATA_DIR variable, then the executable's folder. The fixture saves and restores the
 * globals and that variable around each test, because both are process-wide.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Restores the folder globals and the environment a test changed.
class AppPathsTest : public testing::Test {
 protected:
  void SetUp() override {
    savedFolder_ = g_szAppFolder;
    savedSlash_ = g_szAppFolderSlash;
    // The variable is cleared for each test, so a value set in the shell cannot decide Resolve's
    // result.
    if (const char* env = std::getenv("VELKORDESK_DATA_DIR")) savedEnv_ = env;
    unsetenv("VELKORDESK_DATA_DIR");
  }
  void TearDown() override {
    g_szAppFolder = savedFolder_;
    g_szAppFolderSlash = savedSlash_;
    // An empty saved value is treated as unset, so a variable that was set but empty comes back
    // unset.
    if (savedEnv_.empty()) {
      unsetenv("VELKORDESK_DATA_DIR");
    } else {
      setenv("VELKORDESK_DATA_DIR", savedEnv_.c_str(), 1);
    }
  }

  static std::string Resolve(std::vector<std::string> args) {
    std::vector<char*> argv;
    // argv points into the strings of args, which outlive the call, and it ends in nullptr as
    // main's argv does.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ResolveDataFolder(static_cast<int>(args.size()), argv.data());
  }

 private:
  std::string savedFolder_, savedSlash_, savedEnv_;
};

}  // namespace

TEST_F(AppPathsTest, ExecutableAtTheRoot) {
  SetAppFolderFromExecutable("/x");
  // At the root the bare folder is empty and the slash form is "/", so appending a name to either
  // gives an absolute path.
  EXPECT_EQ(g_szAppFolder, "");
  EXPECT_EQ(g_szAppFolderSlash, "/");
}

TEST_F(AppPathsTest, ExecutableInAFolder) {
  SetAppFolderFromExecutable("/a/b/x");
  EXPECT_EQ(g_szAppFolder, "/a/b");
  EXPECT_EQ(g_szAppFolderSlash, "/a/b/");
}

TEST_F(AppPathsTest, ExecutableWithoutFolderIsTheCurrentFolder) {
  SetAppFolderFromExecutable("velkordesk");
  EXPECT_EQ(g_szAppFolder, ".");
  EXPECT_EQ(g_szAppFolderSlash, "./");
}

TEST_F(AppPathsTest, ExplicitFolderLosesTrailingSeparators) {
  // Every trailing slash is dropped, not just the last one.
  SetAppFolder("/data/desk//");
  EXPECT_EQ(g_szAppFolder, "/data/desk");
  EXPECT_EQ(g_szAppFolderSlash, "/data/desk/");
  SetAppFolder("/");
  EXPECT_EQ(g_szAppFolder, "");
  EXPECT_EQ(g_szAppFolderSlash, "/");
  SetAppFolder("/d/q\\w/");  // Linux allows a "\" in a name
  EXPECT_EQ(g_szAppFolderSlash, "/d/q\\w/");
}

TEST_F(AppPathsTest, AppPathAcceptsBackslashFragments) {
  SetAppFolder("/a/b");
  // A leading backslash counts as a separator and is not doubled, and inner backslashes become
  // slashes.
  EXPECT_EQ(AppPath("\\Custom.mdb"), "/a/b/Custom.mdb");
  EXPECT_EQ(AppPath("Custom.mdb"), "/a/b/Custom.mdb");
  EXPECT_EQ(AppPath("临时文件\\追踪游资.txt"), "/a/b/临时文件/追踪游资.txt");
  // An empty fragment gives the folder with its slash.
  EXPECT_EQ(AppPath(""), "/a/b/");
  SetAppFolder("/");
  EXPECT_EQ(AppPath("\\Custom.mdb"), "/Custom.mdb");
}

TEST_F(AppPathsTest, JoinPathNeverDoublesTheSeparator) {
  EXPECT_EQ(JoinPath("/a/b", "c.txt"), "/a/b/c.txt");
  EXPECT_EQ(JoinPath("/a/b/", "\\c.txt"), "/a/b/c.txt");
  EXPECT_EQ(JoinPath("/a\\b", "d\\e.txt"), "/a\\b/d/e.txt");  // the folder as named, the fragment mapped
  EXPECT_EQ(JoinPath("/", "TdxW.exe"), "/TdxW.exe");
  // An empty folder stands for the root, which matches the empty g_szAppFolder at "/".
  EXPECT_EQ(JoinPath("", "Custom.mdb"), "/Custom.mdb");
}

TEST_F(AppPathsTest, ParentFolder) {
  EXPECT_EQ(ParentFolder("/x/Tdx/App"), "/x/Tdx");
  EXPECT_EQ(ParentFolder("/x/Tdx/App/"), "/x/Tdx");
  // The parent of a top-level entry, of "/" and of "" is "/"; a bare name's parent is ".".
  EXPECT_EQ(ParentFolder("/x"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");
  EXPECT_EQ(ParentFolder(""), "/");
  EXPECT_EQ(ParentFolder("/x/a\\b/App"), "/x/a\\b");
  EXPECT_EQ(ParentFolder("App"), ".");
}

TEST_F(AppPathsTest, ExecutablePathIsThisTest) {
  const std::string exe = ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  // Only the file name is compared, since the build folder varies.
  EXPECT_EQ(std::filesystem::path(exe).filename(), "app_paths_test");
}

TEST_F(AppPathsTest, DataFolderOptionBeatsEnvironmentBeatsExecutable) {
  const std::string exeFolder = std::filesystem::path(ExecutablePath()).parent_path().string();
  // With neither the option nor the variable, the executable's folder is the data folder.
  EXPECT_EQ(Resolve({"prog"}), exeFolder);

  setenv("VELKORDESK_DATA_DIR", "/from/env/", 1);
  // Trailing slashes are dropped from the resolved folder too, except when the folder is "/"
  // itself.
  EXPECT_EQ(Resolve({"prog"}), "/from/env");
  EXPECT_EQ(Resolve({"prog", "--data-dir", "/from/option"}), "/from/option");
  EXPECT_EQ(Resolve({"prog", "--data-dir=/from/equals/"}), "/from/equals");
  EXPECT_EQ(Resolve({"prog", "--data-dir=/"}), "/");
}

TEST_F(AppPathsTest, DataFolderOptionWithoutValueIsIgnored) {
  setenv("VELKORDESK_DATA_DIR", "/from/env", 1);
  // A bare --data-dir, an empty --data-dir= and an option whose name only begins with --data-dir
  // all leave the choice to the variable.
  EXPECT_EQ(Resolve({"prog", "--data-dir"}), "/from/env");
  EXPECT_EQ(Resolve({"prog", "--data-dir="}), "/from/env");
  EXPECT_EQ(Resolve({"prog", "--data-directory=/no"}), "/from/env");
  setenv("VELKORDESK_DATA_DIR", "", 1);  // empty counts as unset
  EXPECT_EQ(Resolve({"prog"}), std::filesystem::path(ExecutablePath()).parent_path().string());
}

// Without HOME (a service manager, "env -i") the home is the password entry's; a
// relative HOME ("rel/dir") is no home either, or the files would go under the working
// folder.
TEST_F(AppPathsTest, WithoutHomeTheUserDataFolderIsInThePasswordEntrysHome) {
  // HOME is saved so it can be put back after each probe; an unset HOME is restored as an empty
  // one.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  // Cleared so the expected folder is the home's .local/share/velkordesk.
  unsetenv("XDG_DATA_HOME");
  ASSERT_NE(getpwuid(getuid()), nullptr);
  for (const char* given : {static_cast<const char*>(nullptr), "rel/dir"}) {
    if (given == nullptr) unsetenv("HOME"); else setenv("HOME", given, 1);
    const std::string found = UserDataFolder();
    // HOME is restored before the check, so a failing expectation does not leave it changed.
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(found, std::string(getpwuid(getuid())->pw_dir) + "/.local/share/velkordesk") << (given ? given : "");
  }
}

TEST_F(AppPathsTest, RelativeDataFolderBecomesAbsolute) {
  const std::string cwd = std::filesystem::current_path().string();
  // Relative folders are made absolute against the current folder and normalised, so "./a/../b"
  // becomes cwd/b.
  EXPECT_EQ(Resolve({"prog", "--data-dir", "sub/dir/"}), cwd + "/sub/dir");
  EXPECT_EQ(Resolve({"prog", "--data-dir", "./a/../b"}), cwd + "/b");
}
