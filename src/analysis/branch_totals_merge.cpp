#include "analysis/branch_totals_merge.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory_resource>
#include <numeric>
#include <optional>

#include "analysis/tracker_searches.h"
#include "platform/side_by_side.h"
#include "platform/worker_registry.h"
#include "platform/message_box.h"
#include "settings/settings.h"
#include "storage/ado_database.h"
#include "storage/file_io.h"
#include "storage/row_cursor.h"
#include "storage/gbk_format.h"
#include "storage/rowid_stretches.h"

TrackerBranchTotals g_TrackerBranchTotals;

void TrackerBranchTotals::Clear() {
  rows_.clear();
  stocks_.clear();
  index_.clear();
  stockIds_.Clear();
  stockNames_.clear();
}

std::uint32_t TrackerBranchTotals::StockNameId(std::string_view stockName) {
  const auto [id, added] = stockIds_.Emplace(stockName, static_cast<std::uint32_t>(stockNames_.size()));
  if (added) stockNames_.emplace_back(stockName);
  return *id;
}

void TrackerBranchTotals::AddSeat(const std::string& branch, const std::string& stockName,
                                  const std::string& /*stockCode*/, double buy, double sell, SeatSide side) {
  if (branch.empty()) return;
  std::uint32_t row = kNoRow;
  AddSeatAt(row, branch, StockNameId(stockName), buy, sell, side);
}

void TrackerBranchTotals::AddSeatAt(std::uint32_t& row, std::string_view branch, std::uint32_t stockName,
                                    double buy, double sell, SeatSide side) {
  if (row == kNoRow) {
    const auto [found, added] = index_.try_emplace(std::string(branch), rows_.size());
    row = static_cast<std::uint32_t>(found->second);
    if (added) {
      CBranchTotalsRow& fresh = rows_.emplace_back();
      fresh.YYBName = branch;
      fresh.TotalBuy = buy;
      fresh.TotalSell = sell;
      fresh.TotalBuySell = buy + sell;
      fresh.NetBuy = buy - sell;
      fresh.BuyTimes = side == SeatSide::Buy && buy > kBigSeatAmount ? 1 : 0;
      fresh.SellTimes = side == SeatSide::Sell && sell > kBigSeatAmount ? 1 : 0;
      fresh.nCount = 1;
      stocks_.push_back({stockName});
      return;
    }
  }
  CBranchTotalsRow& existing = rows_[row];
  existing.TotalBuy += buy;
  existing.TotalSell += sell;
  existing.TotalBuySell = existing.TotalBuy + existing.TotalSell;
  existing.NetBuy = existing.TotalBuy - existing.TotalSell;
  // A row that exists already counts an amount of exactly 10; a new row (above)
  // needs more than 10. Users have compared counts across versions: keep it.
  if (side == SeatSide::Buy && buy >= kBigSeatAmount) ++existing.BuyTimes;
  if (side == SeatSide::Sell && sell >= kBigSeatAmount) ++existing.SellTimes;
  ++existing.nCount;
  std::vector<std::uint32_t>& stocks = stocks_[row];
  if (stocks.back() != stockName) stocks.push_back(stockName);
}

const CBranchTotalsRow* TrackerBranchTotals::Find(const std::string& branch) const {
  const auto found = index_.find(branch);
  return found == index_.end() ? nullptr : &rows_[found->second];
}

std::vector<std::string> TrackerBranchTotals::StockNames(std::size_t row) const {
  std::vector<std::string> names;
  for (const std::uint32_t id : stocks_[row]) names.push_back(stockNames_[id]);
  return names;
}

template <class Key>
void TrackerBranchTotals::SortDescending(Key key) {
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(rows_[a]) > key(rows_[b]); });
  std::vector<CBranchTotalsRow> rows;
  std::vector<std::vector<std::uint32_t>> stocks;
  rows.reserve(rows_.size());
  stocks.reserve(stocks_.size());
  for (const std::size_t i : order) {
    rows.push_back(std::move(rows_[i]));
    stocks.push_back(std::move(stocks_[i]));
  }
  rows_ = std::move(rows);
  stocks_ = std::move(stocks);
  for (std::size_t i = 0; i < rows_.size(); ++i) index_[rows_[i].YYBName] = i;
}

void TrackerBranchTotals::SortByTimes() {
  SortDescending([](const CBranchTotalsRow& r) { return r.nCount; });
}
void TrackerBranchTotals::SortByTotalBuy() {
  SortDescending([](const CBranchTotalsRow& r) { return r.TotalBuy; });
}
void TrackerBranchTotals::SortByTotalSell() {
  SortDescending([](const CBranchTotalsRow& r) { return r.TotalSell; });
}
void TrackerBranchTotals::SortByNet() {
  SortDescending([](const CBranchTotalsRow& r) { return r.NetBuy; });
}

void AddSeatToBranchTotals(const std::string& branch, const std::string& stockName, const std::string& stockCode,
                           double buy, double sell, SeatSide side) {
  g_TrackerBranchTotals.AddSeat(branch, stockName, stockCode, buy, sell, side);
}

namespace {

std::string Amount2(double value) { return FormatGbk("%0.2f", value); }

std::string TimesText(const CBranchTotalsRow& row) {
  return FormatGbk("%d(%d/%d)", row.nCount, row.BuyTimes, row.SellTimes);
}

std::size_t ShownCount(const TrackerBranchTotals& totals) {
  return std::min(totals.size(), kMaxShownBranchTotals);
}

}  // namespace

BranchTotalsView BuildBranchTotalsView(const TrackerBranchTotals& totals, const BranchMarks& marks) {
  BranchTotalsView view;
  const std::size_t shown = ShownCount(totals);
  view.rows.reserve(shown + 2);
  for (std::size_t i = 0; i < shown; ++i) {
    const CBranchTotalsRow& branch = totals.Rows()[i];
    StockDayRow row;
    row[0].text = std::to_string(i + 1);
    row[1] = {branch.YYBName, marks.Colour(branch.YYBName)};
    row[2].text = Amount2(branch.TotalBuy);
    row[3].text = Amount2(branch.TotalSell);
    row[4] = {Amount2(branch.NetBuy), branch.NetBuy > 0.0000001 ? kBranchNetBuyColour : kBranchNetSellColour};
    row[5].text = TimesText(branch);
    const std::string remark = marks.Mark(branch.YYBName);
    if (!remark.empty()) row[7] = {remark, marks.Colour(branch.YYBName)};
    view.SumBuy += branch.TotalBuy;
    view.SumSell += branch.TotalSell;
    view.rows.push_back(std::move(row));
  }
  view.shownBranches = shown;

  StockDayRow separator;
  separator[1].text = kStockDaySeparatorText;
  view.rows.push_back(std::move(separator));
  StockDayRow sums;
  const double difference = view.SumBuy - view.SumSell;
  sums[1].text = kBranchTotalsSumLabel;
  sums[2] = {Amount2(view.SumBuy), kSumBuyColour};
  sums[3] = {Amount2(view.SumSell), kSumSellColour};
  sums[4] = {Amount2(difference), difference >= 0 ? kSumNetUpColour : kSumNetDownColour};
  view.rows.push_back(std::move(sums));
  return view;
}

std::string BranchTotalsFileBlock(const TrackerBranchTotals& totals) {
  std::string out = ToGbk(" \n合并数据：\n");
  out += FormatGbkBytes(" %-3s  %-60s %-10s  %-10s  %-10s  %-10s  %-10s  %-10s \n", "序号", "敢死队 营业部名称", "总买入",
                        "总卖出", "总净买", "总买卖", "上榜次数", "买卖股票数量");
  const std::size_t shown = ShownCount(totals);
  for (std::size_t i = 0; i < shown; ++i) {
    const CBranchTotalsRow& branch = totals.Rows()[i];
    out += FormatGbkBytes(" %-3s ", std::to_string(i + 1));
    out += FormatGbkBytes(" %-60s ", branch.YYBName);
    out += FormatGbkBytes(" %-10s ", Amount2(branch.TotalBuy));
    out += FormatGbkBytes(" %-10s ", Amount2(branch.TotalSell));
    out += FormatGbkBytes(" %-10s ", Amount2(branch.NetBuy));
    // The file's "总买卖" column has always stayed blank.
    out += FormatGbkBytes(" %-10s ", " ");
    out += FormatGbkBytes(" %-10s ", TimesText(branch));
    out += "\n";
  }
  return out;
}

BranchTotalsView ShowBranchTotals(const TrackerBranchTotals& totals, const BranchMarks& marks) {
  // Appended in place: the file of a long search is large, and rewriting it for
  // every showing made the cost grow with the search rather than with the block.
  if (!AppendToFile(TrackerFilePath(), BranchTotalsFileBlock(totals))) {
    MessageBox(kFileOpenErrorText, kTrackerCaption, MB_OK | MB_ICONWARNING);
  }
  return BuildBranchTotalsView(totals, marks);
}

bool SortBranchTotalsByColumn(TrackerBranchTotals& totals, int column) {
  switch (column) {
    case 2:
      totals.SortByTotalBuy();
      return true;
    case 3:
      totals.SortByTotalSell();
      return true;
    case 4:
      totals.SortByNet();
      return true;
    case 5:
      totals.SortByTimes();
      return true;
    default:
      return false;
  }
}

namespace {

// The merge's one statement, prepared once and rerun for every line: the seats of
// the rows of one stock-day in rowid order, as LoadStockDay folds them.
const std::string& MergeRowsQuery() {
  static const std::string sql = [] {
    std::string columns = "StockName, StockCode";
    for (const char* seat : {"Buy1", "Buy2", "Buy3", "Buy4", "Buy5", "Sell1", "Sell2", "Sell3", "Sell4", "Sell5"}) {
      const std::string prefix = seat;
      columns += ", " + prefix + "_YYB_Name, " + prefix + "_YYB_BuyAmount, " + prefix + "_YYB_SellAmount";
    }
    return "SELECT " + columns + " FROM StockInfo WHERE SB_Date = ? AND StockCode = ? ORDER BY rowid";
  }();
  return sql;
}

// The same columns for every listing of one day, in rowid order.
const std::string& MergeDayQuery() {
  static const std::string sql = [] {
    const std::string& one = MergeRowsQuery();
    return one.substr(0, one.find(" WHERE ")) + " WHERE SB_Date = ? ORDER BY rowid";
  }();
  return sql;
}

// The same columns and the day of the listings of a stretch of rowids whose day and
// code are one of the stock-days ?3 (velkor_pair_of), in rowid order.
constexpr int kPassDayColumn = 32;
const std::string& MergePassQuery() {
  static const std::string sql = [] {
    const std::string& one = MergeRowsQuery();
    return one.substr(0, one.find(" FROM ")) +
           ", SB_Date FROM StockInfo NOT INDEXED WHERE rowid BETWEEN ?1 AND ?2 AND "
           "velkor_pair_of(?3, SB_Date, StockCode) ORDER BY rowid";
  }();
  return sql;
}

// A merged row's seat: its branch numbered in the reading part's own table.
struct MergedSeat {
  int branch;  // into branches_, NameTable::kNone for an empty name
  double buy, sell;
};

// What a part of the merge reads on its own thread: rows' stocks and seats, the names
// numbered in the part's own tables, and how they fold into the totals.
class MergePart {
 public:
  const std::string& Error() const { return error_; }

 protected:
  static constexpr int kEmptyStock = NameTable::kNone;

  // Stock names, the empty one too, numbered like the branches.
  int StockId(std::string_view name) { return name.empty() ? kEmptyStock : stocks_.Id(name); }

  // Appends the ten seats of the row at `cursor` (MergeRowsQuery's columns). The ten
  // names are hashed first, so that their slots are fetched side by side.
  void KeepTenSeats(const RowCursor& cursor) {
    std::array<std::string_view, 10> names;
    std::array<std::uint64_t, 10> hashes;
    for (int seat = 0; seat < 10; ++seat) {
      names[seat] = cursor.Text(2 + 3 * seat);
      hashes[seat] = TextIndex::HashOf(names[seat]);
      branches_.Prefetch(hashes[seat]);
    }
    for (int seat = 0; seat < 10; ++seat) {
      const int column = 2 + 3 * seat;
      seats_.push_back({branches_.Id(names[seat], hashes[seat]), cursor.Number(column + 1), cursor.Number(column + 2)});
    }
  }

  // Makes room for every name read so far before rows are folded.
  void BeginFolding() {
    if (stockIds_.size() < stocks_.size()) stockIds_.resize(stocks_.size(), TrackerBranchTotals::kNoRow);
    if (branchRows_.size() < branches_.size()) branchRows_.resize(branches_.size(), TrackerBranchTotals::kNoRow);
  }

  // Folds the ten seats from `firstSeat` of a row of `stock` into `totals`.
  void FoldRow(int stock, std::size_t firstSeat, TrackerBranchTotals& totals) {
    std::uint32_t& id = stock == kEmptyStock ? emptyStock_ : stockIds_[static_cast<std::size_t>(stock)];
    if (id == TrackerBranchTotals::kNoRow) id = totals.StockNameId(stock == kEmptyStock ? "" : stocks_.Name(stock));
    for (std::size_t s = firstSeat; s < firstSeat + 10; ++s) {
      const MergedSeat& seat = seats_[s];
      if (seat.branch == NameTable::kNone) continue;
      totals.AddSeatAt(branchRows_[static_cast<std::size_t>(seat.branch)], branches_.Name(seat.branch), id, seat.buy,
                       seat.sell, s - firstSeat < 5 ? SeatSide::Buy : SeatSide::Sell);
    }
  }

  NameTable branches_;
  NameTable stocks_;
  std::vector<std::uint32_t> branchRows_;  // by branch number: its row in the totals
  std::vector<std::uint32_t> stockIds_;    // by stock number: its number in the totals
  std::uint32_t emptyStock_ = TrackerBranchTotals::kNoRow;
  PartMemory memory_;
  std::pmr::vector<MergedSeat> seats_{memory_.Resource()};  // ten per row
  std::string error_;
};

// A stretch of the merged lines, read on a thread of its own: each line's rows and
// their seats, the names numbered in the stretch's own tables. A line whose read
// breaks off keeps nothing and is marked failed.
class MergeStretch : public MergePart {
 public:
  // Reads the stock-days of `keys`; `foldLast` takes each line, kept as line 0, at once
  // when given (the first stretch folds while it reads, the others keep everything).
  void Read(CADODataBase& db, std::span<const StockDayKey> keys, const std::function<void()>& foldLast) {
    RowCursor cursor(db);
    // One read transaction for the stretch: no lock is taken again for each line.
    const bool began = cursor.Open("BEGIN") && (cursor.Next(), !cursor.Failed());
    for (std::size_t i = 0; i < keys.size();) {
      // Each line's read is too short for the handle to give it up at closing.
      if (g_bClosing.load()) break;
      std::size_t end = i + 1;
      while (end < keys.size() && keys[end].date == keys[i].date) ++end;
      if (end - i >= kLinesForADay) {
        ReadDay(cursor, keys.subspan(i, end - i), foldLast);
      } else {
        for (; i < end; ++i) ReadLine(cursor, keys[i], foldLast);
      }
      i = end;
    }
    if (began && cursor.Open("COMMIT")) cursor.Next();
  }

  // Folds line `i` into `totals` (nothing for a failed one); false when it failed.
  bool Fold(std::size_t i, TrackerBranchTotals& totals) {
    const Line& line = lines_[i];
    if (line.failed) return false;
    BeginFolding();
    const std::size_t endRow = i + 1 < lines_.size() ? lines_[i + 1].firstRow : rows_.size();
    for (std::size_t r = line.firstRow; r < endRow; ++r) FoldRow(rows_[r].stock, rows_[r].firstSeat, totals);
    return true;
  }
  std::size_t Lines() const { return lines_.size(); }

 private:
  struct Row {
    int stock;  // into stocks_
    std::size_t firstSeat;
  };
  struct Line {
    std::size_t firstRow = 0;
    bool failed = false;
  };

  // From this many lines of one day on, the day's listings are read once, in rowid
  // order, and each line takes those of its stock: one pass through the date index
  // instead of a look-up per line.
  static constexpr std::size_t kLinesForADay = 8;

  // The row at the cursor (MergeRowsQuery's columns): its stock and its ten seats.
  void KeepRow(const RowCursor& cursor) {
    rows_.push_back({StockId(cursor.Text(0)), seats_.size()});
    KeepTenSeats(cursor);
  }

  // Ends line `line` (begun at `seats`/`rows`): a failed read keeps nothing of it.
  void EndLine(const RowCursor& cursor, std::size_t line, std::size_t seats, std::size_t rows,
               const std::function<void()>& foldLast) {
    if (cursor.Failed()) {
      lines_[line].failed = true;
      seats_.resize(seats);
      rows_.resize(rows);
      if (error_.empty()) error_ = cursor.RecordsetErrorText();
    }
    if (foldLast) {
      foldLast();
      Forget();
    }
  }

  void ReadLine(RowCursor& cursor, const StockDayKey& key, const std::function<void()>& foldLast) {
    const std::size_t seats = seats_.size(), rows = rows_.size();
    const std::size_t line = lines_.size();
    lines_.emplace_back().firstRow = rows;
    if (cursor.Run(MergeRowsQuery(), {key.date, key.code})) {
      while (cursor.Next()) KeepRow(cursor);
    }
    EndLine(cursor, line, seats, rows, foldLast);
  }

  // The lines `keys` of one day: the day's listings of their stocks are read once,
  // kept apart, and copied into each line in rowid order, as the line's own read
  // (SB_Date = ? AND StockCode = ?, a text code equal byte for byte) would list them.
  void ReadDay(RowCursor& cursor, std::span<const StockDayKey> keys, const std::function<void()>& foldLast) {
    TextIndex codes;
    for (const StockDayKey& key : keys) codes.Emplace(key.code, static_cast<std::uint32_t>(codes.size()));
    // Each stock's rows of the day, kept after the lines' rows and seats.
    std::vector<std::vector<std::size_t>> rowsOf(codes.size());
    const std::size_t dayRows = rows_.size(), daySeats = seats_.size();
    if (cursor.Run(MergeDayQuery(), {keys.front().date})) {
      while (cursor.Next()) {
        if (cursor.ClassOf(1) != RowCursor::CellClass::Text) continue;
        const std::uint32_t* code = codes.Find(cursor.Text(1));
        if (code == nullptr) continue;
        rowsOf[*code].push_back(rows_.size());
        KeepRow(cursor);
      }
    }
    // Moved out, so that the lines' copies may go where they stood.
    std::vector<Row> dayRowsKept(rows_.begin() + static_cast<std::ptrdiff_t>(dayRows), rows_.end());
    std::vector<MergedSeat> daySeatsKept(seats_.begin() + static_cast<std::ptrdiff_t>(daySeats), seats_.end());
    rows_.resize(dayRows);
    seats_.resize(daySeats);
    for (const StockDayKey& key : keys) {
      const std::size_t seats = seats_.size(), rows = rows_.size();
      const std::size_t line = lines_.size();
      lines_.emplace_back().firstRow = rows;
      if (!cursor.Failed()) {
        for (const std::size_t r : rowsOf[*codes.Find(key.code)]) {
          const Row& row = dayRowsKept[r - dayRows];
          rows_.push_back({row.stock, seats_.size()});
          const auto first = daySeatsKept.begin() + static_cast<std::ptrdiff_t>(row.firstSeat - daySeats);
          seats_.insert(seats_.end(), first, first + 10);
        }
      }
      EndLine(cursor, line, seats, rows, foldLast);
    }
  }

  // A line folded at once is not kept.
  void Forget() {
    lines_.clear();
    rows_.clear();
    seats_.clear();
  }

  std::pmr::vector<Row> rows_{memory_.Resource()};
  std::pmr::vector<Line> lines_{memory_.Resource()};
};

// The listings of one stretch of rowids whose stock-day some merged line names, read
// in one pass through the table on a thread of its own: each row's stock-day, stock
// and ten seats, the names numbered in the stretch's own tables.
class MergePass : public MergePart {
 public:
  // Reads rowids first..last; false on a failed read (`Error()` set).
  bool Read(CADODataBase& db, std::int64_t first, std::int64_t last, const TextPairs& days) {
    RowCursor cursor(db);
    // ?3 is bound as NULL first: the stock-days are bound to it after.
    if (cursor.Open(MergePassQuery(), {first, last, nullptr}) && cursor.BindTextPairs(3, days)) {
      while (cursor.Next()) {
        const std::uint32_t* day = days.Find(cursor.Text(kPassDayColumn), cursor.Text(1));
        if (day == nullptr) continue;  // the statement kept it: never so
        rows_.push_back({*day, StockId(cursor.Text(0))});
        KeepTenSeats(cursor);
      }
    }
    if (!cursor.Failed()) return true;
    error_ = cursor.RecordsetErrorText();
    return false;
  }
  std::size_t Rows() const { return rows_.size(); }
  std::uint32_t DayOf(std::size_t row) const { return rows_[row].day; }

  // Folds row `row` into `totals`.
  void Fold(std::size_t row, TrackerBranchTotals& totals) {
    BeginFolding();
    FoldRow(rows_[row].stock, row * 10, totals);
  }

 private:
  struct Row {
    std::uint32_t day;  // the stock-day's number
    int stock;          // into stocks_, kEmptyStock for an empty name
  };
  std::pmr::vector<Row> rows_{memory_.Resource()};
};

// A merge of this many lines or more for each listing of the table reads the table
// once, in stretches of rowids side by side, instead of looking up each line's
// stock-day or each day's listings: most of the file is read either way, and a pass
// through the table reads each page once and only the day and code of the listings
// no line names.
constexpr std::size_t kListingsPerLineForAPass = 8;

// The merge as one pass through the table (see kListingsPerLineForAPass), the stock-days
// folded in line order, each line's listings in rowid order. Null when the table is
// too large for the lines or its rowids cannot be read (the line-by-line road then
// reads and reports).
std::optional<BranchMergeResult> MergeInOnePass(CADODataBase& db, std::span<const StockDayKey> lines,
                                                TrackerBranchTotals& totals, unsigned readers) {
  std::vector<RowidSpan> spans;
  std::string error;
  // Stretches a few per reader: a reader that is done takes the next.
  if (!CutRowids(db, "StockInfo", readers == 0 ? 2 * SideBySideParts() : readers, spans, error) || spans.empty() ||
      static_cast<std::uint64_t>(spans.back().last) - static_cast<std::uint64_t>(spans.front().first) >=
          lines.size() * kListingsPerLineForAPass) {
    return std::nullopt;
  }
  TextPairs days;
  std::vector<std::uint32_t> dayOfLine(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) dayOfLine[i] = days.Add(lines[i].date, lines[i].code);
  std::vector<MergePass> passes(spans.size());
  std::vector<char> read(spans.size(), 0);
  RunSideBySide(static_cast<unsigned>(spans.size()), [&](unsigned k) {
    if (OnSideBySideReader()) db.InterruptWhenClosing();
    read[k] = passes[k].Read(db, spans[k].first, spans[k].last, days);
  });
  BranchMergeResult result;
  if (g_bClosing.load()) return result;
  for (std::size_t k = 0; k < passes.size(); ++k) {
    if (read[k]) continue;
    result.queryFailed = true;
    totals.Clear();
    ShowQueryFailed(passes[k].Error());
    return result;
  }
  // Each stock-day's rows in rowid order (a counting sort over the stretches in order).
  std::vector<std::uint32_t> startOf(days.size() + 1, 0);
  for (const MergePass& pass : passes) {
    for (std::size_t r = 0; r < pass.Rows(); ++r) ++startOf[pass.DayOf(r) + 1];
  }
  for (std::size_t d = 1; d < startOf.size(); ++d) startOf[d] += startOf[d - 1];
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rowsOf(startOf.back());
  {
    std::vector<std::uint32_t> next(startOf.begin(), startOf.end() - 1);
    for (std::size_t k = 0; k < passes.size(); ++k) {
      for (std::size_t r = 0; r < passes[k].Rows(); ++r) {
        rowsOf[next[passes[k].DayOf(r)]++] = {static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(r)};
      }
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 4096 == 0 && g_bClosing.load()) return BranchMergeResult{};
    for (std::uint32_t at = startOf[dayOfLine[i]]; at < startOf[dayOfLine[i] + 1]; ++at) {
      passes[rowsOf[at].first].Fold(rowsOf[at].second, totals);
    }
  }
  result.mergedLines = static_cast<int>(lines.size());
  return result;
}

}  // namespace

std::size_t MergedLineCount(const std::string& countText, std::size_t lineCount) {
  const std::int32_t asked = ParseLeadingInt(countText);
  return asked <= 0 ? 0 : std::min(static_cast<std::size_t>(asked), lineCount);
}

BranchMergeResult MergeBranchTotals(CADODataBase& db, std::span<const StockDayKey> lines,
                                    const std::string& countText, const BranchMarks& marks,
                                    TrackerBranchTotals& totals, unsigned readers) {
  BranchMergeResult result;
  const std::size_t count = MergedLineCount(countText, lines.size());
  totals.Clear();
  if (count > 0) {
    if (std::optional<BranchMergeResult> passed = MergeInOnePass(db, lines.first(count), totals, readers)) {
      // Closing: the merge gives up; nothing is shown or written.
      if (g_bClosing.load() || passed->queryFailed) return *passed;
      totals.SortByTimes();
      passed->view = ShowBranchTotals(totals, marks);
      return *passed;
    }
  }
  // A few lines are read at once; threads and their connections would cost more.
  constexpr std::size_t kLinesPerReader = 4096;
  if (readers == 0) readers = static_cast<unsigned>(std::min<std::size_t>(count / kLinesPerReader, SideBySideParts()));
  readers = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, readers == 0 ? 1 : readers));
  std::vector<MergeStretch> stretches(readers);
  auto account = [&result](bool folded) {
    if (folded) {
      ++result.mergedLines;
    } else {
      result.queryFailed = true;
    }
  };
  const std::size_t step = count / readers;
  RunSideBySide(readers, [&](unsigned k) {
    if (OnSideBySideReader()) db.InterruptWhenClosing();
    const std::size_t first = step * k, last = k + 1 == readers ? count : first + step;
    // The first stretch folds each line as it reads it; the others follow in order.
    std::function<void()> foldAtOnce;
    if (k == 0) foldAtOnce = [&] { account(stretches[0].Fold(0, totals)); };
    stretches[k].Read(db, lines.subspan(first, last - first), foldAtOnce);
  });
  // Closing: the merge gives up; nothing is folded, shown or written.
  if (g_bClosing.load()) return result;
  for (unsigned k = 1; k < readers; ++k) {
    for (std::size_t i = 0; i < stretches[k].Lines(); ++i) account(stretches[k].Fold(i, totals));
  }
  std::string errorText;
  for (const MergeStretch& stretch : stretches) {
    if (errorText.empty()) errorText = stretch.Error();
  }
  stretches.clear();
  // Totals that miss a line are no result: nothing is shown or appended to the file.
  if (result.queryFailed) {
    totals.Clear();
    ShowQueryFailed(errorText);
    return result;
  }
  totals.SortByTimes();
  result.view = ShowBranchTotals(totals, marks);
  return result;
}

BranchMergeResult MergeBranchTotals(CADODataBase& db, const std::vector<TrackerLine>& lines,
                                    const std::string& countText, const BranchMarks& marks,
                                    TrackerBranchTotals& totals) {
  std::vector<StockDayKey> keys;
  keys.reserve(lines.size());
  for (const TrackerLine& line : lines) keys.push_back({line.code, line.date});
  return MergeBranchTotals(db, keys, countText, marks, totals);
}
