/*
 * Runs one month's block-trade download on a worker thread and stores each parsed trade in DZJY.
 * StartBlockTradeDownload, on the UI thread, checks the month and the source, marks the job
 * running and hands the month URL to a worker. BlockTradeThread fetches and cuts the page, lets
 * BlockTradeParser walk its day groups through StoringListener, and writes the month's closing
 * line. Whatever way the worker ends, a posted call clears running_ on the UI thread and runs
 * every queued `ended`. The alive_ token lets the destructor make such late posts do nothing
 * before it stops and waits for the worker.
 */
#include "acquisition/block_trade_job.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "acquisition/format_line.h"
#include "acquisition/page_text.h"
#include "acquisition/stock_info_writer.h"
#include "acquisition/unset_source_guard.h"
#include "platform/debug_log.h"
#include "platform/page_registry.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/day_range.h"

namespace {

// Milliseconds slept after each parsed day group; each pause is also where OnGroupDone checks for
// a stop.
constexpr int kGroupPauseMs = 8;

// Accepts exactly six ASCII digits whose last two form a month from 01 to 12: "202401" passes,
// while "202413", "202400" and "2024-1" fail. The year digits are not checked beyond being digits.
bool IsMonthText(const std::string& text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int month = (text[4] - '0') * 10 + (text[5] - '0');
  return month >= 1 && month <= 12;
}

// The float field as its six-decimal text reads back: 12.3f is stored as 12.3.
double Widened(float value) { return std::round(static_cast<double>(value) * 1e6) / 1e6; }

// A process-wide counter, atomic so jobs made on any thread get distinct numbers; the first job's
// workers are then named "blocktrades#1.1", "blocktrades#1.2" and so on.
int NextJobId() {
  static std::atomic<int> next{1};
  return next++;
}

// The worker's side of the parser: stores each trade, sends each day's line, pauses
// between days and stops when asked.
class StoringListener final : public BlockTradeListener {
 public:
  // Holds the deps by reference: the listener lives only inside BlockTradeThread, and the job with
  // its deps_ outlives it.
  StoringListener(BlockTradeJobDeps& deps, std::stop_token stop) : deps_(deps), stop_(std::move(stop)) {}
  bool OnTrade(const CBlockTradeRow& trade) override {
    int result = kBlockTradeStored;
    // Only kBlockTradeInsertFailed is tried again, and only while TryAgainAfterLock agrees for
    // this try count; a closed database or a trade already stored ends the loop at once.
    for (int tries = 1;; ++tries) {
      result = BlockTradeJob::InsertBlockTrade(deps_.db, trade);
      if (result != kBlockTradeInsertFailed || !TryAgainAfterLock(deps_.db, tries)) break;
    }
    // An already stored trade is neither logged nor counted as failed, yet OnTrade still returns
    // false for it, since only kBlockTradeStored gives true.
    if (result == kBlockTradeInsertFailed || result == kBlockTradeDbClosed) {
      AppendDebugLog("block trades: %s not stored: %s", BlockTradeId(trade).c_str(),
                     deps_.db.GetLastErrorDescription().c_str());
      // failed_++ == 0 holds only for the first failure, so firstFailure_ keeps the user-facing
      // text of the earliest error while later ones are only logged.
      if (failed_++ == 0) firstFailure_ = DatabaseErrorForUser(deps_.db.GetLastErrorText());
    }
    return result == kBlockTradeStored;
  }
  // The trades that could not be stored, and why the first of them could not.
  int Failed() const { return failed_; }
  const std::string& FirstFailure() const { return firstFailure_; }
  void OnDayParsed(const BlockTradeDaySummary& summary) override {
    deps_.sink.addLine(BlockTradeDayLine(summary), kLinePlain);
  }
  void OnDayUnreadable() override { deps_.sink.addLine(kBlockTradeBadDateLine, kLineRed); }
  // Called between day groups: pauses, then returns false to tell the parser to stop once a stop
  // was requested or the program is closing.
  bool OnGroupDone() override {
    deps_.sleeper.Sleep(kGroupPauseMs);
    return !Stopped();
  }
  // Either the worker's own stop token (requested by the destructor) or the process-wide closing
  // flag counts as a stop.
  bool Stopped() const { return stop_.stop_requested() || g_bClosing.load(); }

 private:
  BlockTradeJobDeps& deps_;
  std::stop_token stop_;
  int failed_ = 0;
  std::string firstFailure_;
};

}  // namespace

// The prefix is fixed per job and the sequence number grows per start, so each started worker gets
// a name no other worker of any job has. aliveToken_ is taken from alive_ here, once.
BlockTradeJob::BlockTradeJob(BlockTradeJobDeps deps)
    : deps_(std::move(deps)),
      namePrefix_("blocktrades#" + std::to_string(NextJobId()) + "."),
      alive_(std::make_shared<int>(0)),
      aliveToken_(alive_) {}

BlockTradeJob::~BlockTradeJob() {
  alive_.reset();  // the worker's last post finds nothing to call
  // Only a job that has started a worker has a jobName_ to stop; the wait is bounded at ten
  // seconds.
  if (!jobName_.empty()) {
    deps_.workers.RequestStop(jobName_);
    WaitForJob(10000);
  }
}

// With no worker ever started there is nothing to wait for, so the result is true at once.
bool BlockTradeJob::WaitForJob(int boundMs) {
  return jobName_.empty() || deps_.workers.WaitFor(jobName_, std::chrono::milliseconds(boundMs));
}

// For "202401" this is the path "/dzjy/202401.html" on the data-centre host.
std::string BlockTradeJob::MonthUrl(const std::string& yyyymm) const {
  return deps_.hosts.Url(SourceHosts::kDataCenter, "/dzjy/" + yyyymm + ".html");
}

// Runs `fn` on the UI thread only if the job still exists when the UI thread reaches it: the
// lambda holds a weak copy of aliveToken_ and locks it there, so after the destructor resets
// alive_ a queued call does nothing. A call the dispatcher refuses is only logged, and `fn` then
// never runs.
void BlockTradeJob::Post(std::function<void()> fn) {
  std::weak_ptr<int> alive = aliveToken_;
  const bool queued = deps_.ui.RunOnUi(
      [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
      },
      false);
  if (!queued) AppendDebugLog("block trades: the UI thread no longer takes calls");
}

bool BlockTradeJob::StartMonth(const std::string& yyyymm, std::function<void()> ended) {
  return StartBlockTradeDownload(yyyymm, std::move(ended));
}

bool BlockTradeJob::StartBlockTradeDownload(const std::string& yyyymm, std::function<void()> ended) {
  // Checked before the month text: a caller that waits is queued behind the running month even
  // when its own month is not valid, and only the running month's end calls it.
  if (running_) {
    if (!ended) {
      deps_.sink.addLine(kBlockTradeBusyLine, kLineRed);
      return false;
    }
    waiting_.push_back(std::move(ended));  // told when the running month ends
    return true;
  }
  if (!IsMonthText(yyyymm)) {
    AppendDebugLog("block trades: \"%s\" is no month", yyyymm.c_str());
    return false;
  }
  if (deps_.hosts.IsUnset(SourceHosts::kDataCenter)) {
    TellSourceUnset(deps_.sink);  // no month is begun that cannot be asked
    return false;
  }
  deps_.sink.addLine(FormatC("大宗交易数据： %s 开始下载: .", yyyymm.c_str()), kLineBlue);
  const std::string url = MonthUrl(yyyymm);
  // sequence_ grows on every attempt that gets this far, started or not, so a failed start never
  // reuses a name.
  const std::string name = namePrefix_ + std::to_string(++sequence_);
  // Marked running before the worker starts: its end may be posted at once.
  running_ = true;
  // `ended` is queued before the worker exists, so even an immediate end finds it.
  if (ended) waiting_.push_back(std::move(ended));
  const auto started =
      deps_.workers.Start(name, [this, url](std::stop_token stop) { BlockTradeThread(url, std::move(stop)); });
  // A failed start puts the state back: not running, and the just-queued `ended` dropped uncalled,
  // as a false result promises. jobName_ keeps the previous worker.
  if (started != WorkerRegistry::StartResult::Started) {
    AppendDebugLog("block trades: cannot start the month job (%d)", static_cast<int>(started));
    running_ = false;
    waiting_.clear();
    deps_.sink.addLine(kBlockTradeNotStartedLine, kLineRed);
    return false;
  }
  // Set only after a successful start, so the destructor stops and waits for the worker that
  // really runs.
  jobName_ = name;
  return true;
}

int BlockTradeJob::FetchBlockTradePage(const std::string& url, std::string& kept) {
  // Emptied first, so every result but kBlockTradePageKept leaves `kept` empty.
  kept.clear();
  const HttpResult page = deps_.fetcher.Get(url);
  // A page that never opened is told apart: held back because the source address is unset
  // (kBlockTradePageNotSent), or a network failure (kBlockTradePageNotOpened).
  if (!page.opened) return IsHeldBack(page) ? kBlockTradePageNotSent : kBlockTradePageNotOpened;
  if (page.status != 200) {
    AppendDebugLog("block trades: %s answered %ld", url.c_str(), page.status);
    return kBlockTradePageNotOpened;
  }
  // The body is decoded by its content type, falling back to kDefaultPageCharset, joined into one
  // line and cut down to the block-trade table.
  BlockTradeTable table = CutBlockTradeTable(joinLines(decodePage(page.body, page.contentType, kDefaultPageCharset)));
  if (!table.hasTable) return kBlockTradePageNoTable;
  kept = std::move(table.body);
  return kBlockTradePageKept;
}

// Runs on the worker. Lines go straight to the sink from this thread; only the job's end is posted
// to the UI thread.
void BlockTradeJob::BlockTradeThread(const std::string& url, std::stop_token stop) {
  // Every way out tells the UI thread, after the month's last line.
  struct Release {
    BlockTradeJob* job;
    // Runs on every return below, after the last line has been sent. The posted call clears
    // running_ first and moves waiting_ out before calling anything, so an `ended` that starts the
    // next month is not turned away as busy, and the `ended` it queues neither runs in this loop
    // nor is lost.
    ~Release() {
      job->Post([j = job] {
        j->running_ = false;
        std::vector<std::function<void()>> waiting = std::move(j->waiting_);
        j->waiting_.clear();
        for (auto& ended : waiting) ended();
      });
    }
  } release{this};

  std::string kept;  // the month page's table body, this worker's own
  const int fetched = FetchBlockTradePage(url, kept);
  if (fetched == kBlockTradePageNotSent) return;  // the unset address was told once
  if (fetched == kBlockTradePageNotOpened) {
    deps_.sink.addLine(kNetworkLine, kLineRed);
    return;
  }
  // With no table `kept` is empty; the parser still runs on the empty text and, with nothing
  // failed, the month ends with the done line after this one.
  if (fetched == kBlockTradePageNoTable) deps_.sink.addLine(kBlockTradeNoTableLine, kLinePlain);
  StoringListener listener(deps_, stop);
  BlockTradeParser parser(listener);
  parser.ParseBlockTradeMonth(kept);
  // A stopped month ends with no closing line at all.
  if (listener.Stopped()) return;
  if (listener.Failed() > 0) {
    // Not "done": the month stays short until it is fetched again.
    deps_.sink.addLine(BlockTradeWriteFailedLine(listener.Failed(), listener.FirstFailure()), kLineRed);
    return;
  }
  deps_.sink.addLine(kBlockTradeDoneLine, kLineBlue);
}

std::string BlockTradeWriteFailedLine(int failed, const std::string& reason) {
  return FormatC("大宗交易数据：%d条写入数据库失败（%s），请用“补全大宗交易”重新下载!", failed, reason.c_str());
}

// Called on the worker through StoringListener. A day that DayNumberOf cannot read fails before
// any SQL. After a failed INSERT the id is looked up: an existing row means the trade was stored
// before; otherwise, or if the lookup fails, the result is kBlockTradeInsertFailed.
int BlockTradeJob::InsertBlockTrade(CADODataBase& db, const CBlockTradeRow& trade) {
  if (!db.IsOpen()) return kBlockTradeDbClosed;
  const auto number = DayNumberOf(trade.Day);
  if (!number) return kBlockTradeInsertFailed;
  const LocalTime day = CivilFromDays(*number);
  const std::string id = BlockTradeId(trade);
  // SPJ, CJJ and CJJE are bound through Widened; CJSL and nCount, as RowNumber, go in unchanged.
  if (db.Execute("INSERT INTO DZJY (DZJY_ID, StockName, StockCode, DZJY_Date, RowNumber, SPJ, CJJ, CJSL, CJJE, "
                 "BuyName, SellName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {id, trade.StockName, trade.StockCode, DayText(day.year, day.month, day.day), trade.nCount,
                  Widened(trade.SPJ), Widened(trade.CJJ), trade.CJSL, Widened(trade.CJJE), trade.BuyName,
                  trade.SellName})) {
    return kBlockTradeStored;
  }
  CADORecordset rs(&db);
  if (rs.Open("SELECT 1 AS taken FROM DZJY WHERE DZJY_ID=?", {id}) && !rs.IsEof()) return kBlockTradeAlreadyStored;
  return kBlockTradeInsertFailed;
}
