#include "storage/rowid_stretches.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "platform/side_by_side.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/row_cursor.h"

namespace {

// Whether `table` has rows, with its first and last rowid. Each is asked on its own:
// SQLite finds a lone MIN or MAX of the rowid at the end of the table, but walks every
// row for the two in one select.
bool ReadRowidSpan(RowCursor& cursor, const std::string& table, std::int64_t& first, std::int64_t& last) {
  const bool listed = cursor.Open("SELECT (SELECT MIN(rowid) FROM " + table + "), (SELECT MAX(rowid) FROM " + table +
                                  ")") &&
                      cursor.Next() && !cursor.IsNull(0);
  if (listed) {
    first = cursor.Int(0);
    last = cursor.Int(1);
  }
  return listed;
}

}  // namespace

bool CutRowids(CADODataBase& db, const std::string& table, unsigned stretches, std::vector<RowidSpan>& spans,
               std::string& error) {
  spans.clear();
  std::int64_t first = 0, last = 0;
  RowCursor span(db);
  const bool listed = ReadRowidSpan(span, table, first, last);
  if (span.Failed()) {
    error = span.ErrorText();
    return false;
  }
  if (!listed) return true;
  if (stretches == 0) stretches = SideBySideParts();
  // In unsigned arithmetic: the rowids may span more than the signed range.
  const std::uint64_t width = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);  // rowids - 1
  if (width / stretches == 0) stretches = 1;
  const std::uint64_t step = width / stretches;
  for (unsigned k = 0; k < stretches; ++k) {
    const std::uint64_t from = static_cast<std::uint64_t>(first) + step * k;
    spans.push_back({static_cast<std::int64_t>(from),
                     k + 1 == stretches ? last : static_cast<std::int64_t>(from + step - 1)});
  }
  return true;
}

int ReadRowidStretches(CADODataBase& db, const std::string& table, unsigned stretches,
                       const std::function<void(unsigned k, std::int64_t first, std::int64_t last)>& read,
                       std::string& error) {
  std::vector<RowidSpan> spans;
  if (!CutRowids(db, table, stretches, spans, error)) return -1;
  RunSideBySide(static_cast<unsigned>(spans.size()), [&](unsigned k) {
    if (OnSideBySideReader()) db.InterruptWhenClosing();  // the calling thread's handle is the caller's to set
    read(k, spans[k].first, spans[k].last);
  });
  return static_cast<int>(spans.size());
}

bool NewestDaysCut(CADODataBase& db, unsigned share, std::optional<std::string>& day, std::string& error) {
  day.reset();
  RowCursor cursor(db);
  std::int64_t first = 0, last = 0;
  const bool listed = ReadRowidSpan(cursor, "StockInfo", first, last);
  const std::uint64_t width = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  if (listed && share > 0 && width / share > 0) {
    const auto at = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + (width - width / share));
    // A blob sorts above every text: it is no cut.
    if (cursor.Open("SELECT SB_Date FROM StockInfo WHERE rowid >= ?1 AND typeof(SB_Date) = 'text' "
                    "ORDER BY rowid LIMIT 1",
                    {at}) &&
        cursor.Next()) {
      day.emplace(cursor.Text(0));
    }
  }
  if (!cursor.Failed()) return true;
  error = cursor.ErrorText();
  return false;
}

namespace {

// The stretches between the days `bounds` (newest first, each once): [b1, ...), then
// [b2, b1), ... and (..., bm), then the listings without a date, which come last.
std::vector<DayStretch> DayStretchesBetween(const std::vector<std::string>& bounds, int firstParam) {
  std::string first = "?", second = "?";
  first += std::to_string(firstParam);
  second += std::to_string(firstParam + 1);
  std::vector<DayStretch> stretches(bounds.size() + 1);
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    DayStretch& stretch = stretches[k];
    if (bounds.empty()) {
      stretch.tests = {"SB_Date IS NOT NULL", "SB_Date IS NULL"};
      stretch.bounds.resize(2);
    } else if (k == 0) {
      stretch.tests = {"SB_Date >= " + first};
      stretch.bounds = {{bounds[0]}};
    } else if (k < bounds.size()) {
      stretch.tests = {"SB_Date < " + first + " AND SB_Date >= " + second};
      stretch.bounds = {{bounds[k - 1], bounds[k]}};
    } else {
      // Two statements: one test with OR would walk the whole date index.
      stretch.tests = {"SB_Date < " + first, "SB_Date IS NULL"};
      stretch.bounds = {{bounds[k - 1]}, {}};
    }
  }
  return stretches;
}

}  // namespace

int ReadDayStretches(CADODataBase& db, unsigned stretches, int firstParam,
                     const std::function<void(unsigned k, const DayStretch& stretch)>& read, std::string& error,
                     unsigned newestShare) {
  if (stretches == 0) stretches = SideBySideParts();
  std::vector<std::string> bounds;
  {
    RowCursor cursor(db);
    std::int64_t first = 0, last = 0;
    const bool listed = ReadRowidSpan(cursor, "StockInfo", first, last);
    // The day of the first dated listing at or after each cut (a blob sorts above every
    // text: it is no bound).
    const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
    const std::uint64_t step = span / stretches;
    std::vector<std::uint64_t> cuts;
    for (unsigned k = 1; step > 0 && k < stretches; ++k) cuts.push_back(step * k);
    if (newestShare > 0 && span / newestShare > 0) cuts.push_back(span - span / newestShare);
    for (std::size_t c = 0; listed && c < cuts.size() && !cursor.Failed(); ++c) {
      const auto at = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + cuts[c]);
      if (cursor.Open("SELECT SB_Date FROM StockInfo WHERE rowid >= ?1 AND typeof(SB_Date) = 'text' "
                      "ORDER BY rowid LIMIT 1",
                      {at}) &&
          cursor.Next()) {
        bounds.emplace_back(cursor.Text(0));
      }
    }
    if (cursor.Failed()) {
      error = cursor.ErrorText();
      return -1;
    }
  }
  std::sort(bounds.begin(), bounds.end(), std::greater<>());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  const std::vector<DayStretch> cut = DayStretchesBetween(bounds, firstParam);
  RunSideBySide(static_cast<unsigned>(cut.size()), [&](unsigned k) {
    if (OnSideBySideReader()) db.InterruptWhenClosing();
    read(k, cut[k]);
  });
  return static_cast<int>(cut.size());
}

namespace {

constexpr const char* kFileWarmUp = "database file warm-up";

// Reads `db`'s file once from start to end, so that its pages are in the system's
// page cache, which every handle reads through; gives up when asked to stop. It reads
// through this thread's own handle's file, never a descriptor opened for it: closing
// any descriptor of the file would let go of every lock the program holds on it (such
// locks belong to the process), and another program could then take the log away.
void ReadThrough(CADODataBase& db, const std::stop_token& stop) {
  const CADODataBase::ThreadHandle th = db.AcquireHandle();
  sqlite3_file* file = nullptr;
  if (th.handle == nullptr || sqlite3_file_control(th.handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return;
  }
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return;
  constexpr int kChunk = 1 << 20;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (sqlite3_int64 at = 0; at < size && !stop.stop_requested() && !g_bClosing.load(); at += kChunk) {
    const int bytes = static_cast<int>(std::min<sqlite3_int64>(kChunk, size - at));
    if (file->pMethods->xRead(file, buffer.get(), bytes, at) != SQLITE_OK) break;
  }
}

}  // namespace

bool WarmStretchReaders(CADODataBase& db) {
  // Each reader's own handle, opened before its first part.
  WarmSideBySideReaders([&db] { db.InterruptWhenClosing(); });
  // The file once for all of them, on a worker of its own: the readers are free for
  // the first search meanwhile. Not when the file cannot stay in memory: the read
  // would only push out what the program and others need.
  const std::string path = DataSourceOf(db.GetConnectionString());
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error || bytes == 0 || bytes > UsableMemory()) return false;
  return WorkerRegistry::Instance().Start(kFileWarmUp, [&db](std::stop_token stop) { ReadThrough(db, stop); }) ==
         WorkerRegistry::StartResult::Started;
}

bool WaitStretchReadersWarm(std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  if (!WaitSideBySideWarm(bound)) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return WorkerRegistry::Instance().WaitFor(kFileWarmUp, std::max(left, std::chrono::milliseconds(0)));
}

int DayNumbers::Of(const RowCursor& cursor, int column) {
  if (cursor.IsNull(column)) return kNoDay;
  const std::string_view day = cursor.Text(column);
  if (last_ == kNoDay || day != days_[static_cast<std::size_t>(last_)]) {
    const auto [id, added] = ids_.Emplace(day, static_cast<std::uint32_t>(days_.size()));
    if (added) days_.emplace_back(day);
    last_ = static_cast<int>(*id);
  }
  return last_;
}
