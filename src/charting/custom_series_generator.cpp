/*
 * Writes per-stock series files for the charting program from the trading-list rows of the market
 * database and from the branch marks and teams of the user database. Run resets its state and
 * rebuilds the series list file. It then writes series 298 (block trades), 299 (net buy) and 300
 * (listed amount), one series per marked branch numbered 301 to 499 together with formula text,
 * and one series per team at 300 plus its number, checking the stop token between steps. Rows are
 * read as windows of the newest N − 1 list days, from one shared read or from per-branch reads,
 * and seat names are interned as integer ids so that rows compare seats by number. A stopped step
 * discards the writer's queued values, a finished one flushes them, and a run that wrote anything
 * ends with one file-system sync.
 */
#include "charting/custom_series_generator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include "charting/block_trade_series.h"
#include "charting/chart_folder.h"
#include "charting/formula_text.h"
#include "charting/series_file.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/file_io.h"

namespace {

// Seats 0–4 are the buyers and 5–9 the sellers; the seat and amount arrays of each row follow this
// order.
const char* const kSeats[] = {"Buy1", "Buy2", "Buy3", "Buy4", "Buy5", "Sell1", "Sell2", "Sell3", "Sell4", "Sell5"};

// StockCode, SB_Date, then for each seat its name, buy and sell amount.
std::string SeatColumns() {
  std::string columns = "StockCode, SB_Date";
  for (const char* seat : kSeats) {
    const std::string s = seat;
    columns += ", " + s + "_YYB_Name, " + s + "_YYB_BuyAmount, " + s + "_YYB_SellAmount";
  }
  return columns;
}

// Every row of the N newest list days, newest first; rowid keeps the stored order
// within a day.
const std::string& AllRowsQuery() {
  // The bound limit is the day count, so the subquery finds the oldest of the N newest distinct
  // dates; WindowBuilder then keeps only N − 1 of them. The text is built once, on the first call.
  static const std::string sql =
      "SELECT " + SeatColumns() +
      " FROM StockInfo WHERE SB_Date >= (SELECT MIN(d) FROM (SELECT DISTINCT SB_Date AS d FROM StockInfo "
      "ORDER BY d DESC LIMIT ?)) ORDER BY SB_Date DESC, rowid";
  return sql;
}

// The rows where the branch (the one bound value) holds any of the ten seats.
const std::string& BranchRowsQuery() {
  // All ten seat conditions use the same numbered parameter ?1, so the one bound name serves them
  // all.
  static const std::string sql = [] {
    std::string where;
    for (const char* seat : kSeats) {
      if (!where.empty()) where += " OR ";
      where += std::string(seat) + "_YYB_Name = ?1";
    }
    return "SELECT " + SeatColumns() + " FROM StockInfo WHERE " + where + " ORDER BY SB_Date DESC, rowid";
  }();
  return sql;
}

// Every row, newest first, for the branch windows read together.
const std::string& NewestFirstQuery() {
  static const std::string sql = "SELECT " + SeatColumns() + " FROM StockInfo ORDER BY SB_Date DESC, rowid";
  return sql;
}

// Keeps the rows of the N - 1 newest dates of rows met newest first: a counter goes up
// at every new SB_Date and the window is full at the row that makes it N. Rows whose
// date cannot be read are skipped and counted.
class WindowBuilder {
 public:
  explicit WindowBuilder(int days) : days_(days) {}

  // The row to fill in, or nullptr when the row is skipped or the window is full.
  SeriesWindowRow* Take(std::string_view date, std::optional<std::int32_t> number) {
    // A row with an unreadable date neither counts as a day nor fills the window.
    if (!number) {
      ++window.badDates;
      return nullptr;
    }
    // With days 3 and dates D1 D1 D2 D3, the D1 rows get day 1, the D2 row gets day 2, and the
    // first D3 row sets full and is dropped.
    if (first_ || date != previous_) {
      first_ = false;
      previous_.assign(date);
      if (++counter_ >= days_) {
        full = true;
        return nullptr;
      }
      // dayTexts[day − 1] holds the date text of each day number; WriteTeamSeries reads it.
      window.dayTexts.push_back(previous_);
    }
    SeriesWindowRow& row = window.rows.emplace_back();
    row.date = *number;
    row.day = counter_;
    return &row;
  }

  // Public so that callers can move the finished window out and test full after each Take.
  SeriesWindow window;
  bool full = false;

 private:
  int days_;
  std::string previous_;
  bool first_ = true;
  int counter_ = 0;
};

// Steps `sql` over rows of SeatColumns(), handing each row to `visit` (its date text,
// its date and a filler of a window row) until `visit` returns false. The statement is
// stepped directly (the largest read of a generation), so rows past the window are
// never fetched and names are interned without a copy. False when the read failed.
template <typename Visit>
bool StepSeatRows(CADODataBase& db, const std::string& sql, const std::vector<DbValue>& params, SeatNameTable& names,
                  Visit visit) {
  const CADODataBase::ThreadHandle th = db.AcquireHandle();
  // No handle for this thread ends the read as failed, without an error being recorded.
  if (th.handle == nullptr) return false;
  int code = 0;
  std::string message;
  StatementPtr statement = PrepareBound(th.handle, sql, params, code, message);
  if (!statement) {
    db.RecordError(code, message);
    return false;
  }
  sqlite3_stmt* st = statement.get();
  // The views point into SQLite's row buffer and last only until the next step, so fill copies the
  // code and interns the names before that.
  const auto text = [st](int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return p == nullptr ? std::string_view() : std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
  };
  const auto fill = [&](SeriesWindowRow& row) {
    row.StockCode.assign(text(0));
    for (int k = 0; k < 10; ++k) {
      const std::string_view name = text(2 + 3 * k);
      // An empty seat name becomes −1, which no interned id equals.
      row.seats[k] = name.empty() ? -1 : names.Intern(name);
      row.amounts[2 * k] = sqlite3_column_double(st, 3 + 3 * k);
      row.amounts[2 * k + 1] = sqlite3_column_double(st, 4 + 3 * k);
    }
  };
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const std::string_view date = text(1);
    // When visit returns false the read ends early and still counts as successful.
    if (!visit(date, SeriesDateNumber(date), fill)) return true;
  }
  if (rc == SQLITE_DONE) return true;
  db.RecordError(sqlite3_extended_errcode(th.handle), sqlite3_errmsg(th.handle));
  return false;  // a read that broke off is a failed query, not a short window
}

// The rows of the N - 1 newest dates of a query ordered newest first.
SeriesWindow LoadSeriesWindow(CADODataBase& db, const std::string& sql, const std::vector<DbValue>& params,
                              int days, SeatNameTable& names, const std::stop_token& stop) {
  WindowBuilder builder(days);
  bool stopped = false;
  // stopped is set inside the lambda, and returning its negation ends the read. A failed or
  // stopped read clears the rows but keeps badDates and dayTexts.
  const bool ok = StepSeatRows(db, sql, params, names, [&](std::string_view date, auto number, const auto& fill) {
    if (stop.stop_requested()) return !(stopped = true);
    if (SeriesWindowRow* row = builder.Take(date, number)) fill(*row);
    return !builder.full;
  });
  SeriesWindow& window = builder.window;
  window.queryOk = ok;
  window.stopped = stopped;
  if (!ok || stopped) window.rows.clear();
  return std::move(window);
}

// Each branch's window as LoadSeriesWindow gives it for BranchRowsQuery(), from one
// read of every row newest first that ends once every branch has its window.
std::map<std::string, SeriesWindow> LoadBranchWindows(CADODataBase& db, const std::set<std::string>& branches,
                                                      int days, SeatNameTable& names, const std::stop_token& stop) {
  // One builder per branch, numbered in set order; the same order matches each window back to its
  // name at the end.
  std::vector<WindowBuilder> builders(branches.size(), WindowBuilder(days));
  std::unordered_map<std::int32_t, std::size_t> builderOf;
  // builderOf.size() before each emplace numbers the builders 0, 1, 2, …; interning the names lets
  // the seat ids of a row be looked up directly.
  for (const std::string& branch : branches) builderOf.emplace(names.Intern(branch), builderOf.size());
  std::size_t open = builders.size();
  bool stopped = false;
  SeriesWindowRow row;
  // holders lists each branch once per row even when it holds several seats, so a branch on both
  // sides takes the row once.
  std::vector<std::size_t> holders;
  // With no branches nothing is read, and the read counts as successful.
  const bool ok = open == 0 || StepSeatRows(db, NewestFirstQuery(), {}, names,
                                            [&](std::string_view date, auto number, const auto& fill) {
    if (stop.stop_requested()) return !(stopped = true);
    fill(row);
    holders.clear();
    for (std::int32_t seat : row.seats) {
      const auto it = builderOf.find(seat);
      if (it == builderOf.end() || builders[it->second].full) continue;
      if (std::find(holders.begin(), holders.end(), it->second) == holders.end()) holders.push_back(it->second);
    }
    for (std::size_t b : holders) {
      if (SeriesWindowRow* taken = builders[b].Take(date, number)) {
        taken->StockCode = row.StockCode;
        taken->seats = row.seats;
        taken->amounts = row.amounts;
      }
      // A builder turns full only once, because full builders are skipped above, so open counts
      // down exactly to zero and the read then ends.
      if (builders[b].full) --open;
    }
    return open > 0;
  });
  std::map<std::string, SeriesWindow> windows;
  std::size_t i = 0;
  for (const std::string& branch : branches) {
    // Window i belongs to the i-th branch in set order, the numbering builderOf used.
    SeriesWindow& window = windows[branch] = std::move(builders[i++].window);
    window.queryOk = ok;
    window.stopped = stopped;
    if (!ok || stopped) window.rows.clear();
  }
  return windows;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

// The signals folder "/x/signals" and series 299 give "/x/signals/signals_user_299".
std::string SeriesFolderPath(const std::string& signalsFolder, int series) {
  return Join(signalsFolder, "signals_user_" + std::to_string(series));
}

// ---- Values ------------------------------------------------------------------------

float ListedAmountValue(const SeatAmounts20& amounts) {
  double sum = 0;
  for (double a : amounts) sum += a;
  return static_cast<float>(sum);
}

// A buyer at (100, 20) and a seller at (100, 20) are one branch listed twice: both totals drop by
// that pair once, so the branch's net counts once.
float ComputeNetBuy(const SeatAmounts20& amounts) {
  double buy = 0, sell = 0;
  for (int k = 0; k < 10; ++k) {
    buy += amounts[2 * k];
    sell += amounts[2 * k + 1];
  }
  // A branch listed among the buyers and the sellers with the same amounts is one
  // trade: take it off once. Each seller is matched by one buyer at most, so two
  // buyers with equal figures never take the same seller off twice.
  std::array<bool, 5> taken{};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const int s = 5 + j;
      if (taken[j]) continue;
      if (amounts[2 * s] == amounts[2 * i] && amounts[2 * s + 1] == amounts[2 * i + 1]) {
        buy -= amounts[2 * s];
        sell -= amounts[2 * s + 1];
        taken[j] = true;
        break;
      }
    }
  }
  return static_cast<float>(buy - sell);
}

// Zeroes any seller amount equal to the same kind of amount of any buyer, with buys and sells
// compared apart; unlike ComputeNetBuy, both figures need not match.
void ClearDuplicateSellAmounts(SeatAmounts20& amounts) {
  for (int i = 0; i < 5; ++i) {
    for (int s = 5; s < 10; ++s) {
      if (amounts[2 * s] == amounts[2 * i]) amounts[2 * s] = 0;
      if (amounts[2 * s + 1] == amounts[2 * i + 1]) amounts[2 * s + 1] = 0;
    }
  }
}

// Drops the fraction of the net and puts the seat code in the hundredths, keeping the sign: net
// 1234.9 with code 23 gives 1234.23, and net −50.2 with code 5 gives −50.05. A net above −1 and at
// most 0.9 has a whole part of 0 and comes out negative: 0.5 with code 5 gives −0.05.
float SeatCodedValue(double net, int code) {
  const double whole = std::trunc(net);
  if (whole > 0) return static_cast<float>(whole + code * 0.01);
  return static_cast<float>(-(std::fabs(whole) + code * 0.01));
}

// The tens of the code come from a buyer seat (1–5) and the units from seller seats: a branch at
// Buy2 and Sell3 gets 23. For an ordinary branch the last buyer seat sets the tens and each seller
// seat adds its number; for the institution seat only the first buyer and the first seller count.
// A branch that holds no seat gives no value.
std::optional<float> BranchSeriesValue(const SeatIds& seats, const SeatAmounts20& amounts, std::int32_t branch,
                                       bool institution) {
  if (branch < 0) return std::nullopt;
  double net = 0;
  int code = 0;
  bool firstBuy = true, firstSell = true;
  for (int k = 0; k < 5; ++k) {
    if (seats[k] != branch) continue;
    net += amounts[2 * k] - amounts[2 * k + 1];
    if (!institution || firstBuy) code = 10 * (k + 1);
    firstBuy = false;
  }
  for (int k = 5; k < 10; ++k) {
    if (seats[k] != branch) continue;
    const double d = amounts[2 * k] - amounts[2 * k + 1];
    if (institution) {
      if (firstSell) code += k - 4;
      firstSell = false;
      net += d;
    } else {
      code += k - 4;
      if (net != d) net += d;  // the same trade met on both sides counts once
    }
  }
  if (code == 0) return std::nullopt;
  return SeatCodedValue(net, code);
}

// Sums the buys and sells of every seat held by a member; the first seat met, in member order and
// then seat order, sets the code (10×k for a buyer, k for a seller). A value comes only when at
// least buyTeams buyer seats or at least sellTeams seller seats are held, each threshold at least
// 1; buyTeams 2 with one buyer and no seller gives none.
std::optional<float> TeamSeriesValue(const SeatIds& seats, const SeatAmounts20& amounts,
                                     const std::vector<std::int32_t>& members, int buyTeams, int sellTeams) {
  double buy = 0, sell = 0;
  int buyers = 0, sellers = 0, code = 0;
  for (std::int32_t member : members) {
    if (member < 0) continue;
    for (int k = 0; k < 10; ++k) {
      if (seats[k] != member) continue;
      buy += amounts[2 * k];
      sell += amounts[2 * k + 1];
      if (k < 5) {
        ++buyers;
        if (code == 0) code = 10 * (k + 1);
      } else {
        ++sellers;
        if (code == 0) code = k - 4;
      }
    }
  }
  if (buyers < std::max(1, buyTeams) && sellers < std::max(1, sellTeams)) return std::nullopt;
  return SeatCodedValue(buy - sell, code);
}

// Ids count up from 0 in first-seen order and the table is never cleared, so the ids in cached
// windows stay valid across steps and runs.
std::int32_t SeatNameTable::Intern(std::string_view name) {
  const auto it = ids_.find(name);
  if (it != ids_.end()) return it->second;
  const auto id = static_cast<std::int32_t>(names_.size());
  names_.emplace_back(name);
  ids_.emplace(std::string(name), id);
  return id;
}

// Never adds a name: an empty or unseen name gives −1, which no row seat equals.
std::int32_t SeatNameTable::Find(std::string_view name) const {
  if (name.empty()) return -1;
  const auto it = ids_.find(name);
  return it == ids_.end() ? -1 : it->second;
}

// ---- The generator -----------------------------------------------------------------

CCustomSeriesGenerator::CCustomSeriesGenerator(CADODataBase& market, CADODataBase& user, CustomDataSink& sink,
                                               std::stop_token stop)
    : market_(market), user_(user), sink_(sink), stop_(std::move(stop)) {
  // A writer exists before Run; Run replaces it with one that uses the run's batching option.
  writer_ = std::make_unique<CSeriesWriter>(true, [this](const std::string& path) { FileFailed(path); });
}

CCustomSeriesGenerator::~CCustomSeriesGenerator() = default;

// Resets the last position, so the first SetPosition under a new range is always reported.
void CCustomSeriesGenerator::SetRange(int lower, int upper) {
  sink_.ProgressRange(lower, upper);
  lastPosition_ = -1;
}

// Repeated positions are skipped, because many rows share one day number.
void CCustomSeriesGenerator::SetPosition(int position) {
  if (position == lastPosition_) return;
  lastPosition_ = position;
  sink_.Progress(position);
}

// Every failing file is logged in red, but only the first one in a run raises a message box.
void CCustomSeriesGenerator::FileFailed(const std::string& path) {
  ++failures_;
  const std::string text = kFileFailedText + path;
  sink_.Line(text, kCustomLineRed);
  if (!fileFailureShown_) {
    fileFailureShown_ = true;
    sink_.Message(text);
  }
}

// An existing folder is swept of the temporary files of a killed run. create_directory makes only
// the last level, so a missing signals folder fails; a folder that someone else created meanwhile
// still counts as made.
bool CCustomSeriesGenerator::EnsureFolder(const std::string& folder) {
  if (FolderExists(folder)) {
    RemoveStaleTemporaryFiles(folder);  // of a generation that was killed
    return true;
  }
  std::error_code ec;
  // Only the series folder itself: nothing above the signals folder is ever made.
  if (std::filesystem::create_directory(folder, ec) && !ec) return true;
  if (FolderExists(folder)) return true;
  ++failures_;
  const std::string text = kFolderFailedText + folder;
  sink_.Line(text, kCustomLineRed);
  if (!folderFailureShown_) {
    folderFailureShown_ = true;
    sink_.Message(text);
  }
  return false;
}

void CCustomSeriesGenerator::Flush() {
  writer_->Flush([this] { return Stopped(); });
}

void CCustomSeriesGenerator::ReportBadDates(int count, const char* what) {
  if (count <= 0) return;
  sink_.Line(std::string(what) + ": " + std::to_string(count) + " 行日期无法识别，已跳过", kCustomLineRed);
}

// Raises the day count and team thresholds to at least 1 and resets every per-run member, so the
// same generator can run again. Each step is followed by a stop check, and finish always fills the
// result from the writer, with completed false when the run was stopped.
GenerationResult CCustomSeriesGenerator::Run(const GenerationParams& params) {
  params_ = params;
  params_.days = std::max(1, params.days);
  params_.buyTeams = std::max(1, params.buyTeams);
  params_.sellTeams = std::max(1, params.sellTeams);
  writer_ = std::make_unique<CSeriesWriter>(params_.options.batched,
                                            [this](const std::string& path) { FileFailed(path); });
  shared_.reset();
  branchWindows_.reset();
  failures_ = 0;
  fileFailureShown_ = false;
  folderFailureShown_ = false;
  teamFolderOk_.clear();
  const std::string& signals = params_.signalsFolder;
  const int days = params_.days;

  GenerationResult result;
  const auto finish = [&] {
    // The series files were written without a sync each: one for the whole run.
    if (writer_->FileWrites() > 0) SyncFileSystem(signals);
    result.failures = failures_;
    result.values = writer_->ValuesAdded();
    result.fileWrites = writer_->FileWrites();
    result.completed = !Stopped();
    return result;
  };

  // Progress counts days for the first three series; the branch step switches it to the number of
  // list entries.
  SetRange(0, days);
  m_datacfg.Clear();
  // Must run first: it loads branches_, m_teams and the list entries that the branch and team
  // steps read.
  BuildDataCfg(ChildPath(signals, "datacfg.dat"));
  if (Stopped()) return finish();

  sink_.Status(kStatusBlockTrades);
  GenerateSeries298(signals, days);
  if (Stopped()) return finish();

  sink_.Status(kStatusNetBuy);
  GenerateSeries299(signals, days);
  if (Stopped()) return finish();

  sink_.Status(kStatusListedAmount);
  GenerateSeries300(signals, days);
  if (Stopped()) return finish();

  sink_.Status(kStatusBranches);
  GenerateBranchSeriesAndFormula(signals, days);
  if (Stopped()) return finish();

  sink_.Status(kStatusTeams);
  GenerateTeamSeries(signals, days);
  return finish();
}

// Teams with IsLike of at least 1 and TeamNumber above 1, grouped by team. A failed query shows a
// message and gives false; an empty result gives false without a message.
bool CCustomSeriesGenerator::LoadTeamCombinations() {
  if (!QueryTeams(user_,
                  "SELECT TeamNumber, TeamName, IsLike, Color, YYBName FROM YYBMark "
                  "WHERE IsLike >= ? AND TeamNumber > ? ORDER BY TeamNumber, rowid",
                  {1, 1}, m_teams)) {
    sink_.Message(kTeamsQueryFailedText);
    return false;
  }
  return !m_teams.empty();
}

// A failed marks query returns before the list file is built, so the branch and team steps find
// nothing to write.
void CCustomSeriesGenerator::BuildDataCfg(const std::string& path) {
  branches_.clear();
  m_teams.clear();
  collidingTeams_.clear();
  CADORecordset rs(&user_);
  if (!rs.Open("SELECT Number1, IsLike, Abbreviation FROM YYBMark WHERE Number1 >= ? ORDER BY Number1, rowid",
               {DbValue(1)})) {
    sink_.Message(kMarksQueryFailedText);
    return;
  }
  for (; !rs.IsEof(); rs.MoveNext()) {
    DataCfgBranch b;
    rs.GetFieldValue(0, b.number1);
    rs.GetFieldValue(1, b.isLike);
    rs.GetFieldValue(2, b.abbreviation);
    branches_.push_back(std::move(b));
  }
  rs.Close();
  LoadTeamCombinations();

  // A team whose series number is a shown branch's would write into that branch's
  // folder (and take over its entry): it is left out of the run.
  std::set<std::int64_t> branchNumbers;
  // Only shown branches (IsLike 1) reserve numbers. A removed team is remembered so that
  // GenerateTeamSeries can report it.
  for (const DataCfgBranch& b : branches_) {
    if (b.isLike == 1) branchNumbers.insert(b.number1);
  }
  std::erase_if(m_teams, [&](const CBranchTeamRow& team) {
    if (branchNumbers.count(team.TeamNumber) == 0) return false;
    collidingTeams_.push_back(team.TeamNumber);
    return true;
  });

  // A missing list file is accepted silently. Only a failed write counts as a failure; read and
  // format problems are only reported.
  switch (m_datacfg.BuildDataCfg(path, branches_, m_teams)) {
    case DataCfgResult::Written:
    case DataCfgResult::Missing:
      break;
    case DataCfgResult::Unrecognised:
      sink_.Line(kDataCfgUnrecognisedText, kCustomLineRed);
      sink_.Message(kDataCfgUnrecognisedText);
      break;
    case DataCfgResult::ReadFailed:
      sink_.Line(kDataCfgReadFailedText + path, kCustomLineRed);
      sink_.Message(kDataCfgReadFailedText + path);
      break;
    case DataCfgResult::WriteFailed:
      ++failures_;
      sink_.Line(kDataCfgWriteFailedText + path, kCustomLineRed);
      sink_.Message(kDataCfgWriteFailedText + path);
      break;
  }
}

// Progress goes day by day through the callback. A stopped scan discards all that was queued; a
// finished one is flushed, even after a failed query.
void CCustomSeriesGenerator::GenerateSeries298(const std::string& signalsFolder, int days) {
  m_strFilePath = SeriesFolderPath(signalsFolder, kBlockTradeSeries);
  if (EnsureFolder(m_strFilePath)) {
    CBlockTradeSeries series(*writer_, m_strFilePath);
    const CBlockTradeSeries::ScanResult scan =
        series.LoadBlockTrades(market_, days, [this](int day) { SetPosition(day); }, stop_);
    if (!scan.queryOk) sink_.Line("读取 DZJY 失败，298数据未生成", kCustomLineRed);
    ReportBadDates(scan.badDates, "298");
    if (scan.stopped) {
      writer_->Discard();
    } else {
      Flush();
    }
  }
  m_strFilePath.clear();
}

// With shared scanning on, the first caller reads the window once, and later callers (300, the
// teams) reuse it and only repeat the failure line; bad dates are reported by the caller that read
// them. With it off, every call reads again. shared_ is reset by each Run.
const SeriesWindow& CCustomSeriesGenerator::AllRowsWindow(int days, const char* what) {
  if (!params_.options.sharedScan || !shared_) {
    shared_ = std::make_unique<SeriesWindow>(LoadSeriesWindow(market_, AllRowsQuery(), {days}, days, names_, stop_));
    if (!shared_->queryOk) {
      sink_.Line(std::string("读取 StockInfo 失败，") + what + "数据未生成", kCustomLineRed);
    }
    ReportBadDates(shared_->badDates, what);
  } else if (!shared_->queryOk) {
    sink_.Line(std::string("读取 StockInfo 失败，") + what + "数据未生成", kCustomLineRed);
  }
  return *shared_;
}

void CCustomSeriesGenerator::GenerateSeries299(const std::string& signalsFolder, int days) {
  m_strFilePath = SeriesFolderPath(signalsFolder, kNetBuySeries);
  if (EnsureFolder(m_strFilePath)) WriteNetBuySeries(AllRowsWindow(days, "299"));
  m_strFilePath.clear();
}

void CCustomSeriesGenerator::GenerateSeries300(const std::string& signalsFolder, int days) {
  m_strFilePath = SeriesFolderPath(signalsFolder, kListedAmountSeries);
  if (EnsureFolder(m_strFilePath)) WriteListedAmountSeries(AllRowsWindow(days, "300"));
  m_strFilePath.clear();
}

// Rows are queued for the one series folder. A stop inside the loop, or a window cut short by a
// stop, discards the queue instead of flushing part of a series.
void CCustomSeriesGenerator::WriteNetBuySeries(const SeriesWindow& window) {
  for (const SeriesWindowRow& row : window.rows) {
    if (Stopped()) break;
    writer_->Add(m_strFilePath, kNetBuySeriesLabel, row.StockCode, row.date, ComputeNetBuy(row.amounts),
                 MarketDigit(row.StockCode));
    SetPosition(row.day);
  }
  if (Stopped() || window.stopped) {
    writer_->Discard();
    return;
  }
  Flush();
}

// Same pattern as the net-buy series, with the sum of all listed amounts as the value.
void CCustomSeriesGenerator::WriteListedAmountSeries(const SeriesWindow& window) {
  for (const SeriesWindowRow& row : window.rows) {
    if (Stopped()) break;
    writer_->Add(m_strFilePath, kListedAmountSeriesLabel, row.StockCode, row.date, ListedAmountValue(row.amounts),
                 MarketDigit(row.StockCode));
    SetPosition(row.day);
  }
  if (Stopped() || window.stopped) {
    writer_->Discard();
    return;
  }
  Flush();
}

// Works on a copy of the entries, with progress running from 1 to their count. Only branch-mark
// entries numbered 301–499 whose abbreviation finds a branch are used; a found branch gets its
// formula even when its folder could not be made. A stop inside a branch discards its queue and
// ends the step without saving formulas.
void CCustomSeriesGenerator::GenerateBranchSeriesAndFormula(const std::string& signalsFolder, int days) {
  CFormulaText formula;
  const std::vector<DataCfgEntry> entries = m_datacfg.m_datacfg_list;
  SetRange(0, static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (Stopped()) return;
    const DataCfgEntry& entry = entries[i];
    SetPosition(static_cast<int>(i + 1));
    // Only the branch marks' own entries: 300 itself (or a team's number) never
    // becomes a branch series.
    const std::int32_t number = entry.Number();
    if (!entry.fromBranchMark || number < 301 || number > 499) continue;
    m_strFilePath = SeriesFolderPath(signalsFolder, number);
    std::string branch;
    if (FindBranchByAbbreviation(entry.name, branch)) {
      if (EnsureFolder(m_strFilePath)) {
        WriteBranchSeries(branch, entry.name, days);
        if (Stopped()) {
          writer_->Discard();
          m_strFilePath.clear();
          return;
        }
        Flush();
      }
      formula.WriteBranchFormula(number, entry.name, m_branchColor);
    }
    m_strFilePath.clear();
  }
  if (Stopped()) return;

  bool teamsFailed = false;
  // Team formulas are read from the user database. The file is saved only when a path is given,
  // and a failed save counts as a failure.
  formula.WriteTeamFormulas(user_, &teamsFailed);
  if (teamsFailed) sink_.Message(kFormulaTeamsQueryFailedText);
  if (params_.formulaPath.empty()) return;
  if (formula.Save(params_.formulaPath)) {
    sink_.Status("通达信公式源码已生成：" + params_.formulaPath);
  } else {
    ++failures_;
    const std::string text = kFormulaOpenFailedText + params_.formulaPath;
    sink_.Line(text, kCustomLineRed);
    sink_.Message(text);
  }
}

// A failed query is shown and treated as not found; m_branchColor takes the colour of the matching
// row.
bool CCustomSeriesGenerator::FindBranchByAbbreviation(const std::string& abbreviation, std::string& branch) {
  const std::optional<bool> found = LookUpBranch(abbreviation, branch, m_branchColor);
  if (!found) sink_.Message(kAbbreviationQueryFailedText);
  return found.value_or(false);
}

// With several rows for one abbreviation, the last row's name and colour win. No rows leaves both
// outputs unchanged and gives false; a failed open gives nullopt.
std::optional<bool> CCustomSeriesGenerator::LookUpBranch(const std::string& abbreviation, std::string& branch,
                                                         COLORREF& colour) {
  CADORecordset rs(&user_);
  if (!rs.Open("SELECT YYBName, Color FROM YYBMark WHERE Abbreviation = ? ORDER BY rowid", {abbreviation})) {
    return std::nullopt;
  }
  bool found = false;
  for (; !rs.IsEof(); rs.MoveNext()) {
    long long stored = 0;
    rs.GetFieldValue(0, branch);
    rs.GetFieldValue(1, stored);
    colour = static_cast<COLORREF>(stored);
    found = true;
  }
  return found;
}

// Used only with branch scanning on. The first call gathers the names of every usable list entry
// and reads all their windows in one pass; later calls in the run use the cached map. A branch
// missing from the map gives nullptr, and the caller then reads it alone.
const SeriesWindow* CCustomSeriesGenerator::SharedBranchWindow(const std::string& branch, int days) {
  if (!params_.options.branchScan) return nullptr;
  if (!branchWindows_) {
    // Every branch series of the list, read together.
    std::set<std::string> branches;
    for (const DataCfgEntry& entry : m_datacfg.m_datacfg_list) {
      const std::int32_t number = entry.Number();
      if (!entry.fromBranchMark || number < 301 || number > 499) continue;
      std::string name;
      COLORREF colour = 0;
      if (LookUpBranch(entry.name, name, colour).value_or(false)) branches.insert(name);
    }
    branchWindows_ = std::make_unique<std::map<std::string, SeriesWindow>>(
        LoadBranchWindows(market_, branches, days, names_, stop_));
  }
  const auto it = branchWindows_->find(branch);
  return it == branchWindows_->end() ? nullptr : &it->second;
}

// Either way the window holds only rows where the branch holds a seat. If the branch never
// appeared in the rows, Find gives −1 and BranchSeriesValue returns no value for any row.
void CCustomSeriesGenerator::WriteBranchSeries(const std::string& branch, const std::string& abbreviation,
                                               int days) {
  SeriesWindow own;
  const SeriesWindow* shared = SharedBranchWindow(branch, days);
  if (shared == nullptr) own = LoadSeriesWindow(market_, BranchRowsQuery(), {branch}, days, names_, stop_);
  const SeriesWindow& window = shared != nullptr ? *shared : own;
  if (!window.queryOk) {
    sink_.Line("读取 StockInfo 失败，" + abbreviation + " 数据未生成", kCustomLineRed);
    return;
  }
  ReportBadDates(window.badDates, abbreviation.c_str());
  const std::int32_t id = names_.Find(branch);
  // The institution seat is matched by its exact stored name and coded differently in
  // BranchSeriesValue.
  const bool institution = branch == kInstitutionSeatName;
  for (const SeriesWindowRow& row : window.rows) {
    if (Stopped()) return;
    const std::optional<float> value = BranchSeriesValue(row.seats, row.amounts, id, institution);
    if (value) writer_->Add(m_strFilePath, abbreviation, row.StockCode, row.date, *value, MarketDigit(row.StockCode));
  }
}

// Colliding teams are reported first. All team values share one writer queue, flushed once at the
// end or discarded on a stop.
void CCustomSeriesGenerator::GenerateTeamSeries(const std::string& signalsFolder, int days) {
  (void)signalsFolder;  // the team folders come from params_, as WriteTeamSeriesValue needs them
  SetRange(0, days);
  for (std::int32_t number : collidingTeams_) {
    sink_.Line("团队编号 " + std::to_string(number) + " 与营业部编号冲突，未生成该团队数据", kCustomLineRed);
  }
  WriteTeamSeries(days);
  if (Stopped()) {
    writer_->Discard();
  } else {
    Flush();
  }
  m_strFilePath.clear();
}

// Does nothing when no team is shown, which also skips the row read. Member names map to ids once;
// an unknown name becomes −1 and TeamSeriesValue skips it.
void CCustomSeriesGenerator::WriteTeamSeries(int days) {
  const bool anyShown = std::any_of(m_teams.begin(), m_teams.end(), [](const CBranchTeamRow& t) { return t.IsLike != 0; });
  if (!anyShown) return;
  const SeriesWindow& window = AllRowsWindow(days, "团队");
  std::vector<std::vector<std::int32_t>> members(m_teams.size());
  for (std::size_t t = 0; t < m_teams.size(); ++t) {
    for (const std::string& name : m_teams[t].Members) members[t].push_back(names_.Find(name));
  }
  int day = 0;
  for (const SeriesWindowRow& row : window.rows) {
    if (Stopped()) return;
    // Rows come newest first with day numbers 1, 2, …, so a change in the number starts a new day,
    // whose date text is dayTexts[day − 1].
    if (row.day != day) {
      day = row.day;
      SetPosition(day);
      sink_.Status(std::to_string(day) + ", " + window.dayTexts[static_cast<std::size_t>(day - 1)] +
                   ", 正在生成团队作战数据....... \n");
    }
    // A copy, so clearing duplicate sells leaves the shared window untouched.
    SeatAmounts20 amounts = row.amounts;
    ClearDuplicateSellAmounts(amounts);
    for (std::size_t t = 0; t < m_teams.size(); ++t) {
      if (m_teams[t].IsLike == 0) continue;
      const std::optional<float> value =
          TeamSeriesValue(row.seats, amounts, members[t], params_.buyTeams, params_.sellTeams);
      if (value) WriteTeamSeriesValue(m_teams[t], row.StockCode, MarketDigit(row.StockCode), row.date, *value);
    }
  }
}

// A team whose number would overflow int32 when 300 is added is skipped. Each team's folder is
// ensured once per run and the outcome cached, so a folder failure is reported once and that
// team's later values are dropped.
void CCustomSeriesGenerator::WriteTeamSeriesValue(const CBranchTeamRow& team, const std::string& code,
                                                  char marketDigit, std::int32_t date, float value) {
  if (team.TeamNumber > std::numeric_limits<std::int32_t>::max() - 300) return;
  m_strFilePath = SeriesFolderPath(params_.signalsFolder, 300 + team.TeamNumber);
  auto [it, first] = teamFolderOk_.try_emplace(team.TeamNumber, false);
  if (first) it->second = EnsureFolder(m_strFilePath);
  if (!it->second) return;
  writer_->Add(m_strFilePath, "--" + TeamSeriesName(team), code, date, value, marketDigit);
}
