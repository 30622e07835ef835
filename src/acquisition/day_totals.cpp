/*
 * Derives a day's money totals from its stored StockInfo rows and writes them as the day's one
 * TotalBuySell row. CollectDayBranches reads the ten seat columns of each row and merges them by
 * branch. ComputeDayTotals sums those branches into the Today, JiGou and YouZi groups, and
 * WriteDayTotals replaces the stored row in a transaction. RecomputeDayTotals runs the three in
 * that order and tries a write held off by a lock again.
 */
#include "acquisition/day_totals.h"

#include <array>

#include "acquisition/stock_info_writer.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"

namespace {

// Decimals each money figure gets through RoundAsFormatted before it is bound.
constexpr int kFigureDecimals = 6;

struct SeatColumns {
  std::string name;
  std::string buy;
  std::string sell;
};

// Buy1 .. Buy5, then Sell1 .. Sell5: the order in which seats are added.
const std::array<SeatColumns, 10>& Seats() {
  // Built once, on first use; one index runs across both loops, so 0 to 4 are Buy1..Buy5 and 5 to
  // 9 are Sell1..Sell5. Buy2, for one, gets "Buy2_YYB_Name", "Buy2_YYB_BuyAmount" and
  // "Buy2_YYB_SellAmount".
  static const std::array<SeatColumns, 10> seats = [] {
    std::array<SeatColumns, 10> all;
    std::size_t i = 0;
    for (const char* side : {"Buy", "Sell"}) {
      for (int n = 1; n <= 5; ++n, ++i) {
        const std::string prefix = std::string(side) + std::to_string(n) + "_YYB_";
        all[i] = {prefix + "Name", prefix + "BuyAmount", prefix + "SellAmount"};
      }
    }
    return all;
  }();
  return seats;
}

const std::string& DayRowsQuery() {
  // Selects StockName, StockCode and the 30 seat columns in Seats() order, with the rows in rowid
  // order.
  static const std::string sql = [] {
    std::string text = "SELECT StockName, StockCode";
    for (const SeatColumns& seat : Seats()) text += ", " + seat.name + ", " + seat.buy + ", " + seat.sell;
    return text + " FROM StockInfo WHERE SB_Date=? ORDER BY rowid";
  }();
  return sql;
}

// NetBuy feeds TotalNet and TotalBuySell feeds Total; nCount adds the branch's own count.
void Add(CDayTotalsGroup& group, const CBranchTotalsRow& row) {
  group.nCount += row.nCount;
  group.TotalBuy += row.TotalBuy;
  group.TotalSell += row.TotalSell;
  group.TotalNet += row.NetBuy;
  group.Total += row.TotalBuySell;
}

// The brace order follows the fields of CDayTotalsGroup: nCount, TotalBuy, TotalSell, TotalNet,
// Total.
CDayTotalsGroup Minus(const CDayTotalsGroup& a, const CDayTotalsGroup& b) {
  return {a.nCount - b.nCount, a.TotalBuy - b.TotalBuy, a.TotalSell - b.TotalSell, a.TotalNet - b.TotalNet,
          a.Total - b.Total};
}

// Five values per group: the count as it is, then the four figures rounded.
void AppendGroup(std::vector<DbValue>& params, const CDayTotalsGroup& group) {
  params.emplace_back(group.nCount);
  for (double value : {group.TotalBuy, group.TotalSell, group.TotalNet, group.Total}) {
    params.emplace_back(RoundAsFormatted(value, kFigureDecimals));
  }
}

}  // namespace

std::optional<DayBranches> CollectDayBranches(CADODataBase& db, const std::string& day) {
  CADORecordset rows(&db);
  if (!rows.Open(DayRowsQuery(), {day})) return std::nullopt;

  DayBranches collected;
  for (; !rows.IsEof(); rows.MoveNext()) {
    std::string stockName;
    std::string stockCode;
    // Any field that cannot be read abandons the whole day with nullopt, so no partial totals are
    // computed.
    if (!rows.GetFieldValue("StockName", stockName) || !rows.GetFieldValue("StockCode", stockCode)) {
      return std::nullopt;
    }
    for (const SeatColumns& seat : Seats()) {
      std::string branch;
      double buy = 0;
      double sell = 0;
      if (!rows.GetFieldValue(seat.name, branch) || !rows.GetFieldValue(seat.buy, buy) ||
          !rows.GetFieldValue(seat.sell, sell)) {
        return std::nullopt;
      }
      // An empty seat adds nothing, but its stock is still counted below.
      if (branch.empty()) continue;
      AddBranchListing(collected.m_vecDayBranches, branch, stockCode, stockName, buy, sell);
    }
    ++collected.m_nDayStockCount;
  }
  return collected;
}

CDayTotals ComputeDayTotals(const DayBranches& branches) {
  CDayTotals totals;
  for (const CBranchTotalsRow& row : branches.m_vecDayBranches) {
    Add(totals.Today, row);
    // JiGou is reset before adding, so it holds the figures of the last branch carrying the
    // institution seat name.
    if (row.YYBName == kInstitutionSeatName) {
      totals.JiGou = {};
      Add(totals.JiGou, row);
    }
  }
  // YouZi is taken before Today.nCount is replaced, so its count is all branches' listings less
  // JiGou's, while Today ends with the stock count.
  totals.YouZi = Minus(totals.Today, totals.JiGou);
  totals.Today.nCount = branches.m_nDayStockCount;
  return totals;
}

int WriteDayTotals(CADODataBase& db, const CDayTotals& totals, const std::string& day) {
  if (!db.IsOpen()) return kDayTotalsNotOpen;

  // The day, then three groups of five: 16 values, one per placeholder of the INSERT.
  std::vector<DbValue> params{day};
  params.reserve(16);
  for (const CDayTotalsGroup* group : {&totals.Today, &totals.YouZi, &totals.JiGou}) AppendGroup(params, *group);

  // Every return before Commit leaves the transaction uncommitted, so the DELETE never takes
  // effect alone.
  CADOTransaction transaction(db);
  if (!transaction.IsActive()) return kDayTotalsWriteFailed;
  if (!db.Execute("DELETE FROM TotalBuySell WHERE SB_Date=?", {day})) return kDayTotalsWriteFailed;
  if (!db.Execute("INSERT INTO TotalBuySell (SB_Date, Today_ShangBang, Today_TotalBuy, Today_TotalSell, "
                  "Today_TotalNet, Today_Total, YouZi_ShangBang, YouZi_TotalBuy, YouZi_TotalSell, "
                  "YouZi_TotalNet, YouZi_Total, JiGou_ShangBang, JiGou_TotalBuy, JiGou_TotalSell, "
                  "JiGou_TotalNet, JiGou_Total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  params)) {
    return kDayTotalsWriteFailed;
  }
  return transaction.Commit() ? kDayTotalsWritten : kDayTotalsWriteFailed;
}

std::string DayTotalsWriteErrorLine(const std::string& day) { return day + "，当日统计数据写入错误!"; }

DayTotalsOutcome RecomputeDayTotals(CADODataBase& db, const std::string& day) {
  DayTotalsOutcome outcome;
  // A closed database reports NotOpen with the error line, without reading anything.
  if (!db.IsOpen()) {
    outcome.status = DayTotalsOutcome::Status::NotOpen;
    outcome.writeResult = kDayTotalsNotOpen;
    outcome.errorLine = DayTotalsWriteErrorLine(day);
    return outcome;
  }
  const std::optional<DayBranches> branches = CollectDayBranches(db, day);
  // An unreadable day keeps writeResult at kDayTotalsWritten and an empty errorLine; only status
  // tells it apart.
  if (!branches) {
    outcome.status = DayTotalsOutcome::Status::Unreadable;
    return outcome;
  }
  outcome.totals = ComputeDayTotals(*branches);
  // Only kDayTotalsWriteFailed is tried again, as long as TryAgainAfterLock allows; a NotOpen
  // result ends the loop at once.
  for (int tries = 1;; ++tries) {
    outcome.writeResult = WriteDayTotals(db, outcome.totals, day);
    if (outcome.writeResult != kDayTotalsWriteFailed || !TryAgainAfterLock(db, tries)) break;
  }
  if (outcome.writeResult == kDayTotalsWritten) return outcome;
  outcome.status = outcome.writeResult == kDayTotalsNotOpen ? DayTotalsOutcome::Status::NotOpen
                                                            : DayTotalsOutcome::Status::WriteFailed;
  outcome.errorLine = DayTotalsWriteErrorLine(day);
  return outcome;
}
