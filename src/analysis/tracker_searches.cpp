#include "analysis/tracker_searches.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/stock_day_detail.h"
#include "platform/message_box.h"
#include "platform/side_by_side.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/charset.h"
#include "storage/file_io.h"
#include "storage/gbk_format.h"
#include "storage/row_cursor.h"
#include "storage/rowid_stretches.h"

namespace {

constexpr std::array<const char*, 10> kSeats = {"Buy1",  "Buy2",  "Buy3",  "Buy4",  "Buy5",
                                                "Sell1", "Sell2", "Sell3", "Sell4", "Sell5"};
// Positions in TrackerSearchColumns(): four stock columns, then three per seat.
constexpr int kNameColumn = 0;
constexpr int kCodeColumn = 1;
constexpr int kDateColumn = 2;
constexpr int kCloseColumn = 3;
constexpr int kFirstSeatColumn = 4;

constexpr const char* kNewestFirst = " ORDER BY SB_Date DESC, rowid";
// The most lines a stretch of rowids makes room for before its read.
constexpr std::uint64_t kMostReservedLines = std::uint64_t{1} << 20;

// One StockInfo row as the searches read it.
struct SearchRow {
  std::string stockName;
  std::string stockCode;
  std::string date;
  double close = 0;
  std::array<std::string, 10> seatNames;  // Buy1..Buy5, Sell1..Sell5
  std::array<double, 10> buy{};
  std::array<double, 10> sell{};

};

// "Buy1_YYB_Name <test> OR ... OR Sell5_YYB_Name <test>".
std::string TenSeatCondition(const std::string& test) {
  std::string condition;
  for (const char* seat : kSeats) {
    if (!condition.empty()) condition += " OR ";
    condition += std::string(seat) + "_YYB_Name " + test;
  }
  return condition;
}

// "(<condition>) AND <dayTest>", or the condition alone without a test.
std::string WithDayTest(const std::string& condition, const std::string& dayTest) {
  return dayTest.empty() ? condition : "(" + condition + ") AND " + dayTest;
}

std::string SelectFrom() { return "SELECT " + TrackerSearchColumns() + " FROM StockInfo"; }

// The common table `table`(name) of the distinct names of one seat, ascending: the
// seat's index is walked from name to name (one seek per distinct name) instead of row
// by row.
std::string SeatNamesTable(const std::string& seat, const std::string& table) {
  const std::string column = seat + "_YYB_Name";
  return table + "(name) AS (SELECT MIN(" + column + ") FROM StockInfo UNION ALL SELECT (SELECT MIN(" + column +
         ") FROM StockInfo WHERE " + column + " > " + table + ".name) FROM " + table + " WHERE " + table +
         ".name IS NOT NULL)";
}

// The distinct names of every seat that are LIKE ?1, as the common table "matched":
// LIKE tests each name once.
std::string MatchedNamesTable() {
  std::string with = "WITH RECURSIVE ";
  std::string matched;
  for (std::size_t i = 0; i < kSeats.size(); ++i) {
    const std::string name = "names" + std::to_string(i);
    with += SeatNamesTable(kSeats[i], name) + ", ";
    if (!matched.empty()) matched += " UNION ";
    matched += "SELECT name FROM " + name + " WHERE name LIKE ?1 ESCAPE '\\'";
  }
  return with + "matched(name) AS MATERIALIZED (" + matched + ") ";
}

// A seat's test against `count` names, as values of its own that take the next numbers:
// "IN (?, ?, ..., ?)" (MatchedNamesValues). A numbered value ("?7") is looked up in the
// list of every number the statement has, once per use, while the statement is made:
// a keyword of thousands of names took seconds before its first row.
std::string SeatNamesIn(std::size_t count) {
  std::string list = "IN (";
  for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
  return list + ")";
}

// The distinct names of every seat, each once, in byte order: the ten seats' names are
// walked side by side on the readers. Kept from one keyword search to the next while the
// calling thread's handle sees the file as it was when they were walked: a day written
// since, here or by another program, has them walked again.
bool DistinctSeatNames(CADODataBase& db, std::shared_ptr<const std::vector<std::string>>& names, std::string& error) {
  struct Kept {
    std::mutex mutex;
    std::optional<CADODataBase::ContentMark> mark;
    std::shared_ptr<const std::vector<std::string>> names;
  };
  // Never destroyed: a worker let go at the close may still be searching after main ends.
  static Kept& kept = *new Kept;
  // Taken before the walk: a commit during it makes the next search walk again.
  const std::optional<CADODataBase::ContentMark> mark = db.ContentMarkOfThisThread();
  {
    std::lock_guard lock(kept.mutex);
    if (mark && kept.mark == mark) {
      names = kept.names;
      return true;
    }
  }
  std::array<std::vector<std::string>, kSeats.size()> seen;
  std::array<std::optional<std::string>, kSeats.size()> errors;
  RunSideBySide(static_cast<unsigned>(kSeats.size()), [&](unsigned seat) {
    if (OnSideBySideReader()) db.InterruptWhenClosing();
    RowCursor cursor(db, "WITH RECURSIVE " + SeatNamesTable(kSeats[seat], "names") + " SELECT name FROM names");
    while (cursor.Next()) seen[seat].emplace_back(cursor.Text(0));
    if (cursor.Failed()) errors[seat] = cursor.RecordsetErrorText();
  });
  for (std::optional<std::string>& failed : errors) {
    if (!failed) continue;
    error = std::move(*failed);
    return false;
  }
  auto all = std::make_shared<std::vector<std::string>>();
  for (std::vector<std::string>& seat : seen) all->insert(all->end(), seat.begin(), seat.end());
  std::sort(all->begin(), all->end());
  all->erase(std::unique(all->begin(), all->end()), all->end());
  names = all;
  std::lock_guard lock(kept.mutex);
  kept.mark = mark;
  kept.names = std::move(all);
  return true;
}

// The distinct seat names LIKE `pattern` (KeywordPattern), each once, in byte order.
bool ReadMatchedNames(CADODataBase& db, const std::string& pattern, std::vector<DbValue>& names, std::string& error) {
  std::shared_ptr<const std::vector<std::string>> all;
  if (!DistinctSeatNames(db, all, error)) return false;
  RowCursor like(db);
  for (const std::string& name : *all) {
    if (!like.Run("SELECT ?1 LIKE ?2 ESCAPE '\\'", {name, pattern})) break;
    if (like.Next() && like.Int(0) != 0) names.emplace_back(name);
    if (like.Failed()) break;
  }
  if (!like.Failed()) return true;
  error = like.RecordsetErrorText();
  return false;
}

// The most names a keyword's statements take as values: each seat takes them all, and
// the ten seats' values stay within the least limit an engine may set (32,766).
constexpr std::size_t kMaxListedNames = 3200;

// Listings whose ten names meet `test`, counted through the seat-name indexes up to
// kManyListings per seat: a cheap look at whether a search lists much.
constexpr int kManyListings = 2000;
std::string SeatCountProbe(const std::string& test) {
  std::string sum;
  for (const char* seat : kSeats) {
    if (!sum.empty()) sum += " + ";
    sum += "(SELECT COUNT(*) FROM (SELECT 1 FROM StockInfo WHERE " + std::string(seat) + "_YYB_Name " + test +
           " LIMIT " + std::to_string(kManyListings) + "))";
  }
  return "SELECT " + sum;
}

// Whether the probe counts kManyListings or more: then the newest rows are best read day
// by day through the date index, which finds them at once and streams them without a
// sort; few rows come faster through the seat-name indexes. A failed probe says no
// (the search's own statement then reports the failure).
bool ManyListings(CADODataBase& db, const std::string& probe, const std::vector<DbValue>& params) {
  RowCursor cursor(db, probe, params);
  return cursor.Next() && cursor.Int(0) >= kManyListings;
}

bool QueryRows(CADODataBase& db, const std::string& sql, const std::vector<DbValue>& params,
               std::vector<SearchRow>& rows, std::string& error) {
  rows.clear();
  CADORecordset rs(&db);
  if (!rs.Open(sql, params)) {
    error = rs.GetLastErrorText();
    return false;
  }
  for (; !rs.IsEof(); rs.MoveNext()) {
    SearchRow row;
    rs.GetFieldValue(kNameColumn, row.stockName);
    rs.GetFieldValue(kCodeColumn, row.stockCode);
    rs.GetFieldValue(kDateColumn, row.date);
    rs.GetFieldValue(kCloseColumn, row.close);
    for (int seat = 0; seat < 10; ++seat) {
      const int column = kFirstSeatColumn + 3 * seat;
      rs.GetFieldValue(column, row.seatNames[seat]);
      rs.GetFieldValue(column + 1, row.buy[seat]);
      rs.GetFieldValue(column + 2, row.sell[seat]);
    }
    rows.push_back(std::move(row));
  }
  rs.Close();
  return true;
}

// Steps `sql` row by row straight from SQLite, handing each row to `onRow`: the large
// searches never copy their rows into a recordset. False, with `error` filled, when
// the statement cannot run or a step breaks off.
template <class OnRow>
bool StepRows(CADODataBase& db, const std::string& sql, const std::vector<DbValue>& params, std::string& error,
              OnRow&& onRow) {
  RowCursor cursor(db, sql, params);
  while (cursor.Next()) onRow(cursor);
  if (!cursor.Failed()) return true;
  error = cursor.RecordsetErrorText();
  return false;
}

// The columns of the buy/sell layout: the stock, then the ten buy amounts and the ten
// sell amounts (Buy1..Buy5, Sell1..Sell5 each). The seat names are not read.
constexpr int kFirstBuyColumn = 4;
constexpr int kFirstSellColumn = 14;
const std::string& BuySellColumns() {
  static const std::string columns = [] {
    std::string list = "StockName, StockCode, SB_Date, JinShou";
    for (const char* amount : {"_YYB_BuyAmount", "_YYB_SellAmount"}) {
      for (const char* seat : kSeats) list += ", " + std::string(seat) + amount;
    }
    return list;
  }();
  return columns;
}

// The calling thread's line maker: a search's rows are made into lines on several.
TrackerLineMaker& LineMaker() {
  thread_local TrackerLineMaker maker;
  return maker;
}

// What a search decided, before anything is shown or written.
struct Outcome {
  TrackerSearchResult result;
  // A streaming search's file, its lines written as they came; renamed over the
  // file only when the search went through.
  std::unique_ptr<FileReplacement> file;
  std::string refusalText;     // Refused: the message
  std::string refusalCaption;
  std::string queryError;      // QueryFailed: the recordset's error text
};

Outcome Refuse(std::string text, std::string caption) {
  Outcome outcome;
  outcome.result.status = TrackerSearchResult::Status::Refused;
  outcome.refusalText = std::move(text);
  outcome.refusalCaption = std::move(caption);
  return outcome;
}

// The messages of the search, then the file. One message per search: when the query
// failed, a file that cannot be written is not reported on top of it.
TrackerSearchResult Commit(Outcome outcome) {
  TrackerSearchResult& result = outcome.result;
  switch (result.status) {
    case TrackerSearchResult::Status::Refused:
      MessageBox(outcome.refusalText, outcome.refusalCaption, MB_OK | MB_ICONWARNING);
      return result;
    case TrackerSearchResult::Status::QueryFailed:
      ShowQueryFailed(outcome.queryError);
      break;
    case TrackerSearchResult::Status::Done:
      break;
  }
  // A failed search leaves the file of the search before: a streamed file's
  // temporary file goes with it.
  if (result.writesFile && result.status == TrackerSearchResult::Status::Done) {
    result.fileWritten =
        outcome.file ? outcome.file->Commit() : ReplaceFileContents(TrackerFilePath(), result.fileBytes);
    if (!result.fileWritten) MessageBox(kFileOpenErrorText, kTrackerCaption, MB_OK | MB_ICONWARNING);
  }
  return result;
}

// A search given up at closing fails as an interrupted read, whichever statement it was in.
void FailQuery(Outcome& outcome, std::string error) {
  outcome.result.status = TrackerSearchResult::Status::QueryFailed;
  outcome.queryError = g_bClosing.load() ? std::string(kClosingText) : std::move(error);
}

std::string CountText(std::size_t count) { return std::to_string(count); }

// A search that lists nothing empties the large-line figures, which it never writes
// itself: no figure of an earlier search stays beside its "0".
void ClearFiguresWhenEmpty(TrackerSearchResult& result) {
  if (result.status != TrackerSearchResult::Status::Done || !result.lines || !result.lines->empty() ||
      result.streamedLines > 0) {
    return;
  }
  result.largeCountText = "";
  result.averageText = "";
}

// A search's lines as they are made. Without a sink they are all kept for the result
// (and its file bytes); with one, the first screenful and then each chunk go to the
// sink at once and their bytes into the file, and only the lines after the last
// hand-over are kept.
class LineStream {
 public:
  // Lines made into their file bytes and the sink's hand-over, off the searching thread.
  struct ReadyChunk {
    std::size_t count = 0;
    std::string fileBytes;  // with a streamed file only
    std::function<void()> handOver;
  };

  LineStream(Outcome& outcome, TrackerLineSink* sink) : outcome_(outcome), sink_(sink) {
    if (sink_ != nullptr && outcome_.result.writesFile) {
      outcome_.file = std::make_unique<FileReplacement>(TrackerFilePath());
      outcome_.file->Write(outcome_.result.fileBytes);
    }
  }

  void Add(TrackerLine line) {
    lines_.push_back(std::move(line));
    if (sink_ != nullptr && lines_.size() >= (handed_ == 0 ? kTrackerFirstChunkLines : kTrackerChunkLines)) Hand();
  }
  std::size_t Count() const { return handed_ + lines_.size(); }
  bool Handed() const { return handed_ > 0; }

  // One chunk of numbered lines (at most kTrackerChunkLines) made ready for AddReady;
  // may run on any thread, side by side with other calls. With a sink only.
  ReadyChunk ReadyOne(std::vector<TrackerLine> chunk) const {
    ReadyChunk ready;
    ready.count = chunk.size();
    if (outcome_.file) ready.fileBytes = TrackerFileBytes("", chunk);
    ready.handOver = sink_->Ready(std::move(chunk));
    return ready;
  }

  // Numbered lines cut into chunks and made ready for AddReady (as ReadyOne).
  std::vector<ReadyChunk> Ready(std::vector<TrackerLine> lines) const {
    std::vector<ReadyChunk> chunks;
    for (std::size_t from = 0; from < lines.size(); from += kTrackerChunkLines) {
      const auto begin = lines.begin() + static_cast<std::ptrdiff_t>(from);
      chunks.push_back(ReadyOne(std::vector<TrackerLine>(
          std::make_move_iterator(begin),
          std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(std::min(kTrackerChunkLines, lines.size() - from))))));
    }
    return chunks;
  }

  // Ready chunks after the lines added so far, in list order.
  void AddReady(std::vector<ReadyChunk> chunks) {
    for (ReadyChunk& chunk : chunks) {
      if (!lines_.empty()) Hand();
      if (outcome_.file) outcome_.file->Write(chunk.fileBytes);
      handed_ += chunk.count;
      chunk.handOver();
    }
  }

  // The read went through: the remaining lines become the result's.
  void Finish() {
    TrackerSearchResult& result = outcome_.result;
    result.streamedLines = handed_;
    if (outcome_.file) {
      outcome_.file->Write(TrackerFileBytes("", lines_));
    } else {
      result.fileBytes += TrackerFileBytes("", lines_);
    }
    result.lines = std::move(lines_);
  }

 private:
  void Hand() {
    if (outcome_.file) outcome_.file->Write(TrackerFileBytes("", lines_));
    handed_ += lines_.size();
    sink_->AddLines(std::move(lines_));
    lines_.clear();
  }

  Outcome& outcome_;
  TrackerLineSink* sink_;
  std::vector<TrackerLine> lines_;
  std::size_t handed_ = 0;
};

// A line made with the number 0 ("00", the "%02d" every layout starts with) gets its
// number when its place in the list is known.
void NumberLine(TrackerLine& line, std::size_t number) {
  char digits[24] = {'0'};
  // "%02zu": one digit after a '0'.
  char* const from = number < 10 ? digits + 1 : digits;
  const char* const end = std::to_chars(from, digits + sizeof digits, number).ptr;
  line.text.replace(0, 2, digits, static_cast<std::size_t>(end - digits));
}

// What one stretch of days made: its lines (numbered 0) and the totals of its large
// lines, in list order.
struct StretchLines {
  std::vector<TrackerLine> lines;
  std::vector<double> large;
  std::string error;
  bool read = true;
};

// One stretch's lines read oldest day first, in the order of the date index, and put
// newest day first afterwards: the days' order reversed, each day's lines kept in rowid
// order. The engine would otherwise sort every row it reads, whole, to give that order.
class DaysReversed {
 public:
  // Whether the day of `row` (column kDateColumn) is a text or NULL: the days whose
  // equality is their bytes. Any other day is left to the engine's own order.
  static bool Reversible(const RowCursor& row) {
    const RowCursor::CellClass kind = row.ClassOf(kDateColumn);
    return kind == RowCursor::CellClass::Text || kind == RowCursor::CellClass::Null;
  }
  void Add(const RowCursor& row, TrackerLine line, std::optional<double> large) {
    const bool null = row.IsNull(kDateColumn);
    const std::string_view day = row.Text(kDateColumn);
    if (starts_.empty() || null != dayNull_ || day != day_) {
      starts_.push_back(lines_.size());
      dayNull_ = null;
      day_.assign(day);
    }
    lines_.push_back(std::move(line));
    large_.push_back(large);
  }
  // Moves the lines newest day first to the end of `out`, and the totals of the large
  // ones to `large`, in the same order.
  void MoveTo(std::vector<TrackerLine>& out, std::vector<double>& large) {
    for (std::size_t g = starts_.size(); g-- > 0;) {
      const std::size_t end = g + 1 < starts_.size() ? starts_[g + 1] : lines_.size();
      for (std::size_t i = starts_[g]; i < end; ++i) {
        out.push_back(std::move(lines_[i]));
        if (large_[i]) large.push_back(*large_[i]);
      }
    }
    *this = {};
  }

 private:
  std::vector<TrackerLine> lines_;
  std::vector<std::optional<double>> large_;
  std::vector<std::size_t> starts_;  // where each day's lines begin
  std::string day_;
  bool dayNull_ = false;
};

// The newest 1/kNewestShare of the listings are read first, on their own, newest day
// first as the engine orders them: their first screenful is on screen at once.
constexpr unsigned kNewestShare = 32;

// `sql` ordered oldest day first instead of newest first.
std::string OldestFirst(const std::string& sql) {
  const std::string_view newest = kNewestFirst;
  if (!sql.ends_with(newest)) return sql;
  return sql.substr(0, sql.size() - newest.size()) + " ORDER BY SB_Date, rowid";
}

// A streaming search read day by day, newest first, in stretches of days side by side
// (ReadDayStretches): the newest stretch hands its first screenful to `lines` as soon
// as it is read; the rest of every stretch follows once all are read, numbered and made
// ready for the sink side by side, and handed over in order (`lines` has a sink).
// `statement(dayTest)` is the search's statement over the days of one test, whose
// bounds follow `params`, newest day first (kNewestFirst);
// `makeLine(row, number, large)` makes a row's line and may add its total (one) to `large`.
// False, with `error` set, when a read failed.
template <class MakeLine>
bool ReadInIndexedDayStretches(CADODataBase& db, const std::function<std::string(const std::string&)>& statement,
                               const std::vector<DbValue>& params, LineStream& lines, std::vector<double>& large,
                               MakeLine&& makeLine, std::string& error) {
  const unsigned parts = SideBySideParts();
  std::vector<StretchLines> made(parts + 1);
  const int stretches = ReadDayStretches(
      db, parts, static_cast<int>(params.size()) + 1,
      [&](unsigned k, const DayStretch& stretch) {
        StretchLines& mine = made[k];
        DaysReversed days;
        for (std::size_t t = 0; t < stretch.tests.size() && mine.read; ++t) {
          std::vector<DbValue> bound = params;
          bound.insert(bound.end(), stretch.bounds[t].begin(), stretch.bounds[t].end());
          const std::string sql = statement(stretch.tests[t]);
          bool reversible = k > 0;
          if (reversible) {
            std::vector<double> one;
            mine.read = StepRows(db, OldestFirst(sql), bound, mine.error, [&](const RowCursor& row) {
              if (!reversible || !(reversible = DaysReversed::Reversible(row))) return;
              one.clear();
              TrackerLine line = makeLine(row, 0, one);
              days.Add(row, std::move(line), one.empty() ? std::nullopt : std::optional<double>(one.front()));
            });
            if (reversible) days.MoveTo(mine.lines, mine.large);
            days = {};
          }
          if (reversible || !mine.read) continue;
          mine.read = StepRows(db, sql, bound, mine.error, [&](const RowCursor& row) {
            if (k == 0 && !lines.Handed()) {
              lines.Add(makeLine(row, lines.Count() + 1, large));
            } else {
              mine.lines.push_back(makeLine(row, 0, mine.large));
            }
          });
        }
      },
      error, kNewestShare);
  if (stretches < 0) return false;
  for (int k = 0; k < stretches; ++k) {
    if (made[k].read) continue;
    error = std::move(made[k].error);
    return false;
  }
  std::vector<std::size_t> firstNumber(static_cast<std::size_t>(stretches));
  std::size_t before = lines.Count();
  for (int k = 0; k < stretches; ++k) {
    firstNumber[k] = before + 1;
    before += made[k].lines.size();
  }
  std::vector<std::vector<LineStream::ReadyChunk>> ready(static_cast<std::size_t>(stretches));
  std::atomic<bool> closing{false};
  RunSideBySide(static_cast<unsigned>(stretches), [&](unsigned k) {
    std::vector<TrackerLine>& mine = made[k].lines;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      // Closing: the search gives up as a read that broke off.
      if (i % 4096 == 0 && g_bClosing.load()) {
        closing = true;
        return;
      }
      NumberLine(mine[i], firstNumber[k] + i);
    }
    ready[k] = lines.Ready(std::move(mine));
  });
  if (closing.load()) {
    error = kClosingText;
    return false;
  }
  for (int k = 0; k < stretches; ++k) {
    lines.AddReady(std::move(ready[k]));
    ready[k] = {};
    large.insert(large.end(), made[k].large.begin(), made[k].large.end());
  }
  return true;
}

// `sql`, a statement read day by day through the date index newest day first, as a
// pass through the table in rowid order; "" when it is not of that form.
std::string InRowidOrder(const std::string& sql) {
  constexpr std::string_view byDay = " FROM StockInfo INDEXED BY IX_StockInfo_SB_Date";
  const std::string_view newest = kNewestFirst;
  const std::size_t at = sql.find(byDay);
  if (at == std::string::npos || !sql.ends_with(newest)) return {};
  std::string scan = sql.substr(0, sql.size() - newest.size()) + " ORDER BY rowid";
  return scan.replace(at, byDay.size(), " FROM StockInfo NOT INDEXED");
}

// The lines of one stretch of rowids, made in table order, with the total of each
// large one, and where each run of lines of one day begins.
struct RowidStretchLines {
  struct Run {
    std::size_t begin = 0;
    int rank = 0;  // the day's class as the descending order puts it: a text 2, a number 1, NULL 0
    std::string day;   // a text day's bytes
    double value = 0;  // a number day's value
  };
  std::vector<TrackerLine> lines;
  std::vector<std::optional<double>> large;
  std::vector<Run> runs;
  std::string error;
  bool read = true;

  // Whether run `a` comes before run `b` newest day first (SB_Date descending, NULL last).
  static bool Before(const Run& a, const Run& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    if (a.rank == 2) return a.day > b.day;  // bytewise, as the engine compares texts
    return a.rank == 1 && a.value > b.value;
  }
  void Add(const RowCursor& row, TrackerLine line, std::optional<double> total) {
    int rank = 0;
    double value = 0;
    std::string_view day;
    switch (row.ClassOf(kDateColumn)) {
      case RowCursor::CellClass::Null:
        break;
      case RowCursor::CellClass::Number:
        rank = 1;
        value = row.Double(kDateColumn);
        break;
      default:  // a text; a blob sorts above every text and is read with the newest days
        rank = 2;
        day = row.Text(kDateColumn);
        break;
    }
    // A run begins where the day changes; the day is kept only then.
    if (runs.empty() || runs.back().rank != rank || runs.back().day != day || runs.back().value != value) {
      runs.push_back({lines.size(), rank, std::string(day), value});
    }
    lines.push_back(std::move(line));
    large.push_back(total);
  }
};

// A streaming search's lines, newest day first: the newest days (about 1/kNewestShare
// of the listings) read through the date index in the engine's order, which hands
// their first screenful to `lines` as soon as it is made, side by side with stretches
// of rowids read in table order, each testing only the ten seats and the day of a row;
// the stretches' runs of days are then put newest day first (rowid order within a day)
// and numbered and made ready for the sink side by side, and handed over in order
// (`lines` has a sink). A table pass reads no index and finds no row twice: the day
// index's order costs a look-up of every row in the table. A table without a dated
// newest listing is read in stretches of days (ReadInIndexedDayStretches).
// `statement(dayTest)` is the search's statement over the days of one test, read day
// by day through the date index, whose bounds follow `params`, newest day first;
// `makeLine(row, number, large)` makes a row's line and may add its total (one) to
// `large`. False, with `error` set, when a read failed.
template <class MakeLine>
bool ReadInDayStretches(CADODataBase& db, const std::function<std::string(const std::string&)>& statement,
                        const std::vector<DbValue>& params, LineStream& lines, std::vector<double>& large,
                        MakeLine&& makeLine, std::string& error) {
  const std::string first = "?" + std::to_string(params.size() + 1);
  const std::string second = "?" + std::to_string(params.size() + 2);
  const std::string third = "?" + std::to_string(params.size() + 3);
  const std::string newestSql = statement("SB_Date >= " + first);
  const std::string scanSql =
      InRowidOrder(statement("rowid BETWEEN " + first + " AND " + second + " AND IFNULL(SB_Date < " + third + ", 1)"));
  std::optional<std::string> newestDay;
  std::vector<RowidSpan> spans;
  const unsigned parts = SideBySideParts();
  // Stretches of rowids a few per reader: a reader that is done takes the next.
  if (scanSql.empty() || !NewestDaysCut(db, kNewestShare, newestDay, error) || !newestDay ||
      !CutRowids(db, "StockInfo", 2 * parts, spans, error)) {
    if (!error.empty()) return false;
    return ReadInIndexedDayStretches(db, statement, params, lines, large, makeLine, error);
  }
  // The newest days, then the stretches of rowids.
  StretchLines newest;
  std::vector<RowidStretchLines> made(spans.size());
  RunSideBySide(static_cast<unsigned>(spans.size() + 1), [&](unsigned k) {
    if (OnSideBySideReader()) db.InterruptWhenClosing();
    std::vector<DbValue> bound = params;
    if (k == 0) {
      bound.emplace_back(*newestDay);
      newest.read = StepRows(db, newestSql, bound, newest.error, [&](const RowCursor& row) {
        if (!lines.Handed()) {
          lines.Add(makeLine(row, lines.Count() + 1, large));
        } else {
          newest.lines.push_back(makeLine(row, 0, newest.large));
        }
      });
      return;
    }
    RowidStretchLines& mine = made[k - 1];
    // Room for a line per row of the stretch: a vector grown line by line moves every
    // line it holds again and again. Pages of the room no line takes are never touched.
    const std::uint64_t rows =
        static_cast<std::uint64_t>(spans[k - 1].last) - static_cast<std::uint64_t>(spans[k - 1].first) + 1;
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(rows, kMostReservedLines));
    mine.lines.reserve(room);
    mine.large.reserve(room);
    bound.insert(bound.end(), {DbValue(spans[k - 1].first), DbValue(spans[k - 1].last), DbValue(*newestDay)});
    std::vector<double> one;
    mine.read = StepRows(db, scanSql, bound, mine.error, [&](const RowCursor& row) {
      one.clear();
      TrackerLine line = makeLine(row, 0, one);
      mine.Add(row, std::move(line), one.empty() ? std::nullopt : std::optional<double>(one.front()));
    });
  });
  if (!newest.read) {
    error = std::move(newest.error);
    return false;
  }
  for (RowidStretchLines& stretch : made) {
    if (stretch.read) continue;
    error = std::move(stretch.error);
    return false;
  }
  // The runs of every stretch newest day first; equal days keep rowid order.
  struct RunAt {
    std::uint32_t stretch, run;
  };
  std::vector<RunAt> order;
  for (std::size_t k = 0; k < made.size(); ++k) {
    for (std::size_t r = 0; r < made[k].runs.size(); ++r) {
      order.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(r)});
    }
  }
  std::stable_sort(order.begin(), order.end(), [&made](const RunAt& a, const RunAt& b) {
    return RowidStretchLines::Before(made[a.stretch].runs[a.run], made[b.stretch].runs[b.run]);
  });
  auto runEnd = [&made](const RunAt& at) {
    const RowidStretchLines& stretch = made[at.stretch];
    return at.run + 1 < stretch.runs.size() ? stretch.runs[at.run + 1].begin : stretch.lines.size();
  };
  // The newest days' lines after the first screenful, then the runs in order: their
  // lines are cut into pieces of about as many for the readers, which number them and
  // make them ready side by side.
  const std::size_t sequence = order.size() + 1;  // 0: the newest days' lines, r + 1: run r
  auto span = [&](std::size_t s, std::vector<TrackerLine>*& from, std::size_t& begin, std::size_t& end) {
    if (s == 0) {
      from = &newest.lines;
      begin = 0;
      end = newest.lines.size();
      return;
    }
    const RunAt& at = order[s - 1];
    from = &made[at.stretch].lines;
    begin = made[at.stretch].runs[at.run].begin;
    end = runEnd(at);
  };
  std::vector<std::size_t> startOf(sequence + 1, 0);  // where each part of the sequence begins in it
  for (std::size_t s = 0; s < sequence; ++s) {
    std::vector<TrackerLine>* from = nullptr;
    std::size_t begin = 0, end = 0;
    span(s, from, begin, end);
    startOf[s + 1] = startOf[s] + (end - begin);
  }
  const std::size_t total = startOf[sequence];
  const std::size_t pieces = std::min<std::size_t>(parts, total / kTrackerChunkLines + 1);
  const std::size_t firstNumber = lines.Count() + 1;
  std::vector<std::vector<LineStream::ReadyChunk>> ready(pieces);
  std::atomic<bool> closing{false};
  RunSideBySide(static_cast<unsigned>(pieces), [&](unsigned p) {
    const std::size_t from = total * p / pieces, to = total * (p + 1) / pieces;
    // Each chunk is filled straight from the stretches' lines and made ready at once:
    // the piece's lines are never gathered in one vector of their own first.
    auto room = [to](std::size_t at) { return std::min(kTrackerChunkLines, to - at); };
    std::vector<TrackerLine> chunk;
    chunk.reserve(room(from));
    std::size_t s = static_cast<std::size_t>(std::upper_bound(startOf.begin(), startOf.end(), from) - startOf.begin()) - 1;
    for (std::size_t at = from; at < to; ++s) {
      std::vector<TrackerLine>* source = nullptr;
      std::size_t begin = 0, end = 0;
      span(s, source, begin, end);
      for (std::size_t i = begin + (at - startOf[s]); i < end && at < to; ++i, ++at) {
        // Closing: the search gives up as a read that broke off.
        if (at % 4096 == 0 && g_bClosing.load()) {
          closing = true;
          return;
        }
        chunk.push_back(std::move((*source)[i]));
        NumberLine(chunk.back(), firstNumber + at);
        if (chunk.size() < kTrackerChunkLines) continue;
        ready[p].push_back(lines.ReadyOne(std::move(chunk)));
        chunk = {};
        chunk.reserve(room(at + 1));
      }
    }
    if (!chunk.empty()) ready[p].push_back(lines.ReadyOne(std::move(chunk)));
  });
  if (closing.load()) {
    error = kClosingText;
    return false;
  }
  // The totals of the large lines in list order.
  large.insert(large.end(), newest.large.begin(), newest.large.end());
  for (const RunAt& at : order) {
    const RowidStretchLines& stretch = made[at.stretch];
    for (std::size_t i = stretch.runs[at.run].begin; i < runEnd(at); ++i) {
      if (stretch.large[i]) large.push_back(*stretch.large[i]);
    }
  }
  for (std::size_t p = 0; p < pieces; ++p) {
    lines.AddReady(std::move(ready[p]));
    ready[p] = {};
  }
  return true;
}

// A search of the buy/sell layout (the sums of all ten seats, so a branch among both
// the buyers and the sellers counts on both sides) that ends by showing its first
// line: on success the lines and their count; on failure nothing changes.
void FillBuySellOutcome(Outcome& outcome, CADODataBase& db, const IClock& clock, const std::string& sql,
                        const std::vector<DbValue>& params, TrackerLineSink* sink = nullptr,
                        const std::function<std::string(const std::string&)>& byDays = {}) {
  const std::string today = TrackerToday(clock);
  LineStream lines(outcome, sink);
  auto makeLine = [&today](const RowCursor& row, std::size_t number, std::vector<double>&) {
    double buy = 0;
    double sell = 0;
    for (int seat = 0; seat < 10; ++seat) buy += row.Number(kFirstBuyColumn + seat);
    for (int seat = 0; seat < 10; ++seat) sell += row.Number(kFirstSellColumn + seat);
    return LineMaker().BuySell(static_cast<int>(number), row.Text(0), row.Text(1), row.Text(2), TruncateAmount(buy),
                               TruncateAmount(sell), row.Number(3), today);
  };
  std::string error;
  std::vector<double> large;
  const bool read = byDays ? ReadInDayStretches(db, byDays, params, lines, large, makeLine, error)
                           : StepRows(db, sql, params, error, [&](const RowCursor& row) {
                               lines.Add(makeLine(row, lines.Count() + 1, large));
                             });
  if (!read) {
    FailQuery(outcome, std::move(error));
    return;
  }
  outcome.result.countText = CountText(lines.Count());
  outcome.result.showFirstResult = true;
  lines.Finish();
}

// "SELECT <buy/sell columns> FROM StockInfo".
std::string SelectBuySellFrom() { return "SELECT " + BuySellColumns() + " FROM StockInfo"; }

Outcome BranchOutcome(CADODataBase& db, const IClock& clock, const std::string& branch,
                      TrackerLineSink* sink = nullptr) {
  Outcome outcome;
  TrackerSearchResult& result = outcome.result;
  result.writesFile = true;
  result.fileBytes = ToGbk(BranchFileHeader(branch));
  const std::string today = TrackerToday(clock);

  LineStream lines(outcome, sink);
  // One row: the branch's figures among the buyers and among the sellers; a later
  // seat of the same side replaces an earlier one.
  auto makeLine = [&branch, &today](const RowCursor& row, std::size_t number, std::vector<double>& large) {
    double b1 = 0, s1 = 0, b2 = 0, s2 = 0;
    for (int seat = 0; seat < 10; ++seat) {
      const int column = kFirstSeatColumn + 3 * seat;
      if (row.Text(column) != branch) continue;
      (seat < 5 ? b1 : b2) = row.Number(column + 1);
      (seat < 5 ? s1 : s2) = row.Number(column + 2);
    }
    // The same figures on both sides are one trade, listed twice.
    double total = 0, net = 0;
    if (b1 == b2 && s1 == s2) {
      total = b1 + s1;
      net = b1 - s1;
    } else {
      total = b1 + b2 + s1 + s2;
      net = (b1 - s1) + (b2 - s2);
    }
    if (total >= kLargeLineAmount) large.push_back(total);
    return LineMaker().Branch(static_cast<int>(number), row.Text(kNameColumn), row.Text(kCodeColumn),
                              row.Text(kDateColumn), TruncateAmount(net), row.Number(kCloseColumn), today);
  };
  std::vector<double> large;
  if (!branch.empty()) {
    std::string error;
    const std::vector<DbValue> params = {branch};
    const bool byDay = sink != nullptr && ManyListings(db, SeatCountProbe("= ?1"), params);
    auto byDays = [](const std::string& dayTest) {
      return BranchSearchStatementOf(TrackerSearchColumns(), true, dayTest);
    };
    const bool read = byDay ? ReadInDayStretches(db, byDays, params, lines, large, makeLine, error)
                            : StepRows(db, BranchSearchStatement(), params, error, [&](const RowCursor& row) {
                                lines.Add(makeLine(row, lines.Count() + 1, large));
                              });
    if (!read) {
      FailQuery(outcome, std::move(error));
      return outcome;
    }
  }
  // Summed in list order, as the lines were made.
  double largeSum = 0;
  for (const double total : large) largeSum += total;
  result.countText = CountText(lines.Count());
  result.largeCountText = std::to_string(large.size());
  // No line of 200 or more has no average: the edit stays empty.
  result.averageText = large.empty() ? std::string() : FormatGbk("%0.1f", largeSum / static_cast<double>(large.size()));
  lines.Finish();
  return outcome;
}

// The stock searches and team 1 on a stock: edits 1001/1002 are emptied first, so also
// when the query fails.
Outcome StockOutcome(CADODataBase& db, const IClock& clock, const std::string& header, bool writeFile,
                     bool searchable, const std::string& sql, const std::vector<DbValue>& params) {
  Outcome outcome;
  TrackerSearchResult& result = outcome.result;
  result.largeCountText = "";
  result.averageText = "";
  result.writesFile = writeFile;
  if (writeFile) result.fileBytes = ToGbk(header);
  if (!searchable) {
    result.lines = std::vector<TrackerLine>{};
    result.countText = CountText(0);
    result.showFirstResult = true;
    return outcome;
  }
  FillBuySellOutcome(outcome, db, clock, sql, params);
  if (!writeFile) result.fileBytes.clear();
  return outcome;
}

}  // namespace

const std::string& TrackerSearchColumns() {
  static const std::string columns = [] {
    std::string list = "StockName, StockCode, SB_Date, JinShou";
    for (const char* seat : kSeats) {
      const std::string prefix = seat;
      list += ", " + prefix + "_YYB_Name, " + prefix + "_YYB_BuyAmount, " + prefix + "_YYB_SellAmount";
    }
    return list;
  }();
  return columns;
}

std::string BranchSearchStatementOf(const std::string& columns, bool byDay, const std::string& dayTest) {
  return "SELECT " + columns + " FROM StockInfo" + (byDay ? " INDEXED BY IX_StockInfo_SB_Date" : "") + " WHERE " +
         WithDayTest(TenSeatCondition("= ?1"), dayTest) + kNewestFirst;
}

std::string BranchScanStatementOf(const std::string& columns) {
  return "SELECT " + columns + " FROM StockInfo NOT INDEXED WHERE " + TenSeatCondition("= ?1") + kNewestFirst;
}

bool BranchListsMany(CADODataBase& db, const std::string& branch) {
  return ManyListings(db, SeatCountProbe("= ?1"), {branch});
}

std::string BranchSearchStatement(bool indexed) {
  return SelectFrom() + (indexed ? "" : " NOT INDEXED") + " WHERE " + TenSeatCondition("= ?1") + kNewestFirst;
}

std::string KeywordPattern(const std::string& keyword) {
  std::string pattern = "%";
  for (const char c : keyword) {
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

std::string KeywordSearchStatement(const std::string& columns, bool byNames, bool byDay, const std::string& dayTest) {
  const std::string from = std::string(" FROM StockInfo") + (byDay ? " INDEXED BY IX_StockInfo_SB_Date" : "");
  if (!byNames) {
    return "SELECT " + columns + from + " WHERE " + WithDayTest(TenSeatCondition("LIKE ?1 ESCAPE '\\'"), dayTest) +
           kNewestFirst;
  }
  return MatchedNamesTable() + "SELECT " + columns + from + " WHERE " +
         WithDayTest(TenSeatCondition("IN (SELECT name FROM matched)"), dayTest) + kNewestFirst;
}

std::string MatchedNamesStatement(const std::string& columns, std::size_t names, bool byDay,
                                  const std::string& dayTest) {
  return "SELECT " + columns + " FROM StockInfo" + (byDay ? " INDEXED BY IX_StockInfo_SB_Date" : "") + " WHERE " +
         WithDayTest(TenSeatCondition(SeatNamesIn(names)), dayTest) + kNewestFirst;
}

std::vector<DbValue> MatchedNamesValues(const std::vector<DbValue>& names) {
  std::vector<DbValue> values;
  values.reserve(kSeats.size() * names.size());
  for (std::size_t seat = 0; seat < kSeats.size(); ++seat) values.insert(values.end(), names.begin(), names.end());
  return values;
}

std::string BranchSearchByDayStatement() {
  return BranchSearchStatementOf(TrackerSearchColumns(), true);
}

TrackerSearchResult BuildBranchSearch(CADODataBase& db, const IClock& clock, const std::string& branch) {
  return BranchOutcome(db, clock, branch).result;
}

TrackerSearchResult SearchBranch(CADODataBase& db, const IClock& clock, const std::string& branch,
                                 TrackerLineSink* sink) {
  return Commit(BranchOutcome(db, clock, branch, sink));
}

// Every line is blue, today's too: the clock is not read.
TrackerSearchResult SearchTwoBranches(CADODataBase& db, const IClock& /*clock*/, const std::string& team1,
                                      const std::string& team2) {
  if (team1.empty()) return Commit(Refuse(kTeam1EmptyText, kTrackerCaption));
  if (team2.empty()) return Commit(Refuse(kTeam2EmptyText, kTrackerCaption));
  if (GbkByteLength(team1) < kMinTeamNameBytes || GbkByteLength(team2) < kMinTeamNameBytes) {
    return Commit(Refuse(kTeamNameShortText, kTrackerCaption));
  }

  Outcome outcome;
  TrackerSearchResult& result = outcome.result;
  // The list is emptied before the queries: a failure leaves it empty.
  result.lines = std::vector<TrackerLine>{};
  result.writesFile = true;
  result.fileBytes = ToGbk(TwoBranchFileHeader(team1, team2));

  std::vector<SearchRow> rowsA;
  std::vector<SearchRow> rowsB;
  std::string error;
  if (!QueryRows(db, BranchSearchStatement(), {team1}, rowsA, error) ||
      !QueryRows(db, BranchSearchStatement(), {team2}, rowsB, error)) {
    FailQuery(outcome, std::move(error));
    return Commit(std::move(outcome));
  }

  // Each listing of the first branch once for every listing of the second with the
  // same stock name and day.
  std::map<std::pair<std::string, std::string>, int> inB;
  for (const SearchRow& b : rowsB) ++inB[{b.stockName, b.date}];
  std::vector<TrackerLine> lines;
  int number = 0;
  for (const SearchRow& a : rowsA) {
    const auto found = inB.find({a.stockName, a.date});
    if (found == inB.end()) continue;
    for (int k = 0; k < found->second; ++k) {
      TrackerLine line = MakeBuySellLine(++number, a.stockName, a.stockCode, a.date, 0, 0, a.close, "");
      line.colour = kTrackerLineColour;  // every line blue, today's too
      lines.push_back(std::move(line));
    }
  }
  result.countText = CountText(lines.size());
  result.showFirstResult = true;
  result.fileBytes += TrackerFileBytes("", lines);
  result.lines = std::move(lines);
  ClearFiguresWhenEmpty(result);
  return Commit(std::move(outcome));
}

TrackerSearchResult SearchBranchKeyword(CADODataBase& db, const IClock& clock, const std::string& keyword,
                                        TrackerLineSink* sink) {
  const std::size_t bytes = GbkByteLength(keyword);
  if (bytes < kMinKeywordBytes) return Commit(Refuse(kKeywordShortText, kTrackerCaption));
  if (bytes > kMaxKeywordBytes) return SearchBranch(db, clock, keyword, sink);

  Outcome outcome;
  outcome.result.writesFile = true;
  outcome.result.fileBytes = ToGbk(KeywordFileHeader(keyword));
  // The names are matched once; every statement after takes them as values. So many
  // names that they would overrun a statement's values are matched by each statement.
  std::vector<DbValue> names;
  std::string error;
  if (!ReadMatchedNames(db, KeywordPattern(keyword), names, error)) {
    FailQuery(outcome, std::move(error));
    return Commit(std::move(outcome));
  }
  const std::size_t count = names.size();
  const bool listed = count <= kMaxListedNames;
  const std::vector<DbValue> params =
      listed ? MatchedNamesValues(names) : std::vector<DbValue>{KeywordPattern(keyword)};
  auto statement = [count, listed](bool byDay, const std::string& dayTest) {
    return listed ? MatchedNamesStatement(BuySellColumns(), count, byDay, dayTest)
                  : KeywordSearchStatement(BuySellColumns(), true, byDay, dayTest);
  };
  const std::string probe = listed ? SeatCountProbe(SeatNamesIn(count))
                                   : MatchedNamesTable() + SeatCountProbe("IN (SELECT name FROM matched)");
  const bool byDay = sink != nullptr && ManyListings(db, probe, params);
  FillBuySellOutcome(outcome, db, clock, statement(false, ""), params, sink,
                     byDay ? [statement](const std::string& dayTest) { return statement(true, dayTest); }
                           : std::function<std::string(const std::string&)>());
  ClearFiguresWhenEmpty(outcome.result);
  return Commit(std::move(outcome));
}

TrackerSearchResult SearchStockName(CADODataBase& db, const IClock& clock, const std::string& name,
                                    bool writeFile) {
  return Commit(StockOutcome(db, clock, StockFileHeader(name, ""), writeFile, !name.empty(),
                             SelectBuySellFrom() + " WHERE StockName = ?" + kNewestFirst, {name}));
}

TrackerSearchResult SearchStockCode(CADODataBase& db, const IClock& clock, const std::string& code,
                                    bool writeFile) {
  return Commit(StockOutcome(db, clock, StockFileHeader(code, ""), writeFile, !code.empty(),
                             SelectBuySellFrom() + " WHERE StockCode = ?" + kNewestFirst, {code}));
}

TrackerSearchResult SearchMultiStock(CADODataBase& db, const IClock& clock, const std::string& codesText) {
  if (GbkByteLength(codesText) < kMinCodesTextBytes) return Commit(Refuse(kCodesTextShortText, kTrackerCaption));

  // One value per piece, as typed: "600000,000002," binds "600000", "000002" and "".
  std::vector<DbValue> codes;
  std::string placeholders;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = codesText.find(',', start);
    codes.emplace_back(codesText.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    placeholders += placeholders.empty() ? "?" : ", ?";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }

  Outcome outcome;
  FillBuySellOutcome(outcome, db, clock, SelectBuySellFrom() + " WHERE StockCode IN (" + placeholders + ")" + kNewestFirst,
                     codes);
  outcome.result.fileBytes.clear();
  return Commit(std::move(outcome));
}

TrackerSearchResult SearchTeam1OnStock(CADODataBase& db, const IClock& clock, const std::string& branch,
                                       const std::string& stockCode) {
  const std::string sql =
      SelectBuySellFrom() + " WHERE StockCode = ?1 AND (" + TenSeatCondition("= ?2") + ")" + kNewestFirst;
  return Commit(StockOutcome(db, clock, StockFileHeader(stockCode, branch), true,
                             !branch.empty() && !stockCode.empty(), sql, {stockCode, branch}));
}
