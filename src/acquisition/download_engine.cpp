/*
 * Downloads daily stock records on a schedule driven from the UI thread and hands the slow work to
 * named worker jobs. A run walks back one day at a time from today. It skips non-trading days and
 * days already complete, and hands each remaining day either to the exchange day job (data source
 * 2) or to RunDayJob, which reads the day's list and then each stock's seat page. Workers report
 * back only through Post. The flags dayJobRunning_, m_bBusy, m_bScanning and clearing_ are set on
 * the UI thread before their job starts and cleared by that job's posted release, and these flags
 * are what keep jobs from overlapping. EndRun lists the stored days and then asks the block trades
 * of every month touched, one month after another.
 */
#include "acquisition/download_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include "acquisition/day_end.h"
#include "acquisition/day_list_parser.h"
#include "acquisition/format_line.h"
#include "acquisition/day_totals.h"
#include "acquisition/page_text.h"
#include "acquisition/seat_page_parser.h"
#include "acquisition/stock_info_writer.h"
#include "acquisition/trading_calendar.h"
#include "acquisition/unset_source_guard.h"
#include "platform/debug_log.h"
#include "platform/page_registry.h"
#include "platform/pages/daily_list_page_iface.h"
#include "platform/pages/settings_page_iface.h"
#include "platform/pages/stock_active_page_iface.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/charset.h"
#include "storage/day_range.h"

namespace {

constexpr const char* kDbClosedLine = "数据库没有打开，数据无法保存!!!";
constexpr const char* kBusyLine = "正在下载数据，请稍后再下载指定日期数据!!!";


// A worker polls this between steps, so a stop request or program close takes effect only at the
// next check, not in the middle of a fetch.
bool Stopping(const std::stop_token& stop) { return stop.stop_requested() || g_bClosing.load(); }

// Runs one database write and reports its duration to the measuring hook, if any.
template <class Write>
auto TimedWrite(const std::function<void(double)>& onDbWrite, Write&& write) {
  // With no hook the write runs untimed. With one, the hook receives the write's duration in
  // seconds, and the write's own result is passed back unchanged either way.
  if (!onDbWrite) return write();
  const auto start = std::chrono::steady_clock::now();
  auto result = write();
  onDbWrite(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return result;
}

// Numbers are process-wide and increasing from 1, so the job names of two engines differ in the
// shared worker registry.
int NextEngineId() {
  static std::atomic<int> next{1};
  return next++;
}

}  // namespace

// For the first engine the prefix is "download#1.". aliveToken_ is a weak copy of alive_, taken
// once here.
DownloadEngine::DownloadEngine(DownloadRoadDeps deps)
    : deps_(std::move(deps)),
      jobPrefix_("download#" + std::to_string(NextEngineId()) + "."),
      alive_(std::make_shared<int>(0)),
      aliveToken_(alive_) {}

// Resetting alive_ first turns every queued Post into a no-op. Only then is each known job asked
// to stop and waited for.
DownloadEngine::~DownloadEngine() {
  alive_.reset();  // posts still queued do nothing now
  for (const std::string& job : jobNames_) deps_.workers.RequestStop(job);
  WaitForJobs(10000);
}

// Jobs are waited for one after another, each with the full bound, so the total wait can reach
// boundMs times the job count. Jobs still running stay listed, and the result is true only when
// none are left.
bool DownloadEngine::WaitForJobs(int boundMs) {
  std::vector<std::string> left;
  for (const std::string& job : jobNames_) {
    if (!deps_.workers.WaitFor(job, std::chrono::milliseconds(boundMs))) left.push_back(job);
  }
  jobNames_ = std::move(left);
  return jobNames_.empty();
}

// The closure holds a weak pointer, not the engine. If the destructor has reset alive_ by the time
// the UI thread runs it, lock() fails and fn is skipped. A refused queue is only logged.
void DownloadEngine::Post(std::function<void()> fn) {
  std::weak_ptr<int> alive = aliveToken_;
  const bool queued = deps_.ui.RunOnUi(
      [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
      },
      false);
  if (!queued) AppendDebugLog("download: the UI thread no longer takes calls");
}

bool DownloadEngine::StartJob(const std::string& what, std::function<void(std::stop_token)> fn) {
  // Every job has a name of its own: a job that has posted its release may still be
  // on its last lines when the next one starts.
  const std::string name = jobPrefix_ + what + "." + std::to_string(++jobSequence_);
  // On success, names of jobs that have stopped running are pruned before the new one is added, so
  // the list stays short over a long session. On failure the caller must undo the flag it set.
  const auto result = deps_.workers.Start(name, std::move(fn));
  if (result == WorkerRegistry::StartResult::Started) {
    std::erase_if(jobNames_, [this](const std::string& job) { return !deps_.workers.IsRunning(job); });
    jobNames_.push_back(name);
    return true;
  }
  AppendDebugLog("download: cannot start the %s job (%d)", what.c_str(), static_cast<int>(result));
  return false;
}

void DownloadEngine::StartTimer(int periodMs) {
  // timerRunning_ mirrors the sink's timer. OnStartDownload and ScanAfterDay read it to tell
  // whether a run is in progress.
  timerRunning_ = true;
  deps_.sink.startTimer(periodMs);
}

void DownloadEngine::StopTimer() {
  timerRunning_ = false;
  deps_.sink.stopTimer();
}

// ---- The schedule (UI thread) ----------------------------------------------------

bool DownloadEngine::RefuseUnsetSource() {
  if (!deps_.hosts.IsRunSourceUnset(deps_.dataSource())) return false;
  TellSourceUnset(deps_.sink);
  return true;
}

void DownloadEngine::StartStartupRun() {
  if (RefuseUnsetSource()) {
    StartDayScan();  // the stored days are listed all the same
    return;
  }
  // The start-up run wants 50 days back from today (offset 0). m_bNextDay lets the first Step past
  // scheduleTick take a day at once.
  m_bNextDay = 1;
  m_nDaysWanted = 50;
  m_nDayCounter = 0;
  m_nDayOffset = 0;
  m_dwStartTick = deps_.clock.SteadyMs();
  BeginRun();
  StartTimer(deps_.startupPeriodMs);
}

void DownloadEngine::OnStartDownload(const DownloadRequest& request) {
  // One download at a time: a run or a day job going refuses every further start.
  if (request.kind != DownloadRequest::Kind::ChosenDate && (timerRunning_ || dayJobRunning_)) {
    deps_.sink.addLine(kBusyLine, kLineRed);
    return;
  }
  if (RefuseUnsetSource()) return;
  m_nDayCounter = 0;
  m_nDayOffset = 0;
  // A chosen date is one day job, not a run, so it leaves the run's start tick and day count
  // alone.
  if (request.kind != DownloadRequest::Kind::ChosenDate) BeginRun();
  // The button stays disabled until EndRun, a refused start or a failed day gives it back.
  deps_.sink.setStartEnabled(false);
  const LocalTime now = deps_.clock.Now();
  switch (request.kind) {
    case DownloadRequest::Kind::Today:
      // TooEarly re-enables the button and starts nothing. StartAndReenable starts the one-day run
      // but gives the button back at once. Start keeps it disabled until the run ends.
      switch (TodayStartAt(now.hour, now.minute)) {
        case TodayStart::TooEarly:
          deps_.sink.addLine("当日数据请在17:20分以后下载!!!!!", kLinePlain);
          deps_.sink.setStartEnabled(true);
          return;
        case TodayStart::StartAndReenable:
          deps_.sink.setStartEnabled(true);
          [[fallthrough]];
        case TodayStart::Start:
          m_bNextDay = 1;
          // With one day wanted, Step takes today as counter 1. The next trading day found makes
          // the counter 2, which is above 1 and ends the run.
          m_nDaysWanted = 1;
          StartTimer(deps_.runPeriodMs);
          return;
      }
      return;
    case DownloadRequest::Kind::Range:
      m_bNextDay = 1;
      // Example: 3 days with nothing stored. Each trading day taken raises the counter to 1, 2 and
      // 3, while non-trading days in between are skipped without counting. The fourth trading day
      // found raises it to 4 and ends the run.
      m_nDaysWanted = request.days;
      StartTimer(deps_.runPeriodMs);
      return;
    case DownloadRequest::Kind::ChosenDate: {
      // The round trip through a day number fills in dayOfWeek, which the requested date may not
      // carry. Values 0 and 6 are refused.
      const LocalTime day = CivilFromDays(DaysFromCivil(request.date.year, request.date.month, request.date.day));
      if (day.dayOfWeek == 0 || day.dayOfWeek == 6) {
        deps_.sink.addLine("今天是休息时间，不营业!!!", kLinePlain);
      } else if (timerRunning_ || dayJobRunning_ || m_bBusy) {
        // One day job at a time: a chosen date never overlaps a running download.
        deps_.sink.addLine(kBusyLine, kLineRed);
      } else {
        // The scan shows the stored days as they are now. Since no timer is running, ScanAfterDay
        // lists them again once the day job ends.
        DownloadDay(DayTextOf(day));
        StartDayScan();
      }
      // The button comes back at once for a chosen date. The busy check above is what keeps two
      // day jobs apart.
      deps_.sink.setStartEnabled(true);
      return;
    }
  }
}

void DownloadEngine::OnTimer(UINT id) {
  // Ticks are counted from the engine's creation and are not reset here. Fill-in and the scan fire
  // only on the tick equal to fillInTick, and steps begin at scheduleTick. For example, with
  // scheduleTick 5, ticks 1 to 4 take no day.
  ++m_nTimerTicks;
  if (m_nTimerTicks == deps_.fillInTick) {
    if (deps_.dataSource() == 1) OnFillMissing();
    StartDayScan();
  }
  if (m_nTimerTicks < deps_.scheduleTick) return;
  if (id == 1) Step();
}

int DownloadEngine::CheckNonTradingDay(const LocalTime& day) {
  // Returns 0 for a trading day, 1 for a holiday, and 2 for any other non-trading kind. A
  // non-trading day moves the offset past itself and sets m_bNextDay, so the next tick tries the
  // day before without counting this one.
  const DayKind kind = ClassifyDay(day);
  if (kind == DayKind::Trading) return 0;
  ++m_nDayOffset;
  m_bNextDay = 1;
  return kind == DayKind::Holiday ? 1 : 2;
}

void DownloadEngine::Step() {
  // The run takes its next day, or ends, only once the last day job has ended.
  if (m_bBusy || !m_bNextDay || dayJobRunning_) return;
  // Clearing the flag first keeps a second tick from taking a second day. Each path below sets it
  // again (non-trading day, stored day, DownloadDay or its release) or ends the run.
  m_bNextDay = 0;
  if (!deps_.db.IsOpen()) {
    // Nothing could be stored: the run ends before anything is fetched.
    if (!dbClosedReported_) deps_.sink.addLine(kDbClosedLine, kLineRed);
    dbClosedReported_ = true;
    EndRun();
    return;
  }
  // Offset 0 is today, and offset n is n days before now.
  const LocalTime candidate = DayBefore(deps_.clock.Now(), m_nDayOffset);
  switch (CheckNonTradingDay(candidate)) {
    case 1:
      deps_.sink.addLine(FormatC("%04d-%02d-%02d, 节假日无数据!!!!!", candidate.year, candidate.month, candidate.day),
                         kLineRed);
      return;
    case 2:
      return;
    default:
      break;
  }
  m_strDownloadDate = DayTextOf(candidate);
  // The counter includes days already stored. The end check therefore fires on the trading day
  // after the last wanted one, and that day is not fetched.
  ++m_nDayOffset;
  ++m_nDayCounter;
  if (m_nDayCounter > m_nDaysWanted) {
    EndRun();
  } else if (IsDayStored(m_strDownloadDate)) {
    // A complete day counts toward the days wanted but is not fetched again.
    m_bNextDay = 1;
  } else {
    // Only days handed to DownloadDay count here, which lets EndRun tell that every wanted day was
    // already stored.
    ++runDaysTaken_;
    DownloadDay(m_strDownloadDate);
  }
}

void DownloadEngine::BeginRun() {
  runStartTick_ = deps_.clock.SteadyMs();
  runDaysTaken_ = 0;
}

void DownloadEngine::EndRun() {
  deps_.sink.setStartEnabled(true);
  m_dwEndTick = deps_.clock.SteadyMs();
  // The whole run's time, not its last day's.
  deps_.sink.setElapsed(FormatRunElapsed(m_dwEndTick - runStartTick_));
  // The "N days complete" line appears only when no day was handed on, some days were wanted, and
  // the database is open (a closed database was already reported by Step).
  if (runDaysTaken_ == 0 && m_nDaysWanted > 0 && deps_.db.IsOpen()) {
    deps_.sink.addLine(FormatC("%d日数据完整，无需下载", m_nDaysWanted), kLineBlue);
  }
  StartDayScan();
  const LocalTime now = deps_.clock.Now();
  // The block trades of every month a day was stored in, oldest first, then the
  // current month as before (when today holds none yet).
  std::set<std::string> months = std::move(monthsStored_);
  monthsStored_.clear();
  // The key for the current month is year and month as six digits, the same form NoteDayStored
  // builds.
  const std::string current = FormatC("%04d%02d", now.year, now.month);
  // If today already holds block trades, the current month is dropped even when one of its days
  // was stored. Otherwise it is added. The set keeps months in ascending order, so the oldest is
  // asked first.
  if (HasBlockTrades(DayTextOf(now))) {
    months.erase(current);
  } else {
    months.insert(current);
  }
  // m_nDaysFetched counts days fetched over the engine's whole life, not just this run.
  if (m_nDaysFetched > 0 && deps_.blockTrades != nullptr && !months.empty()) {
    StartBlockTradeMonths(std::vector<std::string>(months.begin(), months.end()), 0);
  }
  StopTimer();
}

void DownloadEngine::StartBlockTradeMonths(std::vector<std::string> months, std::size_t next) {
  std::weak_ptr<int> alive = alive_;
  // last is true when next is the final index. With three months, indexes 0 and 1 chain on, and
  // index 2 finishes.
  const bool last = next + 1 >= months.size();
  // The month is copied before months is moved into the callback, which would otherwise leave the
  // vector empty.
  const std::string month = months[next];
  const auto ended = [this, alive, months = std::move(months), next, last] {
    if (!alive.lock()) return;
    if (!last) {
      // Closing the program stops the chain before the next month is asked.
      if (!g_bClosing) StartBlockTradeMonths(months, next + 1);
      return;
    }
    if (!deps_.pages.Send<ISettingsPage>(PageSlot::Setting, [](ISettingsPage& p) { p.OnDownloadRunFinished(); })) {
      AppendDebugLog("download: the settings page is not there to regenerate the custom data");
    }
    deps_.sink.addLine("生成自定义数据..........", kLineBlue);
  };
  // A month that cannot be fetched leaves the run's days: the next month is asked at
  // once, and after the last the custom data are generated all the same.
  if (!deps_.blockTrades->StartMonth(month, ended) && !g_bClosing) ended();
}

void DownloadEngine::NoteDayStored(const std::string& day) {
  // Characters 0-3 and 5-6 of "yyyy-mm-dd" give "yyyymm". Text shorter than 7 characters is
  // ignored.
  if (day.size() >= 7) monthsStored_.insert(day.substr(0, 4) + day.substr(5, 2));
}

bool DownloadEngine::IsToday(const std::string& day) const { return day == DayTextOf(deps_.clock.Now()); }

void DownloadEngine::DownloadDay(const std::string& day) {
  m_dwStartTick = deps_.clock.SteadyMs();
  const LocalTime now = deps_.clock.Now();
  // Today is refused up to and including 17:20. At 17:21 it is fetched. Setting m_bNextDay lets a
  // run go on to the day before, and dayJobRunning_ was never set, so no release is expected.
  if (IsToday(day) && (now.hour < 17 || (now.hour == 17 && now.minute <= 20))) {
    deps_.sink.addLine("当日数据请在17:20分以后下载!!!!!", kLineRed);
    deps_.sink.setStartEnabled(true);
    m_bNextDay = 1;
    return;
  }
  deps_.sink.addLine(FormatC("Velkor数据：第%d日（“%s”）开始下载: .", m_nDayCounter, day.c_str()), kLineBlue);
  m_strDownloadDate = day;
  // Set before dispatch. It is cleared by the done callback, by a failed start, or by RunDayJob's
  // release.
  dayJobRunning_ = true;
  if (deps_.dataSource() == 2) {
    std::weak_ptr<int> alive = alive_;
    // This callback checks the engine's own liveness. Unlike RunDayJob's release, it does not give
    // the start button back.
    const auto done = [this, alive, day](bool fetched) {
      if (!alive.lock()) return;
      if (fetched) {
        ++m_nDaysFetched;
        NoteDayStored(day);
      }
      dayJobRunning_ = false;
      m_bNextDay = 1;
      ScanAfterDay();
    };
    // With no exchange job, or a start that fails, no done will come, so the flags are undone here
    // and Step can move on.
    if (deps_.exchangeDays == nullptr || !deps_.exchangeDays->StartDay(day, done)) {
      AppendDebugLog("download: the exchanges' road cannot take %s", day.c_str());
      dayJobRunning_ = false;
      m_bNextDay = 1;
    }
    return;
  }
  // The tick is copied so the job measures from this dispatch, even if m_dwStartTick is written
  // again later.
  const std::int64_t startTick = m_dwStartTick;
  if (!StartJob("day", [this, day, startTick](std::stop_token stop) { RunDayJob(day, startTick, stop); })) {
    dayJobRunning_ = false;
    m_bNextDay = 1;
  }
}

// ---- Reads -----------------------------------------------------------------------

bool DownloadEngine::IsDayStored(const std::string& day) const { return IsDayComplete(deps_.db, day); }

bool DownloadEngine::HasBlockTrades(const std::string& day) const {
  // DayRange gives bounds that are used as a half-open range. A failed query or an empty result
  // counts as no block trades.
  const auto [from, to] = DayRange(day);
  CADORecordset rs(&deps_.db);
  if (!rs.Open("SELECT COUNT(*) AS n FROM DZJY WHERE DZJY_Date >= ? AND DZJY_Date < ?", {from, to}) ||
      rs.IsEof()) {
    return false;
  }
  int n = 0;
  rs.GetFieldValue("n", n);
  // Four or more rows count as having block trades.
  return n >= 4;
}

std::vector<std::string> DownloadEngine::LoadStoredNames(const std::string& day) const {
  // The leading :: reaches the free function of the same name rather than this member.
  return ::LoadStoredNames(deps_.db, day);
}

// ---- One day (worker) ------------------------------------------------------------

std::string DownloadEngine::DayListUrl(const std::string& day) const {
  // One request for page 1 of up to 200 rows, with the start and end dates both set to the day.
  return deps_.hosts.Url(SourceHosts::kDataCenter,
                         "/DataCenter_V3/stock2016/TradeDetail/pagesize=200,page=1,sortRule=-1,sortType=,startDate=" +
                             day + ",endDate=" + day + ",gpfw=0,js=var%20data_tab_1.html");
}

std::string DownloadEngine::SeatPageUrl(const std::string& day, const std::string& code) const {
  return deps_.hosts.Url(SourceHosts::kDataCenter, SourceHosts::kSeatPagePath + day + "," + code + ".html");
}

// Returns -1 when nothing answered, and that attempt is not counted. Returns -21 for a non-200
// answer, which is counted and gets a red line. Otherwise it returns ParseSeatPage's result, where
// callers treat values above 1 as success.
int DownloadEngine::FetchSeatPage(const std::string& url, StockRecord& record, int& pageOpenCount) {
  const HttpResult page = deps_.fetcher.Get(url);
  if (!page.opened) return -1;
  ++pageOpenCount;
  if (page.status != 200) {
    deps_.sink.addLine("打开网页时错误! -21", kLineRed);
    return -21;
  }
  const std::string text = joinLines(decodePage(page.body, page.contentType, kDefaultPageCharset));
  // The one-unit pause spaces consecutive requests.
  deps_.sleeper.Sleep(1);
  return ParseSeatPage(text, record);
}


void DownloadEngine::RunDayJob(const std::string& day, std::int64_t startTick, std::stop_token stop) {
  bool fetched = false;
  // Every way out of the job releases the schedule.
  struct Release {
    DownloadEngine* engine;
    const std::string& day;
    bool& fetched;
    ~Release() {
      const bool wasFetched = fetched;
      engine->Post([e = engine, wasFetched, day = day] {
        if (wasFetched) {
          ++e->m_nDaysFetched;
          e->NoteDayStored(day);
        }
        e->dayJobRunning_ = false;
        e->m_bNextDay = 1;
        // Only a failed day gives the button back here. A fetched day leaves that to EndRun or to
        // the caller.
        if (!wasFetched) e->deps_.sink.setStartEnabled(true);
        e->ScanAfterDay();
      });
    }
  } release{this, day, fetched};

  // The day's list.
  const HttpResult list = deps_.fetcher.Get(DayListUrl(day));
  // IsHeldBack decides whether the red network line is shown.
  if (!list.opened || list.body.empty()) {
    if (!IsHeldBack(list)) deps_.sink.addLine(kNetworkLine, kLineRed);
    return;
  }
  const DayListPage page = ParseDayList(joinLines(decodePage(list.body, list.contentType, kDefaultPageCharset)), day);
  if (!page.hasRecordArray) {
    deps_.sink.addLine(kNoDayListText, kLineRed);
    deps_.sink.addLine(kNetworkLine, kLineRed);
    return;
  }

  // The rows an earlier, unfinished job stored: complete ones are kept as they are,
  // incomplete ones are completed in place.
  const std::map<std::string, int> stored = LoadStoredRowStates(deps_.db, day);
  const auto storedState = [&](const DayListEntry& entry) {
    const auto it = stored.find(entry.record.StockCode);
    // State 0 means not stored, 1 means stored complete, and any other value is an incomplete row
    // updated in place.
    return it == stored.end() ? 0 : it->second;
  };
  // Example: 10 entries with 1 repeated and 3 stored complete gives listed 9 and kept 3.
  // Incomplete list entries still count as listed.
  int listed = 0, kept = 0;
  for (const DayListEntry& entry : page.entries) {
    if (entry.repeated) continue;
    ++listed;
    if (entry.complete && storedState(entry) == 1) ++kept;
  }
  // A failed mark is only logged, and the job goes on.
  if (!MarkDayStarted(deps_.db, day, listed)) AppendDebugLog("download: %s cannot be marked as begun", day.c_str());
  if (kept > 0) deps_.sink.addLine(KeptRowsLine(day, kept, listed), kLineBlue);

  // Each stock's seats.
  StockInsertCounters counters;
  CStockInfoWriter writer(deps_.db, deps_.sleeper, counters);
  std::vector<std::string> downloadedNames;
  int downloadCounter = 0;
  int updatedComplete = 0;
  for (const DayListEntry& entry : page.entries) {
    if (Stopping(stop)) break;
    if (!entry.complete) {
      deps_.sink.addLine(SkippedRecordLine(entry), kDayListRed);
      ++downloadCounter;  // requested, never stored: the day reads "下载错误"
      continue;
    }
    if (entry.repeated) {
      deps_.sleeper.Sleep(1);
      continue;
    }
    const int state = storedState(entry);
    if (state == 1) continue;
    StockRecord record = entry.record;
    downloadedNames.push_back(record.StockName);
    ++downloadCounter;
    deps_.sink.setProgress(FormatC("%03d. %s %s \n", entry.index, PadGbkRight(record.StockName, 10).c_str(),
                                  PadGbkRight(record.StockCode, 10).c_str()));
    const std::string url = SeatPageUrl(day, record.StockCode);
    int pageOpenCount = 0;
    // Up to three attempts. Each one starts from a fresh copy of the list record, so a failed
    // parse leaves record untouched.
    for (int attempt = 0; attempt < 3 && !Stopping(stop); ++attempt) {
      StockRecord tried = entry.record;
      const int result = FetchSeatPage(url, tried, pageOpenCount);
      if (result > 1) {
        record = std::move(tried);
        record.IsDownloadOK = 1;
        break;
      }
      record.IsDownloadOK = 2;
      // A page that fails to open is not counted, so with three attempts this fires only when all
      // three got an answer and none parsed.
      if (pageOpenCount > 2) {
        deps_.sink.addLine(record.StockName +
                               FormatC(" ,nResult=%d, 第 %d 次访问,您访问的页面无法加载!\n", result, pageOpenCount),
                           kLineBlue);
        break;
      }
      // The 100-unit pause separates retries of the same page.
      deps_.sleeper.Sleep(100);
    }
    // A stop before any attempt leaves the list's own value, so it is forced to 2 here.
    if (record.IsDownloadOK != 1) record.IsDownloadOK = 2;
    int written = kStockWriteOk;
    if (state == 0) {
      // A new row is inserted even when its seats failed, as IsDownloadOK 2. RunFillMissing later
      // selects exactly those rows.
      written = TimedWrite(deps_.onDbWrite, [&] { return writer.InsertStockInfo(record); });
    } else if (record.IsDownloadOK == 1) {  // a stored incomplete row; left as it is unless completed
      written = TimedWrite(deps_.onDbWrite, [&] { return writer.UpdateStockInfo(record); });
      if (written == kStockWriteOk) ++updatedComplete;
    }
    if (written != kStockWriteOk) deps_.sink.addLine(StockWriteErrorLine(record, written, writer.LastFailure()), kLineRed);
    deps_.sleeper.Sleep(1);
    deps_.sleeper.Sleep(1);
  }

  if (Stopping(stop)) {
    // Stopped before its end: no totals, and the day stays incomplete for the next run.
    deps_.sink.addLine(day + "数据需要重新下载!!!!!!!", kLineRed);
    return;
  }
  // FinishDownloadedDay decides fetched. For example, kept 3 plus 5 counted by the writer plus 1
  // update gives confirmed 9, matching listed 9.
  fetched = FinishDownloadedDay(deps_.db, deps_.sink, deps_.pages, IsToday(day),
                                DayEndCounts{.day = day,
                                             .downloadedNames = std::move(downloadedNames),
                                             .downloadCounter = downloadCounter,
                                             .insertedComplete = counters.m_nInsertDB_StockCounter + updatedComplete,
                                             .elapsedMs = deps_.clock.SteadyMs() - startTick,
                                             .listed = listed,
                                             .confirmed = kept + counters.m_nInsertDB_StockCounter + updatedComplete},
                                deps_.onDbWrite);
}

// ---- Fill-in (worker) ------------------------------------------------------------

void DownloadEngine::OnFillMissing() {
  // m_bBusy also blocks Step and chosen-date downloads until the fill-in's release clears it.
  if (m_bBusy) {
    deps_.sink.addLine("补全数据正在进行中!!!", kLineRed);
    return;
  }
  m_bBusy = 1;
  deps_.sink.addLine("正在补全数据........  \n", kLineBlue);
  // A failed start clears the flag at once, because no release will come.
  if (!StartJob("fill", [this](std::stop_token stop) { RunFillMissing(stop); })) m_bBusy = 0;
}

void DownloadEngine::RunFillMissing(std::stop_token stop) {
  struct Release {
    DownloadEngine* engine;
    ~Release() {
      // Posted on every exit, including a failed query.
      engine->Post([e = engine] { e->m_bBusy = 0; });
    }
  } release{this};

  // Every incomplete row with the prices it holds, read whole before any update, so
  // the update writes the stored prices back unchanged.
  std::vector<StockRecord> rows;
  {
    // The inner scope ends the recordset before any update runs.
    CADORecordset rs(&deps_.db);
    if (!rs.Open("SELECT StockName, StockCode, SB_Date, SB_Reason, ZuoShou, JinKai, JinShou, ZhangFu, HuanShou, "
                 "ZhenFu, DRCJL, Amount FROM StockInfo WHERE IsDownloadOK=2 ORDER BY rowid")) {
      return;
    }
    for (; !rs.IsEof(); rs.MoveNext()) {
      StockRecord r;
      rs.GetFieldValue("StockName", r.StockName);
      rs.GetFieldValue("StockCode", r.StockCode);
      rs.GetFieldValue("SB_Date", r.SB_Date);
      rs.GetFieldValue("SB_Reason", r.SB_Reason);
      rs.GetFieldValue("ZuoShou", r.ZuoShou);
      rs.GetFieldValue("JinKai", r.JinKai);
      rs.GetFieldValue("JinShou", r.JinShou);
      rs.GetFieldValue("ZhangFu", r.ZhangFu);
      rs.GetFieldValue("HuanShou", r.HuanShou);
      rs.GetFieldValue("ZhenFu", r.ZhenFu);
      rs.GetFieldValue("DRCJL", r.DRCJL);
      rs.GetFieldValue("Amount", r.Amount);
      rows.push_back(std::move(r));
    }
  }
  StockInsertCounters counters;
  CStockInfoWriter writer(deps_.db, deps_.sleeper, counters);
  int i = 0;
  for (StockRecord& row : rows) {
    if (Stopping(stop)) break;
    ++i;
    deps_.sink.addLine(FormatC("\ni=%d, 正在补全: %s, %s %s, 数据....", i, row.SB_Date.c_str(), row.StockCode.c_str(),
                              row.StockName.c_str()),
                       kLineBlue);
    // Each row starts as failed. Only a parse above 1 followed by a successful update marks it
    // filled.
    row.IsDownloadOK = 2;
    int pageOpenCount = 0;
    deps_.sleeper.Sleep(20);
    StockRecord tried = row;
    bool filled = false;  // the seats were read and stored
    // Each row gets one attempt, preceded by a 20-unit pause. Rows that fail stay at IsDownloadOK
    // 2 for a later fill-in.
    if (FetchSeatPage(SeatPageUrl(row.SB_Date, row.StockCode), tried, pageOpenCount) > 1) {
      tried.IsDownloadOK = 1;
      const int written = TimedWrite(deps_.onDbWrite, [&] { return writer.UpdateStockInfo(tried); });
      if (written != kStockWriteOk) deps_.sink.addLine(StockWriteErrorLine(row, written, writer.LastFailure()), kLineRed);
      deps_.sleeper.Sleep(2);
      filled = written == kStockWriteOk;
    }
    if (filled) {
      // The totals follow the filled row; the schedule's release is the day job's alone.
      const DayTotalsOutcome totals =
          TimedWrite(deps_.onDbWrite, [&] { return RecomputeDayTotals(deps_.db, row.SB_Date); });
      if (!totals.errorLine.empty()) deps_.sink.addLine(totals.errorLine, totals.errorLineColour);
      deps_.sink.addLine(FormatC("补全数据成功：: %s, %s %s。 ", row.SB_Date.c_str(), row.StockCode.c_str(),
                                row.StockName.c_str()),
                         kLineBlue);
    } else {
      deps_.sink.addLine(FormatC("补全数据失败：: %s, %s %s。 ", row.SB_Date.c_str(), row.StockCode.c_str(),
                                row.StockName.c_str()),
                         kLineRed);
    }
    deps_.sleeper.Sleep(1);
  }
  deps_.sink.addLine("补全数据完毕！", kLineBlue);
}

// ---- Stored days -----------------------------------------------------------------

void DownloadEngine::SetShowAll(bool showAll) {
  m_bShowAll = showAll ? 1 : 0;
  StartDayScan();
}

void DownloadEngine::StartDayScan() {
  // One scan at a time. showAll is read once here, so a change made while a scan runs is not shown
  // by that scan.
  if (m_bScanning) return;
  m_bScanning = 1;
  const bool showAll = m_bShowAll != 0;
  if (!StartJob("scan", [this, showAll](std::stop_token) { RunScan(showAll); })) m_bScanning = 0;
}

void DownloadEngine::ScanAfterDay() {
  if (timerRunning_) return;  // a run lists the days at its end
  if (m_bScanning) {
    // Several day ends during one scan merge into a single further scan.
    scanAgain_ = true;
    return;
  }
  StartDayScan();
}

void DownloadEngine::RunScan(bool showAll) {
  struct Release {
    DownloadEngine* engine;
    ~Release() {
      // On the UI thread the flag is cleared and, if asked, exactly one more scan is started.
      engine->Post([e = engine] {
        e->m_bScanning = 0;
        if (!e->scanAgain_) return;
        e->scanAgain_ = false;
        e->StartDayScan();
      });
    }
  } release{this};
  CADORecordset rs(&deps_.db);
  // One row per stored day, newest first, with its row count. complete reads 0 when the day has no
  // DayStatus row.
  if (!rs.Open("SELECT s.SB_Date AS SB_Date, COUNT(*) AS n, IFNULL(MAX(d.Complete), 0) AS complete FROM StockInfo s "
               "LEFT JOIN DayStatus d ON d.SB_Date = s.SB_Date GROUP BY s.SB_Date ORDER BY s.SB_Date DESC")) {
    return;
  }
  std::vector<StoredDay> rows;
  int counted = 0;
  for (; !rs.IsEof() && !g_bClosing; rs.MoveNext()) {
    StoredDay day;
    rs.GetFieldValue("SB_Date", day.day);
    rs.GetFieldValue("n", day.rows);
    int complete = 0;
    rs.GetFieldValue("complete", complete);
    day.complete = complete == 1;
    day.number = counted + 1;
    // Without showAll, counted values 0 to 50 are kept, which is the 51 newest days. counted goes
    // on to total every day, and number is the 1-based position.
    if (showAll || counted <= 50) rows.push_back(std::move(day));
    ++counted;
    // Every 50 rows the worker yields briefly.
    if (counted % 50 == 0) deps_.sleeper.Sleep(1);
  }
  deps_.sink.setStoredDays(rows, counted);
}

bool DownloadEngine::DeleteDay(const std::string& day) {
  const auto [from, to] = DayRange(day);
  // Runs on the calling thread. The && chain stops at the first failing statement, so Commit is
  // reached only when all three deletes succeeded.
  bool ok = deps_.db.IsOpen();
  if (ok) {
    CADOTransaction tx(deps_.db);
    ok = tx.IsActive() && deps_.db.Execute("DELETE FROM StockInfo WHERE SB_Date=?", {day}) &&
         deps_.db.Execute("DELETE FROM DZJY WHERE DZJY_Date >= ? AND DZJY_Date < ?", {from, to}) &&
         deps_.db.Execute("DELETE FROM DayStatus WHERE SB_Date=?", {day}) && tx.Commit();
  }
  if (!ok) {
    deps_.sink.addLine(day + "，数据删除失败!", kLineRed);
    return false;
  }
  deps_.sink.addLine(day + "，Velkor数据删除！", kLinePlain);
  deps_.sink.addLine(day + "，大宗交易数据删除！", kLinePlain);
  return true;
}

bool DownloadEngine::StartClearData(std::function<void(bool cleared)> done) {
  // A second clear is refused while one runs. The flag is dropped again if the job cannot start.
  if (clearing_) return false;
  clearing_ = true;
  if (StartJob("clear", [this, done = std::move(done)](std::stop_token) mutable { RunClearData(std::move(done)); })) {
    return true;
  }
  clearing_ = false;
  return false;
}

void DownloadEngine::RunClearData(std::function<void(bool)> done) {
  bool cleared = false;
  // The clear is attempted only with the database open and InterruptWhenClosing returning true.
  if (deps_.db.IsOpen() && deps_.db.InterruptWhenClosing()) {
    CADOTransaction tx(deps_.db);
    cleared = tx.IsActive() && deps_.db.Execute("DELETE FROM StockInfo") &&
              deps_.db.Execute("DELETE FROM DayStatus") && tx.Commit();
  }
  // A failure during program close adds no line.
  if (!cleared && !g_bClosing.load()) {
    const std::string detail = deps_.db.GetLastErrorText();
    AppendDebugLog("download: the stored days cannot be cleared: %s", detail.c_str());
    deps_.sink.addLine("清空数据失败!（" + DatabaseErrorForUser(detail) + "）", kLineRed);
  }
  // done is posted whether or not the clear succeeded. Through Post, it is skipped if the engine
  // is gone, and clearing_ is reset on the UI thread.
  Post([e = this, cleared, done = std::move(done)] {
    e->clearing_ = false;
    if (done) done(cleared);
  });
}
