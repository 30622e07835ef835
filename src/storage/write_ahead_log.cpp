#include "storage/write_ahead_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kLogHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::size_t kFileHeaderBytes = 100;
constexpr std::uint32_t kLogMagic = 0x377f0682;  // the low bit names the checksum's byte order
constexpr std::uint32_t kLogVersion = 3007000;

std::uint32_t BigEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::uint32_t LittleEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[0]);
}

// Exactly `n` bytes at `offset`; false at the end of the file or on an error.
bool ReadAt(int fd, unsigned char* out, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// The log's running checksum: its words, in the byte order its magic number names,
// summed in pairs, each sum carried into the next.
struct Checksum {
  bool bigEndian = true;
  std::uint32_t s1 = 0;
  std::uint32_t s2 = 0;

  void Add(const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      s1 += Word(bytes + i) + s2;
      s2 += Word(bytes + i + 4) + s1;
    }
  }
  bool Matches(const unsigned char* stored) const { return s1 == BigEndian32(stored) && s2 == BigEndian32(stored + 4); }
  std::uint32_t Word(const unsigned char* p) const { return bigEndian ? BigEndian32(p) : LittleEndian32(p); }
};

// What the engine's recovery would take from a log.
struct LogSummary {
  unsigned char header[kLogHeaderBytes] = {};
  std::uint32_t pageSize = 0;
  bool committed = false;  // at least one committed frame
  bool pageOne = false;    // the committed frames hold page 1
  std::uint32_t firstCounter = 0;
  std::uint32_t lastCounter = 0;
};

// False for a log the engine would ignore as a whole (a short or damaged header).
bool ReadHeader(int fd, LogSummary& log) {
  if (!ReadAt(fd, log.header, kLogHeaderBytes, 0)) return false;
  const std::uint32_t magic = BigEndian32(log.header);
  log.pageSize = BigEndian32(log.header + 8);
  if ((magic & ~1u) != kLogMagic || BigEndian32(log.header + 4) != kLogVersion || log.pageSize < 512 ||
      log.pageSize > 65536 || (log.pageSize & (log.pageSize - 1)) != 0) {
    return false;
  }
  Checksum sum{(magic & 1u) != 0};
  sum.Add(log.header, kLogHeaderBytes - 8);
  return sum.Matches(log.header + 24);
}

void ReadFrames(int fd, LogSummary& log) {
  Checksum sum{(BigEndian32(log.header) & 1u) != 0, BigEndian32(log.header + 24), BigEndian32(log.header + 28)};
  std::vector<unsigned char> frame(kFrameHeaderBytes + log.pageSize);
  bool pendingPageOne = false;
  std::uint32_t pendingFirst = 0;
  std::uint32_t pendingLast = 0;
  for (off_t at = kLogHeaderBytes; ReadAt(fd, frame.data(), frame.size(), at); at += static_cast<off_t>(frame.size())) {
    const std::uint32_t page = BigEndian32(frame.data());
    if (page == 0 || std::memcmp(frame.data() + 8, log.header + 16, 8) != 0) break;
    sum.Add(frame.data(), 8);
    sum.Add(frame.data() + kFrameHeaderBytes, log.pageSize);
    if (!sum.Matches(frame.data() + 16)) break;
    if (page == 1) {
      const std::uint32_t counter = BigEndian32(frame.data() + kFrameHeaderBytes + 24);
      if (!pendingPageOne) pendingFirst = counter;
      pendingLast = counter;
      pendingPageOne = true;
    }
    if (BigEndian32(frame.data() + 4) != 0) {  // a commit frame: the database's size after it
      log.committed = true;
      if (pendingPageOne) {
        if (!log.pageOne) log.firstCounter = pendingFirst;
        log.lastCounter = pendingLast;
        log.pageOne = true;
        pendingPageOne = false;
      }
    }
  }
}

class FileDescriptor {
 public:
  explicit FileDescriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

LogOwnership CheckLogOwnership(const std::string& databasePath) {
  const FileDescriptor logFile(databasePath + "-wal");
  LogSummary log;
  if (logFile.get() < 0 || !ReadHeader(logFile.get(), log)) return LogOwnership::None;
  ReadFrames(logFile.get(), log);
  if (!log.committed) return LogOwnership::None;

  const FileDescriptor file(databasePath);
  if (file.get() < 0) return errno == ENOENT ? LogOwnership::Foreign : LogOwnership::Own;
  unsigned char header[kFileHeaderBytes] = {};
  std::uint32_t counter = 0;  // an empty file: a new database, all of it in its log
  if (ReadAt(file.get(), header, kFileHeaderBytes, 0)) {
    static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return LogOwnership::Own;
    const std::uint32_t pageSize = std::uint32_t{header[16]} << 8 | header[17];
    if ((pageSize == 1 ? 65536 : pageSize) != log.pageSize) return LogOwnership::Foreign;
    counter = BigEndian32(header + 24);
  } else if (::lseek(file.get(), 0, SEEK_END) != 0) {
    return LogOwnership::Own;  // a cut header: the open says what is wrong with it
  }
  if (log.pageOne && (counter + 1 < log.firstCounter || counter > log.lastCounter)) {
    // A log that another connection began anew while it was read is live: the engine
    // keeps it in step with the file itself.
    unsigned char again[kLogHeaderBytes] = {};
    if (!ReadAt(logFile.get(), again, kLogHeaderBytes, 0) || std::memcmp(again, log.header, kLogHeaderBytes) != 0) {
      return LogOwnership::Own;
    }
    return LogOwnership::Foreign;
  }
  return LogOwnership::Own;
}
