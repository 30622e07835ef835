/*
 * Turns the configured path of the charting program's executable into the existing folder that
 * holds it, and finds entries below that folder. ResolveChartFolder trims the value, then sends a
 * Linux path to FolderOfExecutable and a drive-letter path to ResolveWindowsPath.
 * ResolveWindowsPath maps the drive through the Wine prefix's dosdevices link and walks the folder
 * names with ChildPath's case-insensitive lookup. Callers also use ChildPath to reuse an existing
 * entry whose name differs only in case. Smaller helpers test folders, delete trees without
 * following links and read stock codes.
 */
#include "charting/chart_folder.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ascii.h"
#include "platform/message_box.h"
#include "settings/settings.h"
#include "storage/file_io.h"

namespace {

// An unset variable and an empty one both give "".
std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The same six characters the C locale counts as white space, checked without the locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Uses lstat, so a dangling symbolic link still counts as an existing entry.
bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// No separator is added after an empty parent or one that ends in '/': ("/", "x") gives "/x" and
// ("", "x") gives "x".
std::string Join(const std::string& parent, std::string_view name) {
  if (parent.empty() || parent.back() == '/') return parent + std::string(name);
  return parent + "/" + std::string(name);
}

// "/a/b" -> "/a", "/a" -> "/", "/" -> "/".
std::string FolderOf(const std::string& path) {
  // Trailing slashes go first, so "/a/b/" gives "/a".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  // No slash, or only the leading one, gives the root: "exe" and "/exe" both give "/".
  if (slash == std::string::npos || slash == 0) return "/";
  // Slashes before the last name are collapsed as well: "/a//b" gives "/a".
  std::string folder = p.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

ChartFolder Unresolvable() { return ChartFolder{ChartFolderState::Unresolvable, ""}; }

// Only the folder must exist; the executable itself is not checked.
ChartFolder FolderOfExecutable(const std::string& exePath) {
  const std::string folder = FolderOf(exePath);
  if (!FolderExists(folder)) return Unresolvable();
  return ChartFolder{ChartFolderState::Ok, folder};
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The value is already known to start with a drive letter, ':' and a separator. The link name is
// in lower case, so "C:" and "c:" both use "dosdevices/c:".
ChartFolder ResolveWindowsPath(const std::string& value, const ChartEnvironment& env) {
  std::string prefix = env.winePrefix;
  if (prefix.empty()) {
    if (env.home.empty()) return Unresolvable();
    prefix = Join(env.home, ".wine");
  }
  const std::string link = Join(Join(prefix, "dosdevices"), std::string(1, AsciiLower(value[0])) + ":");
  std::error_code ec;
  // canonical follows the link and fails if the link or its target is missing; the drive is then
  // unresolvable.
  const std::filesystem::path drive = std::filesystem::canonical(link, ec);
  if (ec) return Unresolvable();
  std::string resolved = drive.string();

  // The rest, with both separators; empty pieces ("C:\\a\\\\b") are skipped.
  std::vector<std::string> pieces;
  std::string piece;
  // Starts after "X:\"; the extra round at i == size acts as a closing separator, so the last
  // piece is kept. "C:\\a\\\\b.exe" gives the pieces "a" and "b.exe".
  for (std::size_t i = 3; i <= value.size(); ++i) {
    const char c = i < value.size() ? value[i] : '\\';
    if (c == '\\' || c == '/') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (pieces.empty()) return Unresolvable();  // "C:\" names no executable
  // Wine finds every folder name whatever its case; so do we. The executable's own
  // name is not needed.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) resolved = ChildPath(resolved, pieces[i]);
  if (!FolderExists(resolved)) return Unresolvable();
  return ChartFolder{ChartFolderState::Ok, resolved};
}

}  // namespace

// getpwuid_r with a 16 KiB buffer is used only when HOME is unset or empty. A failed lookup leaves
// home empty, and ResolveWindowsPath then finds no prefix unless WINEPREFIX is set.
ChartEnvironment ChartEnvironmentFromProcess() {
  ChartEnvironment env;
  env.winePrefix = EnvValue("WINEPREFIX");
  env.home = EnvValue("HOME");
  if (env.home.empty()) {
    // Wine itself falls back to the password entry.
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
      env.home = found->pw_dir;
    }
  }
  return env;
}

// A drive path needs at least three characters, so "C:" alone is unresolvable; a UNC or relative
// path falls through to the same result.
ChartFolder ResolveChartFolder(const std::string& tdxDir, const ChartEnvironment& env) {
  const std::string value = Trim(tdxDir);
  if (value.empty() || value == "0") return ChartFolder{ChartFolderState::NotSet, ""};
  if (value[0] == '/') return FolderOfExecutable(value);
  if (value.size() >= 3 && IsDriveLetter(value[0]) && value[1] == ':' && (value[2] == '\\' || value[2] == '/')) {
    return ResolveWindowsPath(value, env);
  }
  return Unresolvable();
}

ChartFolder CurrentChartFolder() { return ResolveChartFolder(TDX_DIR, ChartEnvironmentFromProcess()); }

// An Ok folder gives an empty text; ReportChartFolderProblem shows no box for it.
const char* ChartFolderProblemText(const ChartFolder& folder) {
  switch (folder.state) {
    case ChartFolderState::NotSet:
      return kChartFolderNotSetText;
    case ChartFolderState::Unresolvable:
      return kChartFolderBadText;
    case ChartFolderState::Ok:
      break;
  }
  return "";
}

bool ReportChartFolderProblem(const ChartFolder& folder) {
  if (folder.ok()) return false;
  MessageBox(ChartFolderProblemText(folder), kChartMessageCaption, MB_OK | MB_ICONWARNING);
  return true;
}

// An exact-case entry wins without reading the directory. Otherwise the one case-insensitive match
// is used; none, several or an unreadable parent give the exact path, which a caller may then
// create. In a folder holding "BlockNew", the name "blocknew" gives ".../BlockNew".
std::string ChildPath(const std::string& parent, const std::string& name) {
  const std::string exact = Join(parent, name);
  if (EntryExists(exact)) return exact;
  // An empty parent is read as the root, but the result is still joined without a slash.
  DIR* dir = ::opendir(parent.empty() ? "/" : parent.c_str());
  if (dir == nullptr) return exact;
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (EqualsNoCase(entryName, name)) {
      ++matches;
      match = std::string(entryName);
    }
  }
  ::closedir(dir);
  return matches == 1 ? Join(parent, match) : exact;
}

std::string ChildPathChain(const std::string& parent, std::initializer_list<std::string_view> names) {
  std::string path = parent;
  for (std::string_view name : names) path = ChildPath(path, std::string(name));
  return path;
}

// Returns 0 for a folder that is not Ok, otherwise the total removed from the two subfolders.
int RemoveStaleChartTemporaryFiles(const ChartFolder& folder) {
  if (!folder.ok()) return 0;
  const std::string t0002 = ChildPath(folder.folder, "T0002");
  return RemoveStaleTemporaryFiles(ChildPath(t0002, "blocknew")) +
         RemoveStaleTemporaryFiles(ChildPath(t0002, "signals"));
}

// stat follows links, so a link to a directory counts as a folder.
bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Errors from remove_all are ignored; success is judged only by whether anything is left at path.
bool DeleteFolderTree(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // remove_all never follows a symbolic link: a link, also at the top, goes as a link.
  std::filesystem::remove_all(path, ec);
  return !EntryExists(path);
}

bool IsSixDigitCode(const std::string& code) {
  return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only the first character is read; an empty code gives '0'.
char MarketDigit(const std::string& code) {
  if (code.empty()) return '0';
  const char first = code[0];
  return (first == '5' || first == '6' || first == '9') ? '1' : '0';
}
