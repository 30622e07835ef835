/*
 * Gives each test its own uniquely named folder under the system temporary folder, optionally
 * seeded with a sysinfo.ini (written as given, or converted to GBK first) and an export subfolder,
 * and by default makes that folder the program's folder through SetAppFolder. File joins a name
 * onto the path, and WriteFile, ReadFile and Exists all go through it to the free whole-file
 * helpers, which other tests also use directly. Removal runs in the destructor: it first grants
 * the owner full permissions throughout the tree, then deletes it, swallowing every error.
 */
#include "temp_program_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/app_paths.h"
#include "storage/charset.h"

namespace fs = std::filesystem;

std::string MakeTempFolder(const std::string& prefix) {
  // mkdtemp replaces the six trailing X's with characters that make the name unique, so parallel
  // tests never share a folder.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the chosen name back into its argument, so it needs a mutable NUL-terminated
  // copy rather than the string's own buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return std::string(buffer.data());
}

int EndedProcessId() {
  const pid_t child = fork();
  // The child leaves through _exit, so it runs no atexit handlers and no test teardown of its own.
  if (child == 0) _exit(0);
  // Reaping the child means the returned id names a process that no longer exists.
  waitpid(child, nullptr, 0);
  return child;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file reads as "", the same as an empty file.
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

TempProgramFolder::TempProgramFolder() : TempProgramFolder(Options{}) {}

// If mkdtemp throws here, no object exists, so the destructor never runs.
TempProgramFolder::TempProgramFolder(const Options& options) : path_(MakeTempFolder("velkor-prog")) {
  if (options.withIni) {
    const std::string bytes =
        options.encoding == IniEncoding::Gbk ? ToGbk(options.iniText) : options.iniText;
    WriteFile("sysinfo.ini", bytes);
  }
  // This overload of create_directory throws on failure, so a test asking for the folder never
  // starts without it.
  if (options.withExportFolder) fs::create_directory(File("临时文件"));
  if (options.setGlobals) SetAppFolder(path_);
}

TempProgramFolder::~TempProgramFolder() {
  std::error_code ec;
  // Restore write permission first, so a test that made something read-only still cleans up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The error_code overloads keep the destructor from throwing; iteration stops at the first
    // error.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The root needs write permission too, or its entries cannot be unlinked.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempProgramFolder::File(const std::string& name) const { return path_ + "/" + name; }

void TempProgramFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(File(name), bytes);
}

std::string TempProgramFolder::ReadFile(const std::string& name) const { return ReadWholeFile(File(name)); }

bool TempProgramFolder::Exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(File(name), ec);
}
