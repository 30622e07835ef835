/*
 * Closes one downloaded day: keeps the day's state in DayStatus, reads back what StockInfo holds
 * for it, and reports the outcome. MarkDayStarted resets a day to incomplete when its job begins.
 * At the end FinishDownloadedDay writes the summary lines, recomputes the totals through
 * RecomputeDayTotals and only then calls MarkDayEnded, so Complete can become 1 only after the
 * totals are written. LoadStoredNames lets the summary name stocks that were handed to the writer
 * but are not stored.
 */
#include "acquisition/day_end.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "acquisition/day_totals.h"
#include "acquisition/download_road.h"
#include "acquisition/format_line.h"
#include "acquisition/stock_info_writer.h"
#include "acquisition/trading_calendar.h"
#include "platform/debug_log.h"
#include "platform/page_registry.h"
#include "platform/pages/daily_list_page_iface.h"
#include "platform/pages/stock_active_page_iface.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"

// An upsert: a day seen before keeps its row but takes the new Listed and Complete=0, so a day
// being stored again is not left marked complete. A closed database gives false without SQL;
// unlike MarkDayEnded, a locked write is not tried again.
bool MarkDayStarted(CADODataBase& db, const std::string& day, int listed) {
  return db.IsOpen() && db.Execute("INSERT INTO DayStatus (SB_Date, Listed, Complete) VALUES (?, ?, 0) "
                                   "ON CONFLICT (SB_Date) DO UPDATE SET Listed=excluded.Listed, Complete=0",
                                   {day, listed});
}

bool MarkDayEnded(CADODataBase& db, const std::string& day, int listed, bool complete) {
  if (!db.IsOpen()) return false;
  // The stored rows can only hold a day back: a row deleted meanwhile is missing all the same.
  const std::string sql =
      "INSERT INTO DayStatus (SB_Date, Listed, Complete) "
      "SELECT ?, ?, ? AND COUNT(*) >= ? FROM StockInfo WHERE SB_Date=? AND IsDownloadOK=1 "
      "ON CONFLICT (SB_Date) DO UPDATE SET Listed=excluded.Listed, Complete=excluded.Complete";
  // Placeholders in order: day, Listed, the caller's flag, the count bound (listed again), day.
  // With listed 50 and the flag set, 48 rows with IsDownloadOK=1 store Complete 0 and 50 store 1.
  // COUNT(*) without GROUP BY yields one row even for a day with no rows, so the upsert always
  // runs.
  const std::vector<DbValue> params{day, listed, complete ? 1 : 0, listed, day};
  // Each failed write asks TryAgainAfterLock, with the try count, whether to go on; when it
  // declines, false is returned.
  for (int tries = 1;; ++tries) {
    if (db.Execute(sql, params)) return true;
    if (!TryAgainAfterLock(db, tries)) return false;
  }
}

bool IsDayComplete(CADODataBase& db, const std::string& day) {
  CADORecordset rs(&db);
  // No DayStatus row means not complete. Anything but 1, including a failed read that leaves 0,
  // counts as not complete.
  if (!rs.Open("SELECT Complete FROM DayStatus WHERE SB_Date=?", {day}) || rs.IsEof()) return false;
  int complete = 0;
  rs.GetFieldValue("Complete", complete);
  return complete == 1;
}

std::vector<std::string> LoadStoredNames(CADODataBase& db, const std::string& day) {
  std::vector<std::string> names;
  CADORecordset rs(&db);
  // A failed query gives an empty list, the same as a day with no rows.
  if (!rs.Open("SELECT StockName FROM StockInfo WHERE SB_Date=? ORDER BY rowid", {day})) return names;
  for (; !rs.IsEof(); rs.MoveNext()) {
    std::string name;
    rs.GetFieldValue("StockName", name);
    names.push_back(std::move(name));
  }
  return names;
}

std::map<std::string, int> LoadStoredRowStates(CADODataBase& db, const std::string& day) {
  std::map<std::string, int> rows;
  CADORecordset rs(&db);
  if (!rs.Open("SELECT StockCode, IsDownloadOK FROM StockInfo WHERE SB_Date=? ORDER BY rowid", {day})) return rows;
  for (; !rs.IsEof(); rs.MoveNext()) {
    std::string code;
    int ok = 0;
    rs.GetFieldValue("StockCode", code);
    rs.GetFieldValue("IsDownloadOK", ok);
    // Any IsDownloadOK other than 1 counts as incomplete (2); a code stored twice keeps the state
    // of its last row in rowid order.
    rows[code] = ok == 1 ? 1 : 2;
  }
  return rows;
}

std::string KeptRowsLine(const std::string& day, int kept, int listed) {
  // The second count is what remains to download: kept 30 of listed 50 gives "已有30只，补下载20只".
  return FormatC("%s：已有%d只，补下载%d只", day.c_str(), kept, listed - kept);
}

std::string NothingListedLine(const std::string& day) { return day + "：没有上榜股票，当日没有数据。"; }

namespace {

// The number of rows stored for `day`; nullopt when they cannot be counted.
std::optional<int> StoredRowCount(CADODataBase& db, const std::string& day) {
  // A failed query or an empty result set gives nullopt, not 0.
  CADORecordset rs(&db);
  if (!rs.Open("SELECT COUNT(*) AS n FROM StockInfo WHERE SB_Date=?", {day}) || rs.IsEof()) return std::nullopt;
  int n = 0;
  rs.GetFieldValue("n", n);
  return n;
}

}  // namespace

// Each page gets its call only if it is registered in its slot; a missing page is logged and the
// other is still told.
void TellPagesTodayDownloaded(PageRegistry& pages) {
  if (!pages.Send<IDailyListPage>(PageSlot::DataDisplay, [](IDailyListPage& p) { p.OnTodayDataDownloaded(); })) {
    AppendDebugLog("download: the daily list page is not there to reload today");
  }
  if (!pages.Send<IStockActivePage>(PageSlot::StockActivePage,
                                    [](IStockActivePage& p) { p.OnTodayDataDownloaded(); })) {
    AppendDebugLog("download: the stock activity page is not there to reload today");
  }
}

bool FinishDownloadedDay(CADODataBase& db, MessageSink& sink, PageRegistry& pages, bool isToday,
                         const DayEndCounts& counts, const std::function<void(double)>& onDbWrite) {
  const std::string elapsed = FormatDayElapsed(counts.elapsedMs);
  // Rows that cannot be counted are left to the totals, which report them unreadable.
  const bool nothingStored = StoredRowCount(db, counts.day) == 0;
  // Only an empty day with nothing requested gets the nothing-listed line; an empty day with
  // requests gets the error lines below, then returns false.
  if (nothingStored && counts.downloadCounter == 0) {
    sink.addLine(NothingListedLine(counts.day), kLinePlain);
    return false;
  }
  // Every count must agree: 50 requested with 49 stored complete, 50 confirmed of 51 listed, or
  // any source read short, makes the day incorrect.
  const bool correct = counts.downloadCounter == counts.insertedComplete && !nothingStored && counts.sourcesWhole &&
                       counts.confirmed >= counts.listed;
  if (correct) {
    sink.addLine(FormatC("下载 %d 只,入数据库 %d 只,下载正确。耗时：", counts.downloadCounter, counts.insertedComplete) +
                     elapsed,
                 kLineBlue);
  } else {
    const std::vector<std::string> stored = LoadStoredNames(db, counts.day);
    // Names are compared only when fewer are stored than were handed over; each missing one is
    // reported with its 1-based position in downloadedNames, empty names skipped.
    if (stored.size() < counts.downloadedNames.size()) {
      for (std::size_t i = 0; i < counts.downloadedNames.size(); ++i) {
        const std::string& name = counts.downloadedNames[i];
        if (name.empty() || std::find(stored.begin(), stored.end(), name) != stored.end()) continue;
        sink.addLine(FormatC("i=%d, 无此股票: %s", static_cast<int>(i + 1), name.c_str()), kLineRed);
      }
    }
    sink.addLine(FormatC("下载 %d 只,入数据库 %d 只,下载错误。耗时：", counts.downloadCounter, counts.insertedComplete) +
                     elapsed,
                 kLineRed);
    sink.addLine(counts.day + "数据需要重新下载!!!!!!!", kLineRed);
  }
  // A day without a stored row gets no totals: there is nothing they could sum.
  if (nothingStored) return false;
  const auto start = std::chrono::steady_clock::now();
  const DayTotalsOutcome totals = RecomputeDayTotals(db, counts.day);
  // Only the recomputation is timed, not the mark that follows.
  if (onDbWrite) onDbWrite(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  bool complete = false;
  // A given errorLine (not open, or a failed write) is shown as is, with no mark. An unreadable
  // day has no errorLine but is not Written, so it gets the generic totals line, also unmarked.
  // The day counts complete only when the totals are written and the mark succeeds, and then only
  // if it was correct.
  if (!totals.errorLine.empty()) {
    sink.addLine(totals.errorLine, totals.errorLineColour);
  } else if (totals.status != DayTotalsOutcome::Status::Written ||
             !MarkDayEnded(db, counts.day, counts.listed, correct)) {
    sink.addLine(DayTotalsWriteErrorLine(counts.day), kDayTotalsErrorColour);
  } else {
    complete = correct;
  }
  if (isToday) {
    TellPagesTodayDownloaded(pages);
    // After the daily list's own "downloaded" text, which a short day must not keep.
    if (!complete) sink.setStatusPane(kTodayIncompletePaneText);
  }
  // True for any day with stored rows, complete or not.
  return true;
}
