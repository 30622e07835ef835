/*
 * Turns a StockRecord into bound parameters and writes it as a StockInfo row. It either inserts
 * the whole row with its ten seats, or rewrites the figures and seats of a row already stored.
 * Each public writer passes a single-try lambda (InsertOnce or UpdateOnce) to WithLockRetries.
 * That wrapper repeats the try while the failure is another connection's lock, then turns the
 * result code into a reason in lastFailure_. Each try checks the identity, then the open
 * connection, pauses before a complete row, opens a CADOTransaction and commits only after every
 * statement succeeded; the shared counters move only after an insert commits.
 */
#include "acquisition/stock_info_writer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "acquisition/day_list_parser.h"
#include "acquisition/format_line.h"
#include "acquisition/seat_page_parser.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/charset.h"
#include "storage/schema.h"

namespace {


// Decimal places passed to RoundAsFormatted: seat amounts keep 3, prices and the other figures
// keep 6.
constexpr int kSeatDecimals = 3;
constexpr int kFigureDecimals = 6;

// The pause before the seats of a row are written.
constexpr int kSeatWritePauseMs = 1;


// Nine figure placeholders and the identity last; UpdateOnce builds its parameter vector in
// exactly this order.
constexpr std::string_view kUpdateFigures =
    "UPDATE StockInfo SET IsDownloadOK=?, ZuoShou=?, JinKai=?, JinShou=?, ZhangFu=?, HuanShou=?, ZhenFu=?, "
    "DRCJL=?, Amount=? WHERE StockInfo_ID=?";

// Any returned row proves the identity is stored; RowIsStored only looks at the count.
constexpr std::string_view kRowExists = "SELECT 1 FROM StockInfo WHERE StockInfo_ID=?";

// "UPDATE StockInfo SET Buy1_YYB_Name=?, Buy1_YYB_BuyAmount=?, Buy1_YYB_SellAmount=?, ...
//  Sell5_YYB_SellAmount=? WHERE StockInfo_ID=?"
const std::string& SeatStatement() {
  // Built once, on the first call, as a function-local static. It holds Buy1..Buy5 then
  // Sell1..Sell5, three placeholders each, then the identity: 31 parameters, matching the reserve
  // in WriteSeats.
  static const std::string sql = [] {
    std::string text = "UPDATE StockInfo SET ";
    // Suppresses the separator before the very first column, so the list starts with
    // "Buy1_YYB_Name=?".
    bool first = true;
    for (const char* side : {"Buy", "Sell"}) {
      for (int n = 1; n <= 5; ++n) {
        const std::string seat = std::string(side) + std::to_string(n) + "_YYB_";
        if (!first) text += ", ";
        first = false;
        text += seat + "Name=?, " + seat + "BuyAmount=?, " + seat + "SellAmount=?";
      }
    }
    return text + " WHERE StockInfo_ID=?";
  }();
  return sql;
}

// For example, Figure(1.23456789) gives 1.234568 and SeatAmount(12.34567) gives 12.346.
double Figure(double value) { return RoundAsFormatted(value, kFigureDecimals); }
double SeatAmount(double value) { return RoundAsFormatted(value, kSeatDecimals); }

// The identity of the record's row, from its capped day and code.
std::string IdentityOf(const StockRecord& record) {
  // Day and code are cut to their column caps before joining, so the identity agrees with the day
  // and code columns the insert stores.
  return MakeStockInfoId(CutGbk(record.SB_Date, kStockDayCap), CutGbk(record.StockCode, kStockCodeCap));
}

// Completes the seat names in the record (they stay completed, as the callers see
// them) and appends the ten seats' values.
void AppendSeatValues(StockRecord& record, std::vector<DbValue>& params) {
  // Buy seats first, then sell seats, three values per seat. This order must match SeatStatement
  // and the seat columns that follow the 14 row values in the insert. Those statements hold 30
  // seat placeholders, so the two lists together must supply ten seats.
  for (SeatList* seats : {&record.BuySeats, &record.SellSeats}) {
    for (SeatEntry& seat : *seats) {
      // The completed and cut name is written back into the record before it is bound.
      seat.name = CutGbk(CompleteBranchName(seat.name), kSeatNameCap);
      params.emplace_back(seat.name);
      params.emplace_back(SeatAmount(seat.buy));
      params.emplace_back(SeatAmount(seat.sell));
    }
  }
}

// Writes all ten seats of a stored row.
bool WriteSeats(CADODataBase& db, StockRecord& record, const std::string& identity) {
  // 30 seat values, then the identity for the WHERE clause.
  std::vector<DbValue> params;
  params.reserve(31);
  AppendSeatValues(record, params);
  params.emplace_back(identity);
  return db.Execute(SeatStatement(), params);
}

bool RowIsStored(CADODataBase& db, const std::string& identity) {
  // The recordset uses the same connection, so inside UpdateOnce's transaction it sees the same
  // state as the writes that follow.
  CADORecordset rows(&db);
  // A failed Open counts as not stored.
  return rows.Open(std::string(kRowExists), {identity}) && rows.GetRecordCount() > 0;
}

void RaiseBoardCounter(StockInsertCounters& counters) {
  // An m_nMarket outside 1..4, such as the default 0, raises no board counter.
  switch (counters.m_nMarket) {
    case 1: ++counters.m_nInsertedSh; break;
    case 2: ++counters.m_nInsertedSzMain; break;
    case 3: ++counters.m_nInsertedSzSme; break;
    case 4: ++counters.m_nInsertedSzGrowth; break;
    default: break;
  }
}

}  // namespace

// The parts are joined without checks: "2012-07-27" and "603000" give "2012-07-27,603000".
std::string MakeStockInfoId(std::string_view day, std::string_view code) {
  std::string identity;
  identity.reserve(day.size() + 1 + code.size());
  identity.append(day).append(",").append(code);
  return identity;
}

bool IsWellFormedStockInfoId(std::string_view identity) {
  // Counted in GBK bytes, as the column widths are; a trail byte of GBK is never '-'.
  const std::string gbk = ToGbk(identity);
  // The size test comes first, so gbk[7] is always in range. "2012-07-27,603000" is 17 bytes with
  // '-' at offsets 4 and 7, so it passes. "2012/07/27,603000" fails the dash test, and anything
  // under 15 bytes fails the length test.
  return gbk.size() >= 15 && gbk[4] == '-' && gbk[7] == '-';
}

double RoundAsFormatted(double value, int decimals) {
  // NaN and infinities become 0 instead of reaching the database.
  if (!std::isfinite(value)) return 0;
  // Room for the largest double written out in full, its sign, point and decimals.
  std::string text(std::numeric_limits<double>::max_exponent10 + decimals + 8, '\0');
  const auto written =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  if (written.ec != std::errc()) return 0;
  double rounded = 0;
  // Parses only the written span [data, written.ptr), so the trailing NUL padding is ignored.
  const auto read = std::from_chars(text.data(), written.ptr, rounded);
  if (read.ec != std::errc() || !std::isfinite(rounded)) return 0;
  return rounded;
}

bool TryAgainAfterLock(const CADODataBase& db, int triesMade) {
  // triesMade counts the tries already made. With kLockedWriteTries at 3, a lock failure on try 1
  // or 2 allows another try, and one on try 3 ends the loop.
  return triesMade < kLockedWriteTries && !g_bClosing.load() && IsLockedError(db.GetLastError());
}

std::string StockWriteErrorLine(const StockRecord& record, int result, const std::string& reason) {
  return record.StockCode + " " + record.StockName + FormatC(", 插入数据库时错误，%d !", result) + "（" + reason + "）";
}

CStockInfoWriter::CStockInfoWriter(CADODataBase& db, ISleeper& sleeper, StockInsertCounters& counters)
    : db_(db), sleeper_(sleeper), counters_(counters) {}

template <class Write>
int CStockInfoWriter::WithLockRetries(const StockRecord& record, Write&& write) {
  // Cleared first, so a successful call leaves LastFailure() empty.
  lastFailure_.clear();
  int result = kStockWriteOk;
  for (int tries = 1;; ++tries) {
    result = write();
    // Only kStockWriteFailed can be retried. kStockWriteNotOpen and kStockWriteBadIdentity end the
    // loop at once, whatever the lock state.
    if (result != kStockWriteFailed || !TryAgainAfterLock(db_, tries)) break;
  }
  // Ok returns without a reason and without a log line.
  switch (result) {
    case kStockWriteOk:
      return result;
    case kStockWriteNotOpen:
      lastFailure_ = "数据库未打开";
      break;
    case kStockWriteBadIdentity:
      lastFailure_ = "股票代码或日期有误";
      break;
    default:
      // A failed statement takes its reason from the connection's last error text, converted for
      // the user.
      lastFailure_ = DatabaseErrorForUser(db_.GetLastErrorText());
      break;
  }
  AppendDebugLog("StockInfo %s,%s not written (%d): %s", record.SB_Date.c_str(), record.StockCode.c_str(), result,
                 db_.GetLastErrorText().c_str());
  return result;
}

int CStockInfoWriter::InsertStockInfo(StockRecord& record) {
  // The lambda holds the record by reference, so each retry rebuilds the identity and every
  // parameter from the record.
  return WithLockRetries(record, [&] { return InsertOnce(record); });
}

int CStockInfoWriter::UpdateStockInfo(StockRecord& record) {
  return WithLockRetries(record, [&] { return UpdateOnce(record); });
}

int CStockInfoWriter::InsertOnce(StockRecord& record) {
  const std::string identity = IdentityOf(record);
  // The identity is checked before the connection, so a malformed record gives
  // kStockWriteBadIdentity even when the database is closed.
  if (!IsWellFormedStockInfoId(identity)) return kStockWriteBadIdentity;
  if (!db_.IsOpen()) return kStockWriteNotOpen;

  const bool complete = record.IsDownloadOK == 1;
  // Kept between rows as a short pause, never inside the write lock.
  if (complete) sleeper_.Sleep(kSeatWritePauseMs);

  // Every return from here on before Commit leaves this try uncommitted.
  CADOTransaction transaction(db_);
  if (!transaction.IsActive()) return kStockWriteFailed;

  // The first 14 values are identity, IsDownloadOK, name, code, day, reason and eight figures.
  // They are in the column order that InsertAllColumnsStatement("StockInfo") is bound with, and
  // the 30 seat values follow.
  std::vector<DbValue> row{identity,
                                 record.IsDownloadOK,
                                 CutGbk(CleanStockName(record.StockName), kStockNameCap),
                                 CutGbk(record.StockCode, kStockCodeCap),
                                 CutGbk(record.SB_Date, kStockDayCap),
                                 CutGbk(record.SB_Reason, kStockReasonCap),
                                 Figure(record.ZuoShou),
                                 Figure(record.JinKai),
                                 Figure(record.JinShou),
                                 Figure(record.ZhangFu),
                                 Figure(record.HuanShou),
                                 Figure(record.ZhenFu),
                                 Figure(record.DRCJL),
                                 Figure(record.Amount)};
  // Capacity for all 44 values, so the seat appends do not reallocate.
  row.reserve(14 + 30);
  if (complete) {
    AppendSeatValues(record, row);
  } else {
    // The padding is 30 default-constructed DbValue entries, which bind as the NULL seats.
    row.resize(14 + 30);  // an incomplete row keeps its seat columns empty (NULL)
  }
  // The row and its ten seats in one statement: each index is written once per row.
  static const std::string insert = InsertAllColumnsStatement("StockInfo");
  if (!db_.Execute(insert, row)) return kStockWriteFailed;
  if (!transaction.Commit()) return kStockWriteFailed;

  // Counters move only after the commit, so a rolled-back or retried try counts nothing.
  RaiseBoardCounter(counters_);
  if (complete) ++counters_.m_nInsertDB_StockCounter;
  return kStockWriteOk;
}

int CStockInfoWriter::UpdateOnce(StockRecord& record) {
  const std::string identity = IdentityOf(record);
  if (!IsWellFormedStockInfoId(identity)) return kStockWriteBadIdentity;
  if (!db_.IsOpen()) return kStockWriteNotOpen;

  const bool complete = record.IsDownloadOK == 1;
  if (complete) sleeper_.Sleep(kSeatWritePauseMs);

  CADOTransaction transaction(db_);
  if (!transaction.IsActive()) return kStockWriteFailed;
  // An update that meets no row has written nothing; that is no success.
  if (!RowIsStored(db_, identity)) return kStockWriteFailed;

  const std::vector<DbValue> figures{record.IsDownloadOK,   Figure(record.ZuoShou),  Figure(record.JinKai),
                                     Figure(record.JinShou), Figure(record.ZhangFu),  Figure(record.HuanShou),
                                     Figure(record.ZhenFu),  Figure(record.DRCJL),    Figure(record.Amount),
                                     identity};
  if (!db_.Execute(std::string(kUpdateFigures), figures)) return kStockWriteFailed;
  // For an incomplete record the seat columns are not written, so they keep whatever is stored.
  if (complete && !WriteSeats(db_, record, identity)) return kStockWriteFailed;
  if (!transaction.Commit()) return kStockWriteFailed;
  return kStockWriteOk;
}
