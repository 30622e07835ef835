// The second source end to end through the download page: the exchanges' bulletins
// and the quote portals served by the fixture server from the exchange-day model, a
// fake clock, zero sleeps, and the day chosen in the page's date picker.
#include <QApplication>
#include <QDateEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "../../support/db_builder.h"
#include "../../support/download_page_harness.h"
#include "../../support/exchange_pages.h"
#include "../../support/fake_clock.h"
#include "../../support/fixture_http_server.h"
#include "../../support/gui_driver.h"
#include "../../support/temp_program_folder.h"
#include "../../support/zero_sleeper.h"
#include "acquisition/download_engine.h"
#include "acquisition/format_line.h"
#include "acquisition/ui/download_data_dlg.h"
#include "controls/ui/color_list_box.h"
#include "platform/page_registry.h"
#include "platform/pages/stock_active_page_iface.h"
#include "platform/ui/qt_ui_dispatcher.h"
#include "platform/worker_registry.h"
#include "settings/settings.h"
#include "storage/ado_recordset.h"

namespace {

// kDay is the one day every route, model and database query here uses. Several expected log texts
// below spell the day out literally, so changing kDay means changing those strings too.
constexpr const char* kDay = "2017-01-05";

// Today's notification finds the day's totals already stored.
class RecordingActivePage : public IStockActivePage {
 public:
  // The database is held by reference, so it must outlive any notification. Each test creates the
  // page on its stack, publishes it, and unpublishes it before it goes out of scope.
  explicit RecordingActivePage(CADODataBase& db) : db_(db) {}
  // totalsFound is decided at the moment of the call, not at the end of the run. A true value
  // therefore shows the TotalBuySell row was written before the page was notified. Only the last
  // call's result is kept.
  void OnTodayDataDownloaded() override {
    ++calls;
    CADORecordset rs(&db_);
    totalsFound = rs.Open("SELECT SB_Date FROM TotalBuySell WHERE SB_Date=?", {std::string(kDay)}) && !rs.IsEof();
  }
  // Rank requests are accepted unconditionally; none of these tests drive them.
  bool OnRankRequest(int) override { return true; }
  int calls = 0;
  bool totalsFound = false;

 private:
  CADODataBase& db_;
};

// The session, but one address never opens (a host that is down).
class RefusingFetcher final : public HttpFetcher {
 public:
  // Every request is forwarded to the wrapped SessionFetcher on the fixture's session, except one
  // whose URL equals refused.
  RefusingFetcher(InternetSession& session, HttpOptions options) : inner_(session, std::move(options)) {}
  // The comparison is exact. Only the full URL in refused fails, and it fails with a default
  // HttpResult, as if the connection never opened. Other paths on the same host, or the same path
  // with a query string, still go through.
  HttpResult Get(const std::string& url) override { return url == refused ? HttpResult{} : inner_.Get(url); }
  HttpResult GetWithLines(const std::string& url, const RequestLines& lines) override {
    return url == refused ? HttpResult{} : inner_.GetWithLines(url, lines);
  }
  // It starts empty, so nothing is refused until a test sets it. Each test gets a fresh fetcher
  // from SetUp, so a value set here never leaks into the next test.
  std::string refused;

 private:
  SessionFetcher inner_;
};

using Line = MessageLine;

// server_, clock_, sleeper_, folder_ and builder_ come from DownloadPageTest. Every test drives a
// real page against the fixture HTTP server, with a fake clock and a sleeper that only records
// waits.
class ExchangeDayTest : public DownloadPageTest {
 protected:
  void SetUp() override {
    DownloadPageTest::SetUp();
    // The clock is set to the evening after kDay, so by default the chosen day is a past day. The
    // tests that need the day to be today reset the clock to kDay's own evening.
    clock_.Set(2017, 1, 6, 18, 30);
    fetcher_ = std::make_unique<RefusingFetcher>(session_, ShortTimeouts());
  }

  // Routes every URL a full day's download asks for: one bulletin per board (a 404 for a board
  // marked missing), the root probe, the Shanghai query, and for each stock both its quote history
  // and its quote page. Tests re-route a target after Serve to inject a fault, and expect the
  // later route to be the one served.
  void Serve(const ExchangeDayModel& model) {
    for (const SzseBoardModel& board : model.boards) {
      const std::string target = SzseBulletinTarget(board.market, model.date);
      server_.Route(target, board.missing ? FixtureResponse::Status(404, "no such file")
                                          : FixtureResponse::Ok(RenderSzseBulletin(model, board), "text/plain"));
    }
    // The root answer only has to succeed. The page probes the host before it sends the Shanghai
    // query, and refusing this URL is how the tests make that host look down.
    server_.Route("/", FixtureResponse::Ok("<html>ok</html>"));
    server_.Route(SseQueryTargetFor(model.date), FixtureResponse::Ok(RenderSseAnswer(model), "text/javascript"));
    for (const ExchangeStockModel& stock : model.stocks) {
      server_.Route(QuoteHistoryTargetFor(stock.code, model.date),
                    FixtureResponse::Ok(RenderQuoteHistory(model, stock), "text/javascript"));
      server_.Route(QuotePageTargetFor(stock.code), FixtureResponse::Ok(RenderQuotePage(model, stock)));
    }
  }

  std::unique_ptr<CDownloadDataDlg> MakePage() {
    DownloadPageServices services = PageServices(fetcher_.get());
    // A start-up period of an hour keeps the periodic run from starting in the middle of a test's
    // own download.
    services.startupPeriodMs = 3600 * 1000;  // the start-up run stays out of the way
    return NewPage(services, 1100, 640);
  }

  // Chooses the exchanges' bulletins and the day, and downloads it.
  void DownloadChosenDay(CDownloadDataDlg& page, int year = 2017, int month = 1, int day = 5) {
    // The start-up run is ended first, so the day job started below is the only job the wait
    // afterwards can see. A failed ASSERT in this helper returns only from the helper, and the
    // calling test goes on.
    EndStartupRun(page);
    GuiDriver::FindAs<QRadioButton>(&page, 112)->click();
    GuiDriver::FindAs<QRadioButton>(&page, 1014)->click();
    GuiDriver::FindAs<QDateEdit>(&page, 1015)->setDate(QDate(year, month, day));
    page.OnStartDownload();
    // This waits up to 30 s of real time for the engine's day job to finish. Only network waits
    // are faked by the sleeper, not this one.
    ASSERT_TRUE(GuiDriver::WaitUntil([&] { return !page.Engine()->IsDayJobRunning(); }, 30000));
    // Two passes of the event loop let whatever the job queued for the UI thread reach the page
    // before the test reads the log or the tables.
    QApplication::processEvents();
    QApplication::processEvents();
  }

  static std::vector<Line> Lines(const CDownloadDataDlg& page) { return MessageLines(page); }
  // Returns the index of the first line whose text and colour both match exactly, or -1. Tests
  // compare these indices to check order; a missing line gives -1, which fails the EXPECT_GE
  // checks that come first.
  static int IndexOf(const std::vector<Line>& lines, const std::string& text, COLORREF colour) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].text == text && lines[i].colour == colour) return static_cast<int>(i);
    }
    return -1;
  }
  // This is for lines whose tail varies from run to run, such as the elapsed time at the end of
  // the summary line.
  static bool HasLineStarting(const std::vector<Line>& lines, const std::string& start, COLORREF colour) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const Line& l) { return l.text.starts_with(start) && l.colour == colour; });
  }

  // Counts the recorded sleeps of exactly ms milliseconds. The sleeper keeps its record across
  // runs on the same page, so counts are cumulative. For example, two runs whose probe answered
  // give Waits(2000) == 2, and a third run with the host refused leaves it at 2.
  int Waits(int ms) const {
    const std::vector<int> waits = sleeper_.Waits();
    return static_cast<int>(std::count(waits.begin(), waits.end(), ms));
  }

  // session_ is declared before fetcher_, so it is destroyed after the fetcher that wraps it.
  InternetSession session_{};
  std::unique_ptr<RefusingFetcher> fetcher_;
};

}  // namespace

TEST_F(ExchangeDayTest, AChosenDayIsStoredFromTheBulletinsAndTheQuotes) {
  // The ini text uses CRLF endings, and the check after the download compares the whole file byte
  // for byte. So the radio may change DataSource from 1 to 2 but must keep the other keys, the
  // non-ASCII title value and the line endings exactly.
  folder_.WriteFile("sysinfo.ini", "[system]\r\nTitalName=龙虎\r\nDataSource=1\r\nIsExit=0\r\n");
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  Serve(model);
  auto page = MakePage();
  DownloadChosenDay(*page);
  // The radio rewrote only its own line.
  EXPECT_EQ(folder_.ReadFile("sysinfo.ini"), "[system]\r\nTitalName=龙虎\r\nDataSource=2\r\nIsExit=0\r\n");

  // The requests in their order: each board's file, its stocks' quotes, then the
  // Shanghai probe, the query and its stocks' quotes; the history page only for a
  // stock the history query had no data for.
  const std::vector<std::string> targets = server_.Targets();
  // Gives the position of the first request for target in the server's log, or -1 if it was never
  // requested.
  auto at = [&](const std::string& target) {
    const auto it = std::find(targets.begin(), targets.end(), target);
    return it == targets.end() ? -1 : static_cast<int>(it - targets.begin());
  };
  const int main = at(SzseBulletinTarget(2, kDay)), sme = at(SzseBulletinTarget(3, kDay)),
            growth = at(SzseBulletinTarget(4, kDay)), probe = at("/"), query = at(SseQueryTargetFor(kDay));
  // The main board's bulletin is the very first request: nothing is fetched before it.
  EXPECT_EQ(main, 0);
  EXPECT_LT(main, sme);
  EXPECT_LT(sme, growth);
  EXPECT_LT(growth, probe);
  // The query must come right after the probe, with no quote request between them.
  EXPECT_EQ(query, probe + 1);
  // The growth board's target begins with a double slash. The next check confirms the server
  // received that target exactly as built.
  EXPECT_TRUE(SzseBulletinTarget(4, kDay).starts_with("//szseWeb"));
  EXPECT_NE(std::find(targets.begin(), targets.end(), SzseBulletinTarget(4, kDay)), targets.end());
  for (const ExchangeStockModel& stock : model.stocks) {
    const int history = at(QuoteHistoryTargetFor(stock.code, kDay));
    const int quotePage = at(QuotePageTargetFor(stock.code));
    if (stock.code == "510050") {
      EXPECT_EQ(history, -1);  // a fund is not stored, so not priced
      continue;
    }
    ASSERT_GE(history, 0) << stock.code;
    EXPECT_EQ(server_.CountOf(QuoteHistoryTargetFor(stock.code, kDay)), 1) << stock.code;
    // Codes starting with 6 or 9 are treated as Shanghai's. Their history requests must come after
    // the query, and every other stock's must come before it.
    const bool shanghai = stock.code.starts_with("6") || stock.code.starts_with("9");
    EXPECT_EQ(history > query, shanghai) << stock.code;
    // A stock modelled with QuoteKind::History is priced from the history answer alone. Any other
    // kind needs its quote page, requested immediately after its history request.
    if (stock.quote == QuoteKind::History) {
      EXPECT_EQ(quotePage, -1) << stock.code;
    } else {
      EXPECT_EQ(quotePage, history + 1) << stock.code;
    }
  }
  // Exactly one 2000 ms wait happens in the whole run.
  EXPECT_EQ(Waits(2000), 1);

  // The rows, one per stock, in storing order.
  const std::vector<ExpectedExchangeRow> expected = Expected(model);
  CADORecordset rs(&builder_.Market());
  // Ordering by rowid gives storing order, which must match Expected(model) row for row.
  ASSERT_TRUE(rs.Open("SELECT * FROM StockInfo WHERE SB_Date=? ORDER BY rowid", {std::string(kDay)}));
  double totalBuy = 0, totalSell = 0;
  std::size_t i = 0;
  for (; !rs.IsEof(); rs.MoveNext(), ++i) {
    // This guards the index into expected against extra stored rows; the check after the loop
    // catches too few.
    ASSERT_LT(i, expected.size());
    const ExpectedExchangeRow& want = expected[i];
    std::string code, name, reason;
    int ok = 0;
    double close = 0, change = 0, volume = 0, amount = 0;
    rs.GetFieldValue("StockCode", code);
    rs.GetFieldValue("StockName", name);
    rs.GetFieldValue("SB_Reason", reason);
    rs.GetFieldValue("IsDownloadOK", ok);
    rs.GetFieldValue("JinShou", close);
    rs.GetFieldValue("ZhangFu", change);
    rs.GetFieldValue("DRCJL", volume);
    rs.GetFieldValue("Amount", amount);
    EXPECT_EQ(code, want.code);
    EXPECT_EQ(name, want.name);
    EXPECT_EQ(reason, want.reason) << code;
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(close, want.close, 1e-6) << code;
    EXPECT_NEAR(change, want.change, 1e-6) << code;
    EXPECT_NEAR(volume, want.volume, 1e-6) << code;
    EXPECT_NEAR(amount, want.amount, 1e-6) << code;
    // Side 0 reads the Buy1..Buy5 seat columns against want.buy, and side 1 reads Sell1..Sell5
    // against want.sell. Each seat has a name, a bought amount and a sold amount.
    for (int side = 0; side < 2; ++side) {
      const FiveSeats& seats = side == 0 ? want.buy : want.sell;
      for (int n = 0; n < 5; ++n) {
        const std::string prefix = std::string(side == 0 ? "Buy" : "Sell") + std::to_string(n + 1) + "_YYB_";
        std::string seat;
        double buy = 0, sell = 0;
        rs.GetFieldValue(prefix + "Name", seat);
        rs.GetFieldValue(prefix + "BuyAmount", buy);
        rs.GetFieldValue(prefix + "SellAmount", sell);
        EXPECT_EQ(seat, seats[n].name) << code << " " << prefix;
        // Stored with three decimals: 123.456789 as 123.457, 0.1234 as 0.123.
        EXPECT_NEAR(buy, std::round(seats[n].buy * 1000) / 1000, 1e-9) << code << " " << prefix;
        EXPECT_NEAR(sell, std::round(seats[n].sell * 1000) / 1000, 1e-9) << code << " " << prefix;
        // The sums add the stored, rounded amounts, so the totals check below compares against
        // what the table actually holds.
        totalBuy += buy;
        totalSell += sell;
      }
    }
  }
  EXPECT_EQ(i, expected.size());
  CADORecordset sixRows(&builder_.Market());
  // This pins the rounding on a concrete row: the first buying seat of 000002 must read back
  // exactly 123.457 and 0.123.
  ASSERT_TRUE(sixRows.Open("SELECT Buy1_YYB_BuyAmount AS b, Buy1_YYB_SellAmount AS s FROM StockInfo WHERE StockCode=?",
                           {std::string("000002")}));
  double b = 0, s = 0;
  sixRows.GetFieldValue("b", b);
  sixRows.GetFieldValue("s", s);
  EXPECT_DOUBLE_EQ(b, 123.457);
  EXPECT_DOUBLE_EQ(s, 0.123);

  // The day's totals are the sums of what was stored.
  CADORecordset totals(&builder_.Market());
  ASSERT_TRUE(totals.Open("SELECT * FROM TotalBuySell WHERE SB_Date=?", {std::string(kDay)}));
  ASSERT_FALSE(totals.IsEof());
  int count = 0;
  double storedBuy = 0, storedSell = 0;
  // Today_ShangBang must equal the number of stored rows, and the two totals must equal the sums
  // gathered in the loop above.
  totals.GetFieldValue("Today_ShangBang", count);
  totals.GetFieldValue("Today_TotalBuy", storedBuy);
  totals.GetFieldValue("Today_TotalSell", storedSell);
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  EXPECT_NEAR(storedBuy, totalBuy, 1e-6);
  EXPECT_NEAR(storedSell, totalSell, 1e-6);

  // The lines: the day's start, a history page without its table, the summary last.
  const std::vector<Line> lines = Lines(*page);
  // The blue start line names the day as day 0. The red line reports 900901 as a stock whose
  // history page had no closing-price table.
  EXPECT_GE(IndexOf(lines, "Velkor数据：第0日（“2017-01-05”）开始下载: .", kLineBlue), 0);
  EXPECT_GE(IndexOf(lines, "历史行情：没有找到收盘价格。2017-01-05：900901", kLineRed), 0);
  EXPECT_TRUE(HasLineStarting(
      lines, "下载 " + std::to_string(expected.size()) + " 只,入数据库 " + std::to_string(expected.size()) +
                 " 只,下载正确。耗时：",
      kLineBlue));
  EXPECT_FALSE(HasLineStarting(lines, "深圳", kLineRed));
  // One run over one chosen day counts one fetched day.
  EXPECT_EQ(page->Engine()->m_nDaysFetched, 1);
  // The list was read when the day began; showing all days reads it again.
  GuiDriver::Click(page.get(), 1002);
  // Clicking 1002 must refill the days table 1119 with exactly one row. The screenshot saved
  // afterwards is only written to disk, not checked.
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return GuiDriver::FindAs<QTableWidget>(page.get(), 1119)->rowCount() == 1; }));
  GuiDriver::Grab(page.get()).save("exchange_day.png");
}

TEST_F(ExchangeDayTest, TheShanghaiQueryCarriesItsOwnHeadersAndAcceptsGzip) {
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  Serve(model);
  // The same answer is gzip-wrapped and labelled with Content-Encoding. Routing it after Serve
  // replaces the plain answer for the query target.
  FixtureResponse gzip = FixtureResponse::Ok(GzipStored(RenderSseAnswer(model)), "text/javascript");
  gzip.headers.push_back({"Content-Encoding", "gzip"});
  server_.Route(SseQueryTargetFor(kDay), gzip);
  auto page = MakePage();
  DownloadChosenDay(*page);

  const std::vector<FixtureRequest> requests = server_.Requests();
  const auto query = std::find_if(requests.begin(), requests.end(),
                                  [](const FixtureRequest& r) { return r.target == SseQueryTargetFor(kDay); });
  ASSERT_NE(query, requests.end());
  EXPECT_EQ(query->method, "GET");
  // These are the exact header values the query must carry. The User-Agent is compared only by its
  // prefix.
  EXPECT_EQ(query->Header("Accept"), "*/*");
  EXPECT_EQ(query->Header("Referer"), server_.BaseUrl() + "/disclosure/diclosure/public/");
  EXPECT_EQ(query->Header("Accept-Language"), "zh-cn");
  EXPECT_TRUE(query->Header("User-Agent").starts_with("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1;"));
  EXPECT_EQ(query->Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(query->Header("Connection"), "Keep-Alive");
  int hosts = 0;
  // Each header name is checked: none may hold a request line, and Host must appear exactly once.
  for (const auto& [name, value] : query->headers) {
    EXPECT_FALSE(name.starts_with("GET")) << name;  // no request line among the headers
    if (name == "Host") ++hosts;
  }
  EXPECT_EQ(hosts, 1);

  // The gzip answer arrived decoded: Shanghai's stocks are stored.
  CADORecordset rs(&builder_.Market());
  ASSERT_TRUE(rs.Open("SELECT SB_Reason FROM StockInfo WHERE StockCode=?", {std::string("600004")}));
  ASSERT_FALSE(rs.IsEof());
  std::string reason;
  rs.GetFieldValue("SB_Reason", reason);
  // 600004's stored reason can only come from the Shanghai answer. Matching title 13 shows that
  // the gzip body was decoded before it was parsed.
  EXPECT_EQ(reason, SseTitlesForTests()[13]);
}

TEST_F(ExchangeDayTest, TodaysDayTellsTheActivityPageAfterItsTotals) {
  // With the clock on kDay's evening the chosen day is today. A successful run of today is what
  // notifies the activity page.
  clock_.Set(2017, 1, 5, 18, 30);
  Serve(MakeExchangeDay(kDay));
  RecordingActivePage active(builder_.Market());
  // The recording page is published before the page is made and unpublished at the end, so the
  // registry never points at a destroyed object.
  PageRegistry::Instance().Publish<IStockActivePage>(PageSlot::StockActivePage, &active);
  auto page = MakePage();
  DownloadChosenDay(*page);
  QApplication::processEvents();
  // There must be exactly one notification, and by the time it came the totals row must already
  // exist.
  EXPECT_EQ(active.calls, 1);
  EXPECT_TRUE(active.totalsFound);
  PageRegistry::Instance().Unpublish(PageSlot::StockActivePage);
}

TEST_F(ExchangeDayTest, EveryBulletinMissingIsADayWithoutDataNotADownloadedOne) {
  // Serve is not called, so the probe is the only route. The bulletins, the query and any quote
  // URL get the server's 404.
  server_.Route("/", FixtureResponse::Ok("ok"));  // the query host is up; everything else answers 404
  auto page = MakePage();
  DownloadChosenDay(*page);
  const std::vector<Line> lines = Lines(*page);
  // The expected order is: the three Shenzhen board lines in red, then the client-error status
  // line, then the plain Shanghai daily-information line, then the red Shanghai line.
  const int main = IndexOf(lines, "深圳主板交易公开信息：没有Velkor数据或网页数据有变", kLineRed);
  const int sme = IndexOf(lines, "深圳中小板交易公开信息：没有Velkor数据或网页数据有变", kLineRed);
  const int growth = IndexOf(lines, "深圳创业板交易公开信息：没有Velkor数据或网页数据有变", kLineRed);
  const int status = IndexOf(lines, "客户端请求出错", kLineRed);
  const int missing = IndexOf(lines, "上海证券交易所每日交易信息：没有Velkor数据或网页数据有变", kLinePlain);
  const int shanghai = IndexOf(lines, "上海交易公开信息：没有Velkor数据或网页数据有变", kLineRed);
  EXPECT_GE(main, 0);
  EXPECT_LT(main, sme);
  EXPECT_LT(sme, growth);
  EXPECT_LT(growth, status);
  EXPECT_LT(status, missing);
  EXPECT_LT(missing, shanghai);
  // The run must end on the plain no-data line for the day, not on a download summary.
  EXPECT_EQ(lines.back(), (Line{std::string(kDay) + "：交易所没有公布当日的交易公开信息，当日没有数据。", kLinePlain}));
  CADORecordset totals(&builder_.Market());
  ASSERT_TRUE(totals.Open("SELECT Today_ShangBang FROM TotalBuySell WHERE SB_Date=?", {std::string(kDay)}));
  // No totals row is written and no day is counted, but the Shanghai probe still answered, so the
  // 2000 ms wait still happens once.
  EXPECT_TRUE(totals.IsEof());
  EXPECT_EQ(page->Engine()->m_nDaysFetched, 0);
  EXPECT_EQ(Waits(2000), 1);
}

TEST_F(ExchangeDayTest, BulletinsAnsweringServerErrorsAreAFailedDay) {
  clock_.Set(2017, 1, 5, 18, 30);
  // Every target answers 500, including the probe, so no source gives the run any data.
  server_.SetDefault(FixtureResponse::Status(500, "oops"));
  RecordingActivePage active(builder_.Market());
  PageRegistry::Instance().Publish<IStockActivePage>(PageSlot::StockActivePage, &active);
  auto page = MakePage();
  DownloadChosenDay(*page);
  QApplication::processEvents();
  PageRegistry::Instance().Unpublish(PageSlot::StockActivePage);
  const std::vector<Line> lines = Lines(*page);
  // The last line must be the red network line.
  EXPECT_EQ(lines.back(), (Line{kNetworkLine, kLineRed}));
  EXPECT_FALSE(HasLineStarting(lines, "下载 ", kLineBlue));  // not "下载 0 只,…,下载正确"
  CADORecordset totals(&builder_.Market());
  // Open must succeed and find no rows: the table exists, but nothing was written to it for any
  // day.
  EXPECT_TRUE(totals.Open("SELECT 1 FROM TotalBuySell") && totals.IsEof());
  // Although the day is today, a failed run sends no notification.
  EXPECT_EQ(active.calls, 0);
  EXPECT_EQ(page->Engine()->m_nDaysFetched, 0);
}

TEST_F(ExchangeDayTest, ShanghaiServerErrorsShortAnswersAndADownHost) {
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  Serve(model);
  // Only the query fails here; the bulletins and the quotes are served as usual. The test makes
  // three runs on the same page, so Waits counts across all of them.
  server_.Route(SseQueryTargetFor(kDay), FixtureResponse::Status(500, "oops"));
  auto page = MakePage();
  DownloadChosenDay(*page);
  std::vector<Line> lines = Lines(*page);
  const int error = IndexOf(lines, "服务器端出错", kLineRed);
  EXPECT_GE(error, 0);
  // The red Shanghai line must come after the server-error line.
  EXPECT_GT(IndexOf(lines, "上海交易公开信息：没有Velkor数据或网页数据有变", kLineRed), error);

  // 999 bytes of a 200 answer: too short to be the bulletin, and no bulletin line.
  page->OnClearLog();
  // A 200 answer of 999 spaces must be rejected as too short. It gives the red Shanghai line, but
  // not the plain daily-information line.
  server_.Route(SseQueryTargetFor(kDay), FixtureResponse::Ok(std::string(999, ' '), "text/javascript"));
  // Deleting the stored stocks makes the next run fetch them again instead of finding them already
  // stored.
  builder_.Market().Execute("DELETE FROM StockInfo");
  DownloadChosenDay(*page);
  lines = Lines(*page);
  EXPECT_GE(IndexOf(lines, "上海交易公开信息：没有Velkor数据或网页数据有变", kLineRed), 0);
  EXPECT_EQ(IndexOf(lines, "上海证券交易所每日交易信息：没有Velkor数据或网页数据有变", kLinePlain), -1);
  // A count of 2 means the second run waited once more, after its probe answered.
  EXPECT_EQ(Waits(2000), 2);

  // The query host down: no query, no wait, only the Shanghai line.
  page->OnClearLog();
  // Only the probe URL is refused. The page must then skip the query, the wait and the
  // server-error line, while the Shenzhen requests still succeed.
  fetcher_->refused = server_.BaseUrl() + "/";
  builder_.Market().Execute("DELETE FROM StockInfo");
  // Clearing the server's request log makes CountOf count this third run only.
  server_.ClearLog();
  DownloadChosenDay(*page);
  lines = Lines(*page);
  EXPECT_EQ(server_.CountOf(SseQueryTargetFor(kDay)), 0);
  EXPECT_GE(IndexOf(lines, "上海交易公开信息：没有Velkor数据或网页数据有变", kLineRed), 0);
  EXPECT_EQ(IndexOf(lines, "服务器端出错", kLineRed), -1);
  EXPECT_EQ(Waits(2000), 2);
  // Each of the three runs counted its day, even though Shanghai failed in every one of them.
  EXPECT_EQ(page->Engine()->m_nDaysFetched, 3);
}

TEST_F(ExchangeDayTest, OnlyARedirectThatCannotBeFollowedGivesTheRedirectLine) {
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  Serve(model);
  // A followed redirect: the answer comes from where it points.
  server_.Route(SseQueryTargetFor(kDay), FixtureResponse::Redirect("/moved"));
  server_.Route("/moved", FixtureResponse::Ok(RenderSseAnswer(model), "text/javascript"));
  auto page = MakePage();
  DownloadChosenDay(*page);
  std::vector<Line> lines = Lines(*page);
  EXPECT_EQ(IndexOf(lines, "重定向，客户端需要根据返回的信息做进一步处理", kLineRed), -1);
  EXPECT_EQ(IndexOf(lines, "上海交易公开信息：没有Velkor数据或网页数据有变", kLineRed), -1);

  // A loop: past the bound, the last 3xx answer stands.
  page->OnClearLog();
  // The stored rows are cleared so the second run fetches the stocks again.
  builder_.Market().Execute("DELETE FROM StockInfo");
  // The query now redirects to itself. After the follow limit the last 3xx answer is the result,
  // which gives the red redirect line followed by the Shanghai failure line.
  server_.Route(SseQueryTargetFor(kDay), FixtureResponse::Redirect(SseQueryTargetFor(kDay)));
  DownloadChosenDay(*page);
  lines = Lines(*page);
  const int redirect = IndexOf(lines, "重定向，客户端需要根据返回的信息做进一步处理", kLineRed);
  EXPECT_GE(redirect, 0);
  EXPECT_GT(IndexOf(lines, "上海交易公开信息：没有Velkor数据或网页数据有变", kLineRed), redirect);
}

TEST_F(ExchangeDayTest, AMissingBoardGivesItsRedLineAndTheOthersGoOn) {
  ExchangeDayModel model = MakeExchangeDay(kDay);
  // boards[2] is the growth board; marked missing, its bulletin answers 404.
  model.boards[2].missing = true;
  Serve(model);
  auto page = MakePage();
  DownloadChosenDay(*page);
  const std::vector<Line> lines = Lines(*page);
  EXPECT_GE(IndexOf(lines, "深圳创业板交易公开信息：没有Velkor数据或网页数据有变", kLineRed), 0);
  EXPECT_EQ(IndexOf(lines, "深圳主板交易公开信息：没有Velkor数据或网页数据有变", kLineRed), -1);
  CADORecordset rs(&builder_.Market());
  ASSERT_TRUE(rs.Open("SELECT COUNT(*) AS n FROM StockInfo WHERE SB_Date=?", {std::string(kDay)}));
  int n = 0;
  rs.GetFieldValue("n", n);
  // Expected(model) already leaves out the missing board's stocks. The stored count therefore
  // shows that the other boards and Shanghai were all stored.
  EXPECT_EQ(n, static_cast<int>(Expected(model).size()));
}

TEST_F(ExchangeDayTest, ARedownloadKeepsTheStoredRowsInOneBlueLineAndEndsAsASuccess) {
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  Serve(model);
  auto page = MakePage();
  DownloadChosenDay(*page);
  // The first three rows by rowid are kept and the rest deleted. The second run must notice the
  // three and fetch only the others.
  ASSERT_TRUE(builder_.Market().Execute("DELETE FROM StockInfo WHERE rowid > 3"));  // three rows kept
  page->OnClearLog();
  DownloadChosenDay(*page);
  const std::vector<Line> lines = Lines(*page);
  const int fetched = static_cast<int>(Expected(model).size()) - 3;
  // No line may end in the error -2.
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.text.ends_with("错误，-2 !"); }));
  // The blue line reports three rows already present and how many were fetched again. The summary
  // after it counts only the rows fetched in this run.
  EXPECT_GE(IndexOf(lines, FormatC("%s：已有3只，补下载%d只", kDay, fetched), kLineBlue), 0);
  EXPECT_TRUE(HasLineStarting(lines, FormatC("下载 %d 只,入数据库 %d 只,下载正确。耗时：", fetched, fetched), kLineBlue));
}

TEST_F(ExchangeDayTest, ARedownloadThatCompletesADayCountsEveryStoredRow) {
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  ExchangeDayModel partial = model;
  partial.boards[2].missing = true;
  // The first run lacks the growth board and the second has it, so the second run completes the
  // day.
  Serve(partial);
  auto page = MakePage();
  DownloadChosenDay(*page);
  // Serving the full model again routes the growth bulletin back to its real answer.
  Serve(model);
  DownloadChosenDay(*page);
  const int kept = static_cast<int>(Expected(partial).size()), all = static_cast<int>(Expected(model).size());
  EXPECT_GE(IndexOf(Lines(*page), FormatC("%s：已有%d只，补下载%d只", kDay, kept, all - kept), kLineBlue), 0);
  CADORecordset status(&builder_.Market());
  // Listed must hold every stored row of the day, kept and newly fetched alike, not just this
  // run's rows.
  EXPECT_TRUE(status.Open("SELECT 1 FROM DayStatus WHERE SB_Date=? AND Listed=?", {std::string(kDay), all}) &&
              !status.IsEof());
  auto* days = GuiDriver::FindAs<QTableWidget>(page.get(), 1119);
  // Column 2 of the days table must show the same full count.
  EXPECT_TRUE(GuiDriver::WaitUntil(
      [&] { return days->rowCount() == 1 && days->item(0, 2)->text() == QString::number(all); }));
}

// A board's bulletin that answers 500, or comes cut, may have named stocks the day
// never saw: what the others named is stored, and the day waits for the next download.
TEST_F(ExchangeDayTest, ABulletinThatFailsOrComesCutLeavesTheDayIncompleteUntilItIsReadWhole) {
  // Two faults on the same page in turn: a 500, then a bulletin whose connection closes mid-body.
  // Each must leave the day marked incomplete and give no success summary.
  const ExchangeDayModel model = MakeExchangeDay(kDay);
  Serve(model);
  const std::string growth = SzseBulletinTarget(model.boards[2].market, model.date);
  FixtureResponse cut = FixtureResponse::Ok(RenderSzseBulletin(model, model.boards[2]), "text/plain");
  // The server sends only part of the body and then closes the connection.
  cut.closeMidBody = true;
  auto page = MakePage();
  for (const FixtureResponse& fault : {FixtureResponse::Status(500, "oops"), cut}) {
    server_.Route(growth, fault);
    // The log is cleared before each run, so each fault's checks see only that run's lines.
    page->OnClearLog();
    DownloadChosenDay(*page);
    const std::vector<Line> lines = Lines(*page);
    EXPECT_GE(IndexOf(lines, "深圳创业板交易公开信息：没有Velkor数据或网页数据有变", kLineRed), 0);
    EXPECT_FALSE(HasLineStarting(lines, "下载 ", kLineBlue));
    EXPECT_GE(IndexOf(lines, std::string(kDay) + "数据需要重新下载!!!!!!!", kLineRed), 0);
    CADORecordset status(&builder_.Market());
    ASSERT_TRUE(status.Open("SELECT Complete FROM DayStatus WHERE SB_Date=?", {std::string(kDay)}));
    ASSERT_FALSE(status.IsEof());
    int complete = -1;
    status.GetFieldValue("Complete", complete);
    // Complete must stay 0 and the engine must not treat the day as stored. That keeps a later run
    // from skipping it.
    EXPECT_EQ(complete, 0);
    EXPECT_FALSE(page->Engine()->IsDayStored(kDay));  // a run fetches it again
  }
  // Routing the full bulletin again lets the day be read whole, and only then is it stored.
  Serve(model);
  DownloadChosenDay(*page);
  EXPECT_TRUE(page->Engine()->IsDayStored(kDay));
}

TEST_F(ExchangeDayTest, ADayNoSourceAnsweredIsNeitherASuccessNorEnded) {
  // Stopping the server makes every request fail to connect, so no source answers at all.
  server_.Stop();
  auto page = MakePage();
  DownloadChosenDay(*page);
  EXPECT_EQ(Lines(*page).back(), (Line{kNetworkLine, kLineRed}));  // not "下载 0 只,…,下载正确"
}
