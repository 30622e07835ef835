#pragma once
// A pass over a whole table read in stretches of rowids side by side: for the folds
// whose time is the reading of every row of the file.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/db_value.h"
#include "storage/text_hash.h"

class CADODataBase;
class RowCursor;

// Cuts the rowids of `table` into up to `stretches` stretches (0: SideBySideParts()) and
// calls `read(k, first, last)` for each, numbered in rowid order, side by side on the
// readers (RunSideBySide), whose database handles give up a statement once the program
// is closing. Returns the number of stretches read (0 for
// an empty table), or -1 when the rowids could not be read (`error` set).
int ReadRowidStretches(CADODataBase& db, const std::string& table, unsigned stretches,
                       const std::function<void(unsigned k, std::int64_t first, std::int64_t last)>& read,
                       std::string& error);

// The stretches ReadRowidStretches reads, without reading them: up to `stretches`
// (0: SideBySideParts()) spans of rowids [first, last] in rowid order, none for an
// empty table. False when the rowids could not be read (`error` set).
struct RowidSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
bool CutRowids(CADODataBase& db, const std::string& table, unsigned stretches, std::vector<RowidSpan>& spans,
               std::string& error);

// The day that cuts off about the newest 1/`share` of StockInfo's listings: the day of
// the first dated listing at or after the cut of the rowids (nullopt when there is
// none). False when it could not be read (`error` set).
bool NewestDaysCut(CADODataBase& db, unsigned share, std::optional<std::string>& day, std::string& error);

// The listings of StockInfo newest day first (SB_Date descending, the days without a
// date last), cut into stretches of whole days that are read side by side: stretch 0
// holds the newest days. Each stretch is one or more tests of SB_Date, run in turn
// (`tests[i]` binds `bounds[i]` from parameter `firstParam` on); together they list
// every day once, in the order of the stretch numbers and then of the tests. The days
// are cut where the rowids cut the table into `stretches` (0: SideBySideParts()), so
// a table written day after day gives stretches of about one size; with `newestShare`
// N (0: none) the newest 1/N of the rowids are cut off first, into a small stretch 0
// of their own. `read(k, ...)` runs
// for each side by side on the readers (RunSideBySide), whose database handles give up
// a statement once the program is closing. Returns the number
// of stretches read, or -1 when the bounds could not be read (`error` set).
struct DayStretch {
  std::vector<std::string> tests;
  std::vector<std::vector<DbValue>> bounds;
};
int ReadDayStretches(CADODataBase& db, unsigned stretches, int firstParam,
                     const std::function<void(unsigned k, const DayStretch& stretch)>& read, std::string& error,
                     unsigned newestShare = 0);

// Has each of the readers that read the stretches open its own handle on `db`, and
// reads the file once into the system's page cache on a worker of its own (none when
// the file is larger than UsableMemory()), in the background: the first search after
// start-up neither waits for it nor reads from the disk page by page. Whether the
// file's read was started (not when it is too large, or a read of it still runs).
bool WarmStretchReaders(CADODataBase& db);
// Waits up to `bound` for the readers' handles and the file's read; true when both are done.
bool WaitStretchReadersWarm(std::chrono::milliseconds bound);

// The days a pass meets, each numbered once in the order met; the listings of one day
// follow each other, so a run of them costs one comparison each.
class DayNumbers {
 public:
  static constexpr int kNoDay = -1;  // a missing day (NULL); an empty text is a day

  // The number of the day in `column` of the cursor's row.
  int Of(const RowCursor& cursor, int column);
  const std::vector<std::string>& Days() const { return days_; }

 private:
  TextIndex ids_;
  std::vector<std::string> days_;
  int last_ = kNoDay;
};
