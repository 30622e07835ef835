/*
 * Fetches one day's exchange trade-disclosure bulletins on a worker and stores a row for each
 * stock they name. StartDay starts a named worker, and ExchangeFilesThread builds a Day, runs it
 * to the end and then posts done(fetched) to the UI thread while the job object is alive. Day::Run
 * reads the three Shenzhen board files and then queries Shanghai. For each stock, the parser calls
 * back Stock, which keeps stocks stored complete, fetches quotes, and inserts or updates the row.
 * After the bulletins, the outcome counts decide whether FinishDownloadedDay ends the day.
 */
#include "acquisition/exchange_day_job.h"

#include <map>

#include "acquisition/day_end.h"
#include "acquisition/format_line.h"
#include "acquisition/page_text.h"
#include "acquisition/quote_history.h"
#include "acquisition/trading_calendar.h"
#include "platform/debug_log.h"
#include "platform/page_registry.h"
#include "platform/worker_registry.h"
#include "storage/day_range.h"

namespace {

constexpr const char* kSseFailureLine = "上海交易公开信息：没有Velkor数据或网页数据有变";
constexpr const char* kNothingPublishedLine = "：交易所没有公布当日的交易公开信息，当日没有数据。";

// Polled between bulletins and stocks, so a stop takes effect only at the next check.
bool Stopping(const std::stop_token& stop) { return stop.stop_requested() || g_bClosing.load(); }

// Any status from 200 to 299 inclusive counts as success.
bool Is2xx(long status) { return status >= 200 && status <= 299; }

// Each job object gets its own number, keeping its worker names apart from other objects'.
int NextJobId() {
  static std::atomic<int> next{1};
  return next++;
}

}  // namespace

const std::vector<SzseBoard>& SzseBoards() {
  // Each board gives its market number, the parser's market file name, the path prefix the day's
  // file name is appended to, and its failure line. The list is built once, on first use.
  static const std::vector<SzseBoard> boards = {
      {2, "\\临时文件\\深圳主板.txt", "/szseWeb/common/szse/files/text/jy/jy",
       "深圳主板交易公开信息：没有Velkor数据或网页数据有变"},
      {3, "\\临时文件\\深圳中小板.txt", "/szseWeb/common/szse/files/text/smeTxt/gk/sme_jy",
       "深圳中小板交易公开信息：没有Velkor数据或网页数据有变"},
      {4, "\\临时文件\\深圳创业板.txt", "//szseWeb/common/szse/files/text/nmTxt/gk/nm_jy",
       "深圳创业板交易公开信息：没有Velkor数据或网页数据有变"},
  };
  return boards;
}

// The day is the only varying part of the query; the other values are fixed text.
std::string SseQueryTarget(const std::string& day) {
  return "/infodisplay/showTradePublicFile.do?jsonCallBack=jQuery17204362401361030405_1403685277939&dateTx=" + day +
         "&random=0.8541906605033429&_=1403686272421";
}

RequestLines SseQueryLines(const SourceHosts& hosts) {
  // Host comes from the address itself; the encodings are offered only as curl undoes
  // them, so the answer arrives decoded.
  return RequestLines{
      .headers = {"Accept: */*", "Referer: " + hosts.Url(SourceHosts::kSseWeb, "/disclosure/diclosure/public/"),
                  "Accept-Language: zh-cn",
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; .NET4.0C; LBBROWSER) ",
                  "Connection: Keep-Alive"},
      .encodings = "gzip, deflate",
  };
}

// One day's job state: what the download page kept for this road.
class ExchangeDayJob::Day final : public BulletinEvents {
 public:
  // parser_ receives this Day as its event sink, so parsing calls back Line, Progress and Stock.
  // counters_ is declared before writer_, so it exists when the writer takes its reference.
  Day(DownloadRoadDeps& deps, const std::string& day, std::stop_token stop)
      : deps_(deps), stop_(std::move(stop)), parser_(day, *this), writer_(deps.db, deps.sleeper, counters_) {}

  // True once the day has ended; false when stopped, when no bulletin was read, or when
  // the day holds no stored row.
  bool Run();

  bool Stopped() const { return Stopping(stop_); }

  // BulletinEvents
  void Line(const std::string& text, COLORREF colour) override { deps_.sink.addLine(text, colour); }
  void Progress(const std::string& text) override { deps_.sink.setProgress(text); }
  void Stock(StockRecord& record) override;

 private:
  // What became of one bulletin.
  enum class Bulletin {
    Parsed,     // read and parsed
    Missing,    // the exchange answered 404: it has published none
    Failed,     // not read (no answer, a cut transfer), an error status, or not a bulletin
  };
  Bulletin ParseSzseBulletin(const SzseBoard& board, const std::string& url);
  Bulletin QuerySseTradeInfo();
  bool ProbeUrl(const std::string& url);
  int FetchQuoteHistory(StockRecord& record);
  int FetchQuotePage(StockRecord& record);
  std::string Decoded(const HttpResult& page, const char* defaultCharset, bool keepLineEnds) const;
  HttpResult Read(const std::string& url) { return deps_.fetcher.Get(url); }
  HttpResult Read(const std::string& url, const RequestLines& lines) { return deps_.fetcher.GetWithLines(url, lines); }

  DownloadRoadDeps& deps_;
  std::stop_token stop_;
  ExchangeBulletinParser parser_;
  StockInsertCounters counters_;
  CStockInfoWriter writer_;
  std::vector<std::string> storedNames_;  // handed to the writer, in order
  std::map<std::string, int> storedRows_;  // what the day held before (LoadStoredRowStates)
  int kept_ = 0;                           // stocks stored complete before, left as they are
  int updatedComplete_ = 0;                // stored incomplete before, completed now
  bool started_ = false;                   // the day is marked as being stored
  std::int64_t m_dwStartTick = 0;
};

// Shenzhen bulletins keep their line ends for the parser. The Shanghai answer and quote pages are
// joined.
std::string ExchangeDayJob::Day::Decoded(const HttpResult& page, const char* defaultCharset, bool keepLineEnds) const {
  std::string text = decodePage(page.body, page.contentType, defaultCharset);
  return keepLineEnds ? text : joinLines(text);
}

bool ExchangeDayJob::Day::Run() {
  const std::string& day = parser_.m_strDownloadDate;
  const std::int64_t startTick = deps_.clock.SteadyMs();
  // A day that yields no day number gives the bare ".txt" name.
  const std::string file = [&] {
    const auto number = DayNumberOf(day);
    if (!number) return std::string(".txt");
    const LocalTime civil = CivilFromDays(*number);
    return SzseBulletinFileName(civil.year, civil.month, civil.day);
  }();
  parser_.m_nDownload_StockCounter = 0;
  counters_ = StockInsertCounters{};
  // The stored states are loaded before any bulletin is parsed, so each Stock callback sees what
  // the day held at the start.
  storedRows_ = LoadStoredRowStates(deps_.db, day);
  int parsed = 0, missing = 0, failed = 0, bulletins = 0;
  // Every outcome is counted, and the outcome is returned, so the call can sit inside the
  // condition.
  const auto note = [&](Bulletin bulletin) {
    ++bulletins;
    if (bulletin == Bulletin::Parsed) ++parsed;
    if (bulletin == Bulletin::Missing) ++missing;
    if (bulletin == Bulletin::Failed) ++failed;
    return bulletin;
  };
  for (const SzseBoard& board : SzseBoards()) {
    if (Stopped()) return false;
    // The market number is set before parsing, so the rows written during this bulletin take it.
    counters_.m_nMarket = board.market;
    if (note(ParseSzseBulletin(board, deps_.hosts.Url(SourceHosts::kSzseFiles, std::string(board.path) + file))) !=
        Bulletin::Parsed) {
      deps_.sink.addLine(board.failureLine, kLineRed);
    }
    deps_.sleeper.Sleep(1);
  }
  if (Stopped()) return false;
  counters_.m_nMarket = 1;
  parser_.m_strMarketFile = "上海主板.txt";
  if (note(QuerySseTradeInfo()) != Bulletin::Parsed) deps_.sink.addLine(kSseFailureLine, kLineRed);
  deps_.sleeper.Sleep(1);
  if (Stopped()) return false;
  // A day no bulletin was read for is neither ended nor told: nothing is known of it.
  if (parsed == 0 && missing == bulletins) {
    deps_.sink.addLine(day + kNothingPublishedLine, kLinePlain);
    return false;
  }
  if (parsed == 0) {
    deps_.sink.addLine(kNetworkLine, kLineRed);
    return false;
  }

  // listed is the parser's count of stocks named. downloadCounter excludes those kept as stored.
  const int listed = parser_.m_nDownload_StockCounter;
  if (kept_ > 0) deps_.sink.addLine(KeptRowsLine(day, kept_, listed), kLineBlue);
  return FinishDownloadedDay(deps_.db, deps_.sink, deps_.pages, day == DayTextOf(deps_.clock.Now()),
                             DayEndCounts{.day = day,
                                          .downloadedNames = storedNames_,
                                          .downloadCounter = listed - kept_,
                                          .insertedComplete = counters_.m_nInsertDB_StockCounter + updatedComplete_,
                                          .elapsedMs = deps_.clock.SteadyMs() - startTick,
                                          .listed = listed,
                                          .confirmed = kept_ + counters_.m_nInsertDB_StockCounter + updatedComplete_,
                                          // A board that answered 404 has published nothing; one that failed
                                          // may have named stocks this day never saw.
                                          .sourcesWhole = failed == 0},
                             deps_.onDbWrite);
}

ExchangeDayJob::Day::Bulletin ExchangeDayJob::Day::ParseSzseBulletin(const SzseBoard& board, const std::string& url) {
  m_dwStartTick = deps_.clock.SteadyMs();
  const HttpResult page = Read(url);
  // The order matters. No answer is Failed, 404 is Missing, any other non-2xx is Failed, and a 2xx
  // counts as Parsed only if the parser accepts it.
  if (!page.opened) return Bulletin::Failed;
  if (page.status == 404) return Bulletin::Missing;
  if (!Is2xx(page.status)) return Bulletin::Failed;
  return parser_.ParseSzseBulletin(Decoded(page, "gbk", true), board.marketFile) == kBulletinParsed ? Bulletin::Parsed
                                                                                                   : Bulletin::Failed;
}

bool ExchangeDayJob::Day::ProbeUrl(const std::string& url) { return Read(url).opened; }

ExchangeDayJob::Day::Bulletin ExchangeDayJob::Day::QuerySseTradeInfo() {
  // The host root is probed first. If it cannot be opened, the query is not sent.
  if (!ProbeUrl(deps_.hosts.Url(SourceHosts::kSseQuery, "/"))) return Bulletin::Failed;
  const HttpResult answer = Read(
      deps_.hosts.Url(SourceHosts::kSseQuery, SseQueryTarget(parser_.m_strDownloadDate)), SseQueryLines(deps_.hosts));
  if (!answer.opened) return Bulletin::Failed;
  // A pause of 2000 units follows every answer, whatever its status.
  deps_.sleeper.Sleep(2000);
  std::string text;
  if (Is2xx(answer.status)) {
    // The answer's own length, as it came (before any conversion).
    if (answer.body.size() < 1000) return Bulletin::Failed;
    text = Decoded(answer, "utf-8", false);
  } else if (answer.status >= 300 && answer.status <= 399) {
    deps_.sink.addLine("重定向，客户端需要根据返回的信息做进一步处理", kLineRed);
  } else if (answer.status >= 400 && answer.status <= 499) {
    deps_.sink.addLine("客户端请求出错", kLineRed);
  } else if (answer.status >= 500 && answer.status <= 599) {
    deps_.sink.addLine("服务器端出错", kLineRed);
  }
  const bool parsed = parser_.ParseSseBulletin(text) == kBulletinParsed;
  if (parsed) return Bulletin::Parsed;
  // An answer that did not parse counts as Missing only for status 404.
  return answer.status == 404 ? Bulletin::Missing : Bulletin::Failed;
}

int ExchangeDayJob::Day::FetchQuoteHistory(StockRecord& record) {
  const HttpResult answer = Read(
      deps_.hosts.Url(SourceHosts::kQuoteHistory, QuoteHistoryTarget(record.StockCode, parser_.m_strDownloadDate)));
  // No answer gives kQuoteNotOpened. Otherwise the parser fills record and returns its own code.
  if (!answer.opened) return kQuoteNotOpened;
  return ParseQuoteHistory(Decoded(answer, "gbk", false), parser_.m_strDownloadDate, record);
}

int ExchangeDayJob::Day::FetchQuotePage(StockRecord& record) {
  const HttpResult page = Read(deps_.hosts.Url(SourceHosts::kQuotePage, QuotePageTarget(record.StockCode)));
  // No answer gives kQuotePageNoDay. A page without its table adds a red line naming the day and
  // stock.
  if (!page.opened) return kQuotePageNoDay;
  const int result = ParseQuotePage(Decoded(page, "gbk", false), parser_.m_strDownloadDate, record);
  if (result == kQuotePageNoTable) {
    deps_.sink.addLine(QuotePageNoTableLine(parser_.m_strDownloadDate, record.StockCode), kLineRed);
  }
  return result;
}

void ExchangeDayJob::Day::Stock(StockRecord& record) {
  if (Stopped()) return;
  // A stock stored complete before is kept as it is; one stored incomplete is completed in place.
  const auto stored = storedRows_.find(record.StockCode);
  const int state = stored == storedRows_.end() ? 0 : stored->second;
  // Kept stocks are counted but not fetched or written.
  if (state == 1) {
    ++kept_;
    return;
  }
  deps_.sleeper.Sleep(1);
  // The quote page is read only when the history answers kQuoteNoData. Other results are not
  // checked; the record carries whatever was filled.
  if (FetchQuoteHistory(record) == kQuoteNoData) FetchQuotePage(record);
  deps_.sleeper.Sleep(1);
  // The day is not complete from its first write until its end says so; how many stocks
  // it lists is known only then.
  if (!started_) {
    // The mark is tried again on each stock until it succeeds once.
    started_ = MarkDayStarted(deps_.db, parser_.m_strDownloadDate, 0);
    if (!started_) AppendDebugLog("download: %s cannot be marked as begun", parser_.m_strDownloadDate.c_str());
  }
  // The name is recorded before the write, so names of failed writes are included.
  storedNames_.push_back(record.StockName);
  const auto start = std::chrono::steady_clock::now();
  // A new stock is inserted and a stored incomplete one is updated.
  const int written = state == 0 ? writer_.InsertStockInfo(record) : writer_.UpdateStockInfo(record);
  if (deps_.onDbWrite) deps_.onDbWrite(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  // Only updates of previously incomplete rows that are now complete count here.
  if (state == 2 && written == kStockWriteOk && record.IsDownloadOK == 1) ++updatedComplete_;
  if (written != kStockWriteOk) deps_.sink.addLine(StockWriteErrorLine(record, written, writer_.LastFailure()), kLineRed);
  deps_.sleeper.Sleep(1);
}

// ---- The job -------------------------------------------------------------------

ExchangeDayJob::ExchangeDayJob(DownloadRoadDeps deps)
    : deps_(std::move(deps)),
      jobPrefix_("exchange#" + std::to_string(NextJobId()) + ".day."),
      alive_(std::make_shared<int>(0)),
      aliveToken_(alive_) {}

ExchangeDayJob::~ExchangeDayJob() {
  // Resetting alive_ first makes a later done post do nothing, before stopping and waiting for the
  // workers.
  alive_.reset();
  for (const std::string& job : jobNames_) deps_.workers.RequestStop(job);
  WaitForJobs(10000);
}

bool ExchangeDayJob::WaitForJobs(int boundMs) {
  std::vector<std::string> left;
  for (const std::string& job : jobNames_) {
    if (!deps_.workers.WaitFor(job, std::chrono::milliseconds(boundMs))) left.push_back(job);
  }
  jobNames_ = std::move(left);
  return jobNames_.empty();
}

bool ExchangeDayJob::StartDay(const std::string& day, std::function<void(bool fetched)> done) {
  // The first day job of the first object is named "exchange#1.day.1".
  const std::string name = jobPrefix_ + std::to_string(++jobSequence_);
  const auto result = deps_.workers.Start(name, [this, day, done = std::move(done)](std::stop_token stop) mutable {
    ExchangeFilesThread(day, std::move(stop), std::move(done));
  });
  // On failure done is never called, so the caller undoes its own flags.
  if (result != WorkerRegistry::StartResult::Started) {
    AppendDebugLog("download: cannot start the exchanges' day job (%d)", static_cast<int>(result));
    return false;
  }
  std::erase_if(jobNames_, [this](const std::string& job) { return !deps_.workers.IsRunning(job); });
  jobNames_.push_back(name);
  return true;
}

void ExchangeDayJob::ExchangeFilesThread(const std::string& day, std::stop_token stop, std::function<void(bool)> done) {
  bool fetched = false;
  {
    // The inner scope destroys the Day and its writer before done is posted.
    Day job(deps_, day, stop);
    fetched = job.Run();
  }
  // aliveToken_ is read here, on the worker, while the destructor may be resetting alive_.
  std::weak_ptr<int> alive = aliveToken_;
  const bool queued = deps_.ui.RunOnUi(
      [alive, done = std::move(done), fetched] {
        // done runs only while the job object is alive and done is set.
        if (alive.lock() && done) done(fetched);
      },
      false);
  if (!queued) AppendDebugLog("download: the UI thread no longer takes calls");
}
