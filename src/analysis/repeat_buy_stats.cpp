#include "analysis/repeat_buy_stats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "analysis/branch_fold.h"
#include "analysis/stock_day_detail.h"
#include "platform/debug_log.h"
#include "platform/message_box.h"
#include "platform/side_by_side.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/gbk_format.h"
#include "storage/row_cursor.h"
#include "storage/rowid_stretches.h"
#include "storage/text_hash.h"

namespace {

// The buy seats of one day, in rowid order: name, code, then name/buy/sell per seat.
const std::string kDayBuyersQuery =
    "SELECT " + std::string(kBuySeatColumns) + " "
    "FROM StockInfo WHERE SB_Date = ? ORDER BY rowid";

// The listings of a stretch of rowids with their ten seat names.
constexpr const char* kAllSeatsQuery =
    "SELECT SB_Date, StockCode, StockName, "
    "Buy1_YYB_Name, Buy2_YYB_Name, Buy3_YYB_Name, Buy4_YYB_Name, Buy5_YYB_Name, "
    "Sell1_YYB_Name, Sell2_YYB_Name, Sell3_YYB_Name, Sell4_YYB_Name, Sell5_YYB_Name "
    "FROM StockInfo WHERE rowid BETWEEN ? AND ? ORDER BY rowid";
constexpr int kFirstSeatColumn = 3;

constexpr const char* kDeleteRowStatement = "DELETE FROM Buy2Times WHERE YYBName = ?";
constexpr const char* kInsertRowStatement =
    "INSERT INTO Buy2Times (YYBName, ShangBangCiShu_Buy, Above2_Buy, Percentage) VALUES (?, ?, ?, ?)";

constexpr const char* kCaption = "系统提示";

// The days met are ranked in text order, compared bytewise as the database compares
// them; a missing day ranks below every day.
constexpr int kNoDayRank = DayNumbers::kNoDay;

// One stock of one branch as the search would have counted it. Listings are known by
// their place in the search's order.
struct StockTally {
  int code = 0;  // into the codes met
  int count = 0;
  // Of a stock listed: its first listing in the search's order (whose name it is
  // shown with) and its last (where the count left the stock).
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// The listings of the branches examined, from the stretches of the pass over every
// listing: per stretch and branch, the rows it holds as (code << 32 | row), both
// numbered within the stretch.
using RowsOfBranches = std::pmr::vector<std::pmr::vector<std::uint64_t>>;
struct SeatsMet {
  PartMemory memory;  // the large buffers, given back to the system when freed
  std::vector<std::string> codes;
  std::vector<std::string> names;
  std::pmr::vector<int> nameAt{memory.Resource()};  // by place in the search's order
  struct Stretch {
    const RowsOfBranches* rowsOf = nullptr;  // the stretch's own
    std::vector<std::uint32_t> codeOf;       // to the codes
    const std::uint32_t* placeOf = nullptr;  // of its rows in the search's order
  };
  std::vector<Stretch> stretches;
  std::pmr::vector<std::uint32_t> placeOfRow{memory.Resource()};  // every stretch's rows, one after the other
};

// A run of branches counted: per branch its stocks and repeats, the stocks listed
// (numbered later) and, once numbered, their trace lines. Built on a thread of its
// own, in memory of its own.
struct BranchesCounted {
  struct Listed {
    int branch, name, code, count;
  };
  PartMemory memory;
  std::pmr::vector<std::array<int, 2>> stocksAndRepeats{memory.Resource()};
  std::pmr::vector<Listed> listed{memory.Resource()};
  std::pmr::string trace{memory.Resource()};
};

void FailQuery(RepeatBuyStatsResult& result, BranchFold& totals, std::string error, bool tell = true) {
  totals.Clear();
  result.rows.clear();
  result.trace.clear();
  result.saved.clear();
  result.queryFailed = true;
  result.error = std::move(error);
  if (tell) ShowQueryFailed(result.error);
}

// Closing: the statistic gives up as a read that broke off, without a box; nothing is
// listed or written.
bool GivenUpAtClosing(RepeatBuyStatsResult& result, BranchFold& totals) {
  if (!g_bClosing.load()) return false;
  FailQuery(result, totals, kClosingText, false);
  return true;
}

// Folds the buy seats of the walk's days, newest day first. False on a failed read.
bool FoldBuyers(CADODataBase& market, const std::vector<std::string>& days, BranchFold& totals,
                std::string& error) {
  RowCursor cursor(market);
  for (const std::string& day : days) {
    if (!cursor.Run(kDayBuyersQuery, {day})) {
      error = cursor.ErrorText();
      return false;
    }
    while (cursor.Next()) {
      const std::string_view name = cursor.Text(0), code = cursor.Text(1);
      for (int seat = 0; seat < 5; ++seat) {
        const int column = 2 + seat * 3;
        totals.AddSeat(cursor.Text(column), name, code, cursor.Double(column + 1), cursor.Double(column + 2));
      }
    }
    if (cursor.Failed()) {
      error = cursor.ErrorText();
      return false;
    }
  }
  return true;
}

// A row that holds a branch examined: its day's rank (within its stretch: the day's
// number there) and its name. The branch search's order is SB_Date descending, rowid
// ascending, a missing day after every day.
struct RowMet {
  int dayRank = kNoDayRank;
  int name = 0;
};

// One stretch of the pass over every listing: the rows that hold a branch examined,
// in pass order, and per branch the rows it holds as (code << 32 | row), codes and
// names numbered within the stretch. Appending to a few thousand lists keeps the pass
// in cache; the pairs are put together per branch afterwards.
struct SeatPass {
  PartMemory memory;  // the large buffers: the stretch is read on a thread of its own
  std::vector<std::string> codes, names;
  DayNumbers days;
  std::pmr::vector<RowMet> rowsMet{memory.Resource()};
  RowsOfBranches rowsOf{memory.Resource()};
  bool failed = false;
  std::string error;

  void Read(CADODataBase& market, std::int64_t first, std::int64_t last, const TextIndex& branchIndex,
            std::size_t branches) {
    rowsOf.resize(branches);
    TextIndex codeIndex, nameIndex;
    constexpr std::uint32_t kNoName = UINT32_MAX;
    std::vector<std::uint32_t> nameOfCode;  // the name of each code's last listing
    RowCursor cursor(market);
    if (!cursor.Open(kAllSeatsQuery, {first, last})) {
      failed = true;
      error = cursor.ErrorText();
      return;
    }
    std::array<int, 10> met{};
    std::array<std::string_view, 10> seatNames;
    std::array<std::uint64_t, 10> hashes{};
    while (cursor.Next()) {
      // The ten names hashed first, so that their slots are fetched side by side.
      for (int seat = 0; seat < 10; ++seat) {
        seatNames[seat] = cursor.Text(kFirstSeatColumn + seat);
        hashes[seat] = TextIndex::HashOf(seatNames[seat]);
        branchIndex.Prefetch(hashes[seat]);
      }
      int metCount = 0;
      for (int seat = 0; seat < 10; ++seat) {
        const std::string_view seatName = seatNames[seat];
        if (seatName.empty()) continue;
        const std::uint32_t* found = branchIndex.Find(seatName, hashes[seat]);
        if (found == nullptr) continue;
        const int branch = static_cast<int>(*found);
        // A listing counts once for a branch however many of its seats the branch holds.
        if (std::find(met.begin(), met.begin() + metCount, branch) != met.begin() + metCount) continue;
        met[metCount++] = branch;
      }
      if (metCount == 0) continue;

      RowMet& row = rowsMet.emplace_back();
      row.dayRank = days.Of(cursor, 0);
      const auto [codeFound, newCode] = codeIndex.Emplace(cursor.Text(1), static_cast<std::uint32_t>(codes.size()));
      const std::uint32_t code = *codeFound;
      if (newCode) {
        codes.emplace_back(cursor.Text(1));
        nameOfCode.push_back(kNoName);
      }
      // A stock keeps its name from listing to listing: the name is looked up only
      // when it is not the one the stock's last listing had.
      const std::string_view stockName = cursor.Text(2);
      std::uint32_t& lastName = nameOfCode[code];
      if (lastName == kNoName || names[lastName] != stockName) {
        const auto [name, newName] = nameIndex.Emplace(stockName, static_cast<std::uint32_t>(names.size()));
        if (newName) names.emplace_back(stockName);
        lastName = *name;
      }
      row.name = static_cast<int>(lastName);
      const std::uint64_t pair = (static_cast<std::uint64_t>(code) << 32) | (rowsMet.size() - 1);
      for (int i = 0; i < metCount; ++i) rowsOf[static_cast<std::size_t>(met[i])].push_back(pair);
    }
    failed = cursor.Failed();
    if (failed) error = cursor.ErrorText();
  }
};

// Gathers, in one pass over every listing, the listings of each of `branches`.
// `passes` (one per part, kept while `out` is used) hold the stretches.
bool GatherSeats(CADODataBase& market, const std::vector<std::string>& branches, std::vector<SeatPass>& passes,
                 SeatsMet& out, std::string& error) {
  TextIndex branchIndex;
  for (std::size_t i = 0; i < branches.size(); ++i) branchIndex.Emplace(branches[i], static_cast<std::uint32_t>(i));
  // The stretches of the table are read side by side, then put together in rowid order.
  const int stretches = ReadRowidStretches(
      market, "StockInfo", static_cast<unsigned>(passes.size()),
      [&](unsigned k, std::int64_t first, std::int64_t last) {
        passes[k].Read(market, first, last, branchIndex, branches.size());
      },
      error);
  if (stretches < 0) return false;
  const std::span<SeatPass> read(passes.data(), static_cast<std::size_t>(stretches));
  for (const SeatPass& pass : read) {
    if (pass.failed) {
      error = pass.error;
      return false;
    }
  }
  // The rows met of every stretch, in rowid order; the stretches' numbers to the whole's.
  std::pmr::vector<RowMet> rowsMet(out.memory.Resource());
  std::vector<std::vector<std::uint32_t>> codeOf(read.size());
  std::size_t dayCount = 0;
  {
    // The days met by any stretch, ranked; each stretch's day numbers to the ranks.
    TextIndex dayIndex;
    std::vector<std::string> days;
    std::vector<std::vector<std::uint32_t>> dayOf(read.size());
    for (std::size_t p = 0; p < read.size(); ++p) {
      for (const std::string& day : read[p].days.Days()) {
        dayOf[p].push_back(*dayIndex.Emplace(day, static_cast<std::uint32_t>(days.size())).first);
        if (dayOf[p].back() == days.size()) days.push_back(day);
      }
    }
    std::vector<std::uint32_t> order(days.size()), rankOf(days.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&days](std::uint32_t a, std::uint32_t b) { return days[a] < days[b]; });
    for (std::size_t i = 0; i < order.size(); ++i) rankOf[order[i]] = static_cast<std::uint32_t>(i);
    for (std::size_t p = 0; p < read.size(); ++p) {
      for (RowMet& row : read[p].rowsMet) {
        if (row.dayRank == kNoDayRank) continue;
        row.dayRank = static_cast<int>(rankOf[dayOf[p][static_cast<std::size_t>(row.dayRank)]]);
      }
    }
    dayCount = days.size();
  }
  {
    TextIndex codeIndex, nameIndex;
    for (std::size_t p = 0; p < read.size(); ++p) {
      for (const std::string& code : read[p].codes) {
        const auto [id, added] = codeIndex.Emplace(code, static_cast<std::uint32_t>(out.codes.size()));
        if (added) out.codes.push_back(code);
        codeOf[p].push_back(*id);
      }
      std::vector<std::uint32_t> nameOf;
      for (const std::string& name : read[p].names) {
        const auto [id, added] = nameIndex.Emplace(name, static_cast<std::uint32_t>(out.names.size()));
        if (added) out.names.push_back(name);
        nameOf.push_back(*id);
      }
      for (RowMet row : read[p].rowsMet) {
        row.name = static_cast<int>(nameOf[static_cast<std::size_t>(row.name)]);
        rowsMet.push_back(row);
      }
    }
  }
  // Each row's place in the search's order: by day rank descending (a missing day
  // last), rowid order within a day, which the rows already have.
  auto bucket = [dayCount](const RowMet& row) {
    return row.dayRank == kNoDayRank ? dayCount : dayCount - 1 - static_cast<std::size_t>(row.dayRank);
  };
  std::pmr::vector<std::uint32_t>& placeOfRow = out.placeOfRow;
  std::pmr::vector<int>& nameAt = out.nameAt;
  placeOfRow.resize(rowsMet.size());
  nameAt.resize(rowsMet.size());
  {
    std::vector<std::uint32_t> starts(dayCount + 2, 0);
    for (const RowMet& row : rowsMet) ++starts[bucket(row) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    for (std::size_t i = 0; i < rowsMet.size(); ++i) {
      placeOfRow[i] = starts[bucket(rowsMet[i])]++;
      nameAt[placeOfRow[i]] = rowsMet[i].name;
    }
    std::pmr::vector<RowMet>(out.memory.Resource()).swap(rowsMet);
  }
  out.stretches.resize(read.size());
  for (std::size_t p = 0, offset = 0; p < read.size(); ++p) {
    SeatsMet::Stretch& stretch = out.stretches[p];
    stretch.rowsOf = &read[p].rowsOf;
    stretch.codeOf = std::move(codeOf[p]);
    stretch.placeOf = out.placeOfRow.data() + offset;
    offset += read[p].rowsMet.size();
  }
  return true;
}

// Counts the stocks of the branches from..to-1: per branch, one tally per code it was
// met on. The table from code to tally is reused from branch to branch and stays in
// cache.
void CountStocks(const SeatsMet& met, std::size_t from, std::size_t to, BranchesCounted& out) {
  std::vector<int> tallyOfCode(met.codes.size(), -1);
  std::vector<StockTally> tallies;
  for (std::size_t b = from; b < to; ++b) {
    tallies.clear();
    std::size_t listed = 0;
    for (const SeatsMet::Stretch& stretch : met.stretches) {
      for (const std::uint64_t pair : (*stretch.rowsOf)[b]) {
        const std::uint32_t code = stretch.codeOf[pair >> 32];
        int& slot = tallyOfCode[code];
        if (slot < 0) {
          slot = static_cast<int>(tallies.size());
          tallies.push_back({static_cast<int>(code), 0, UINT32_MAX, 0});
        }
        if (++tallies[static_cast<std::size_t>(slot)].count == kRepeatBuyListCount) ++listed;
      }
    }
    // Where its listings lie in the search's order (its name, its place in the list)
    // matters only for a stock listed: they are looked up for those alone.
    if (listed > 0) {
      for (const SeatsMet::Stretch& stretch : met.stretches) {
        for (const std::uint64_t pair : (*stretch.rowsOf)[b]) {
          StockTally& tally = tallies[static_cast<std::size_t>(tallyOfCode[stretch.codeOf[pair >> 32]])];
          if (tally.count < kRepeatBuyListCount) continue;
          const std::uint32_t place = stretch.placeOf[static_cast<std::uint32_t>(pair)];
          tally.first = std::min(tally.first, place);
          tally.last = std::max(tally.last, place);
        }
      }
    }
    for (const StockTally& tally : tallies) tallyOfCode[static_cast<std::size_t>(tally.code)] = -1;
    // The stocks listed in the order the count list has after the search and the
    // sort: descending by count, equal counts in the order their last listings were
    // counted (a listing is one stock's, so no two tallies end at the same one). The
    // other stocks are only counted, those met more than once as repeats.
    static_assert(kRepeatBuyListCount >= 2);
    const auto repeats = std::count_if(tallies.begin(), tallies.end(), [](const StockTally& t) { return t.count >= 2; });
    const auto listedEnd = std::partition(tallies.begin(), tallies.end(),
                                          [](const StockTally& t) { return t.count >= kRepeatBuyListCount; });
    std::sort(tallies.begin(), listedEnd, [](const StockTally& x, const StockTally& y) {
      if (x.count != y.count) return x.count > y.count;
      return x.last < y.last;
    });
    for (auto tally = tallies.begin(); tally != listedEnd; ++tally) {
      out.listed.push_back({static_cast<int>(b), met.nameAt[tally->first], tally->code, tally->count});
    }
    out.stocksAndRepeats.push_back({static_cast<int>(tallies.size()), static_cast<int>(repeats)});
  }
}

// The branches cut into runs of about as many listings each, a few per part (one for
// one part): the branches listed most come first, and the readers take the runs as
// they are free. The first branch of each run, then the number of branches.
std::vector<std::size_t> CountingRuns(const SeatsMet& met, std::size_t branches, unsigned parts) {
  std::vector<std::size_t> weight(branches, 0);
  std::size_t total = 0;
  for (std::size_t b = 0; b < branches; ++b) {
    for (const SeatsMet::Stretch& stretch : met.stretches) weight[b] += (*stretch.rowsOf)[b].size();
    total += weight[b];
  }
  constexpr std::size_t kRunsPerPart = 4;
  const std::size_t runs =
      parts <= 1 ? 1 : std::min<std::size_t>(std::size_t{parts} * kRunsPerPart, std::max<std::size_t>(branches, 1));
  std::vector<std::size_t> starts{0};
  std::size_t sum = 0;
  for (std::size_t b = 0; b < branches; ++b) {
    sum += weight[b];
    // A run ends where the listings counted so far reach its share of the whole.
    if (b + 1 < branches && starts.size() < runs && sum * runs >= total * starts.size()) starts.push_back(b + 1);
  }
  starts.push_back(branches);
  return starts;
}

// "%-<width>s" (or "%<width>s") of a GBK text, which it prints up to its first NUL.
template <class Out>
void AppendPadded(Out& out, std::string_view gbk, std::size_t width, bool left) {
  gbk = gbk.substr(0, std::min(gbk.size(), gbk.find('\0')));
  if (!left && gbk.size() < width) out.append(width - gbk.size(), ' ');
  out.append(gbk.data(), gbk.size());
  if (left && gbk.size() < width) out.append(width - gbk.size(), ' ');
}

// A trace line, as "序号=%-04d,  %-50s,  %-10s,  %-10s,  %4d  \n" prints it on the GBK
// bytes of the branch, the stock's name and its code.
template <class Out>
void AppendTraceLine(Out& out, int number, std::string_view branch, std::string_view name, std::string_view code,
                     int count) {
  static const std::string kNumberWord = ToGbk("序号=");
  auto digits = [](int value) {
    std::array<char, 16> text{};
    char* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), static_cast<std::size_t>(end - text.data()));
  };
  out.append(kNumberWord.data(), kNumberWord.size());
  AppendPadded(out, digits(number), 4, true);  // "%-04d": the '-' overrides the '0'
  out.append(",  ");
  AppendPadded(out, branch, 50, true);
  out.append(",  ");
  AppendPadded(out, name, 10, true);
  out.append(",  ");
  AppendPadded(out, code, 10, true);
  out.append(",  ");
  AppendPadded(out, digits(count), 4, false);
  out.append("  \n");
}

// The GBK bytes of the texts numbered in `texts`, each converted when first asked for:
// a run's trace lines name the same branches, stocks and codes again and again.
class GbkTexts {
 public:
  explicit GbkTexts(const std::vector<std::string>& texts) : texts_(texts), gbk_(texts.size()) {}
  std::string_view Of(int id) {
    std::optional<std::string>& gbk = gbk_[static_cast<std::size_t>(id)];
    if (!gbk) gbk = ToGbk(texts_[static_cast<std::size_t>(id)]);
    return *gbk;
  }

 private:
  const std::vector<std::string>& texts_;
  std::vector<std::optional<std::string>> gbk_;
};

// The list row of a stock listed.
RepeatBuyListRow ListRow(const SeatsMet& met, const std::vector<std::string>& branches, int number,
                         const BranchesCounted::Listed& listed) {
  return {number, branches[static_cast<std::size_t>(listed.branch)], met.names[static_cast<std::size_t>(listed.name)],
          met.codes[static_cast<std::size_t>(listed.code)], listed.count};
}

}  // namespace

std::string FormatRepeatBuyTraceLine(const RepeatBuyListRow& row) {
  std::string line;
  AppendTraceLine(line, row.number, ToGbk(row.branch), ToGbk(row.stockName), ToGbk(row.stockCode), row.count);
  return line;
}

std::string FormatRepeatBuyPercentage(int repeats, int stocks) {
  if (stocks == 0) return "0.00";
  char buffer[64];
  const double ratio = static_cast<double>(repeats) / static_cast<double>(stocks);
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, ratio, std::chars_format::fixed, 2);
  return std::string(buffer, written.ptr);
}

bool WriteRepeatBuyRows(CADODataBase& db, const std::vector<RepeatBuySavedRow>& saved, std::string* error) {
  if (saved.empty()) return true;
  bool ok = false;
  {
    CADOTransaction transaction(db);
    if (transaction.IsActive()) {
      ok = true;
      // Each statement is prepared once and run again per branch, stepped to its end.
      RowCursor remove(db), insert(db);
      for (std::size_t i = 0; ok && i < saved.size(); ++i) {
        const RepeatBuySavedRow& row = saved[i];
        ok = remove.Run(kDeleteRowStatement, {row.branch});
        if (ok) remove.Next();
        ok = ok && !remove.Failed();
        if (ok) ok = insert.Run(kInsertRowStatement, {row.branch, row.stocks, row.repeats, row.percentage});
        if (ok) insert.Next();
        ok = ok && !insert.Failed();
      }
      if (ok) ok = transaction.Commit();
    }
    if (!ok && error != nullptr) *error = db.GetLastErrorText();
  }  // a transaction not committed is rolled back here
  if (ok) return true;
  const std::string_view line = kRepeatBuyWriteFailedTrace;
  AppendTraceFile(line.data(), line.size());
  MessageBox(kRepeatBuyWriteFailedText, kCaption, MB_OK | MB_ICONWARNING);
  return false;
}

RepeatBuyStatsResult RunRepeatBuyStats(
    CADODataBase& market, const std::string& today, int days, BranchFold& totals, unsigned parts,
    const std::function<void(const std::vector<RepeatBuyListRow>&)>& besideTheTrace) {
  if (parts == 0) parts = SideBySideParts();
  RepeatBuyStatsResult result;
  totals.Clear();
  result.walk = WalkTradingDays(market, today, days, DayDataTest::Buy1);
  if (result.walk.queryFailed) {
    FailQuery(result, totals, result.walk.error);
    return result;
  }
  if (!result.walk.complete) return result;

  std::string error;
  if (!FoldBuyers(market, result.walk.days, totals, error)) {
    FailQuery(result, totals, std::move(error));
    return result;
  }
  totals.SortBranches(kBranchSortByTimes);

  // The branches examined: by times listed, up to the first listed fewer than twice.
  std::vector<std::string> branches;
  for (const CBranchTotalsRow& row : totals.Rows()) {
    if (row.YYBName == kInstitutionSeatName) continue;
    if (row.nCount < 2) break;
    branches.push_back(row.YYBName);
  }
  if (branches.empty()) return result;

  std::vector<SeatPass> passes(parts);
  SeatsMet met;
  if (!GatherSeats(market, branches, passes, met, error)) {
    FailQuery(result, totals, std::move(error));
    return result;
  }
  // The branches are counted in runs side by side; the stocks listed are numbered over
  // all runs, in branch order, before their rows and trace lines are made.
  const std::vector<std::size_t> runs = CountingRuns(met, branches.size(), parts);
  parts = static_cast<unsigned>(runs.size() - 1);
  std::vector<BranchesCounted> counted(parts);
  RunSideBySide(parts, [&](unsigned k) { CountStocks(met, runs[k], runs[k + 1], counted[k]); });
  if (GivenUpAtClosing(result, totals)) return result;
  std::vector<int> numbered(parts, 0);
  for (unsigned k = 1; k < parts; ++k) numbered[k] = numbered[k - 1] + static_cast<int>(counted[k - 1].listed.size());
  result.rows.resize(static_cast<std::size_t>(numbered.back()) + counted.back().listed.size());
  RunSideBySide(parts, [&](unsigned k) {
    int number = numbered[k];
    GbkTexts branchGbk(branches), nameGbk(met.names), codeGbk(met.codes);
    for (const BranchesCounted::Listed& listed : counted[k].listed) {
      ++number;
      result.rows[static_cast<std::size_t>(number - 1)] = ListRow(met, branches, number, listed);
      AppendTraceLine(counted[k].trace, number, branchGbk.Of(listed.branch), nameGbk.Of(listed.name),
                      codeGbk.Of(listed.code), listed.count);
    }
  });
  if (GivenUpAtClosing(result, totals)) return result;
  std::size_t traceBytes = 0;
  for (const BranchesCounted& run : counted) traceBytes += run.trace.size();
  result.trace.reserve(traceBytes);
  result.saved.reserve(branches.size());
  for (unsigned k = 0; k < parts; ++k) {
    result.trace += counted[k].trace;
    for (const auto& [stocks, repeats] : counted[k].stocksAndRepeats) {
      const std::string& branch = branches[result.saved.size()];
      result.saved.push_back({branch, stocks, repeats, FormatRepeatBuyPercentage(repeats, stocks)});
    }
  }

  auto appendTrace = [&result] {
    if (!result.trace.empty()) AppendTraceFile(result.trace.data(), result.trace.size());
  };
  if (besideTheTrace) {
    RunSideBySide(2, [&](unsigned k) {
      if (k == 0) {
        appendTrace();
      } else {
        besideTheTrace(result.rows);
      }
    });
  } else {
    appendTrace();
  }
  if (!WriteRepeatBuyRows(market, result.saved, &error)) {
    result.writeFailed = true;
    result.error = std::move(error);
    result.trace += kRepeatBuyWriteFailedTrace;
  }
  return result;
}
