// The month's block trades end to end through the download page and its real job: a
// fake clock, zero sleeps, the in-process fixture server answering the day pages and
// the month pages from the seeded models, and the test driving the page's timer,
// clicking button 1048 and draining the UI thread's events.
#include <QApplication>
#include <QDateEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "../../support/block_trade_pages.h"
#include "../../support/db_builder.h"
#include "../../support/download_page_harness.h"
#include "../../support/fake_clock.h"
#include "../../support/fixture_http_server.h"
#include "../../support/gui_driver.h"
#include "../../support/page_generator.h"
#include "../../support/recording_block_trades.h"
#include "../../support/temp_program_folder.h"
#include "../../support/zero_sleeper.h"
#include "acquisition/block_trade_job.h"
#include "acquisition/download_engine.h"
#include "acquisition/ui/download_data_dlg.h"
#include "controls/ui/color_list_box.h"
#include "platform/message_box.h"
#include "platform/page_registry.h"
#include "platform/pages/settings_page_iface.h"
#include "platform/ui/qt_ui_dispatcher.h"
#include "platform/worker_registry.h"
#include "settings/settings.h"
#include "storage/ado_recordset.h"

namespace {

// The ten trading days that the ten-day run (radio 109) walks through, newest first. ServeDays
// gives each of them a list page with trades and seat pages.
const std::vector<std::string> kTenDays = {"2017-02-06", "2017-02-03", "2017-01-26", "2017-01-25", "2017-01-24",
                                           "2017-01-23", "2017-01-20", "2017-01-19", "2017-01-18", "2017-01-17"};
// The days seeded into the 201702 month model. Both fall inside the ten-day window, so the month
// page and the day pages cover the same February days.
const std::vector<std::string> kFebruary = {"2017-02-06", "2017-02-03"};
// December days used only by the button tests. Those tests fetch 201612 without serving any day
// pages.
const std::vector<std::string> kDecember = {"2016-12-30", "2016-12-29", "2016-12-28", "2016-12-27"};

// Exact text of the single OK-only message box that PressFillBlockTrades expects on each press of
// button 1048.
constexpr const char* kButtonBox =
    "大宗交易“按月”下载，如果需要重新下载，请先在左边“指定日期”中设置月份，然后点击“补全大宗交易”按钮，下载数据";
// Blue line that the tests expect after the settings page has been told of a run's end. It is
// counted to tell whether a run end went through, and it never appears after a button press alone.
constexpr const char* kCustomData = "生成自定义数据..........";
// Red line that replaces the month's day lines when the month page cannot be fetched because the
// server was stopped.
constexpr const char* kNetwork = "请保证网络连接正常!!!";

using Line = MessageLine;

// Returns -1 when the count query cannot open or yields no row, so a broken table never reads as
// an empty one.
int CountRows(CADODataBase& db) {
  CADORecordset rs(&db);
  if (!rs.Open("SELECT COUNT(*) AS n FROM DZJY") || rs.IsEof()) return -1;
  int n = -1;
  rs.GetFieldValue("n", n);
  return n;
}

// The settings page: counts the stored trades and the lines when told the run is over.
class CountingSettingsPage final : public ISettingsPage {
 public:
  // The lines callback runs at notification time, so it captures the page's lines as they are
  // then, not as they were at construction.
  CountingSettingsPage(CADODataBase& db, std::function<std::vector<Line>()> lines)
      : db_(db), lines_(std::move(lines)) {}
  // Both snapshots are taken inside the notification, which proves ordering: the row count must
  // already include every insert, and the line list must already end with the end line.
  void OnDownloadRunFinished() override {
    ++calls;
    rowsOnReceipt = CountRows(db_);
    linesOnReceipt = lines_();
  }
  int calls = 0;
  // -1 until the first notification. Each later call overwrites it, so only the latest receipt is
  // kept.
  int rowsOnReceipt = -1;
  std::vector<Line> linesOnReceipt;

 private:
  CADODataBase& db_;
  std::function<std::vector<Line>()> lines_;
};

class BlockTradeDownloadTest : public DownloadPageTest {
 protected:
  void SetUp() override {
    DownloadPageTest::SetUp();
    // With the clock at 2017-02-06 18:30, the "today" choice (radio 105) takes 2017-02-06 as due,
    // and the run's month is 201702.
    clock_.Set(2017, 2, 6, 18, 30);
    // Discards any message boxes recorded earlier, so the first PressFillBlockTrades sees only its
    // own box.
    GuiDriver::TakeBoxes();
    // The run's end reaches this object through the registry slot. TearDown unpublishes it before
    // the page goes.
    PageRegistry::Instance().Publish<ISettingsPage>(PageSlot::Setting, &settings_);
  }
  void TearDown() override {
    // Releases any held month response first, so a worker blocked on it can finish before the page
    // is reset.
    server_.Release();
    PageRegistry::Instance().Unpublish(PageSlot::Setting);
    page_.reset();
    DownloadPageTest::TearDown();
  }

  // Each day gets its list page plus one seat page per stock in its model. Special seat pages are
  // off, and each day has between 3 and 6 stocks.
  void ServeDays(const std::vector<std::string>& days) {
    MarketOptions options;
    options.specialSeatPages = false;
    options.minStocks = 3;
    options.maxStocks = 6;
    for (const std::string& day : days) {
      MarketDay model = MakeMarketDay(day, 7, options);
      server_.Route(DayListTarget(day), FixtureResponse::Ok(RenderListPage(model)));
      for (const MarketStock& stock : model.stocks) {
        server_.Route(SeatPageTarget(day, stock.code), FixtureResponse::Ok(RenderSeatPage(model, stock)));
      }
    }
    // The weekdays in the gap between 2017-01-26 and 2017-02-03 answer with empty list pages, so a
    // run that walks through them finds no trades instead of hitting an unrouted target.
    for (const char* holiday : {"2017-02-02", "2017-02-01", "2017-01-31", "2017-01-30", "2017-01-27"}) {
      server_.Route(DayListTarget(holiday), FixtureResponse::Ok(RenderEmptyListPage()));
    }
  }

  // Serves the month page as GBK HTML and returns its model so rows and lines can be compared.
  // With hold set, the server keeps the response back until Release or Stop, which lets a test
  // catch a month in progress.
  BlockTradeMonthModel ServeMonth(const std::string& month, const std::vector<std::string>& days, bool hold = false) {
    BlockTradeMonthModel model = MakeBlockTradeMonth(month, days, 9);
    FixtureResponse response = FixtureResponse::Ok(RenderBlockTradeMonthPage(model), "text/html; charset=GBK");
    response.hold = hold;
    server_.Route(MonthTradesTarget(month), response);
    return model;
  }

  // A null blockTrades makes the page build the real job. A RecordingBlockTrades can be passed
  // instead to stand in for it.
  CDownloadDataDlg& MakePage(BlockTradeJobs* blockTrades = nullptr) {
    DownloadPageServices services = PageServices(net_.fetcher.get());
    services.blockTrades = blockTrades;  // none: the page builds the real job
    page_ = NewPage(services, 1000, 600);
    return *page_;
  }

  // The radio id picks the span: 109 is ten days and 105 is today, as used below. Setting the
  // ticks to 100 after the start makes the first OnTimer do real work at once.
  void StartRun(int radio) {
    GuiDriver::FindAs<QRadioButton>(page_.get(), radio)->setChecked(true);
    page_->OnStartDownload();
    page_->Engine()->m_nTimerTicks = 100;  // past the start-up ticks
  }

  // Ticks the page's timer until its run ends.
  void RunToEnd(int maxTicks = 5000) {
    // Each tick fires timer 1 and then drains UI events, so posted lines and worker results
    // arrive. While a day job runs, the loop waits up to 20 s rather than spinning ticks. The loop
    // returns once neither the timer nor a day job is running, but the month worker may still be
    // busy, which is why tests then wait on settings_.calls.
    for (int tick = 0; tick < maxTicks; ++tick) {
      page_->OnTimer(1);
      QApplication::processEvents();
      if (!page_->Engine()->IsTimerRunning() && !page_->Engine()->IsDayJobRunning()) break;
      if (page_->Engine()->IsDayJobRunning()) {
        GuiDriver::WaitUntil([&] { return !page_->Engine()->IsDayJobRunning(); }, 20000);
      }
    }
  }

  // Button 1048 with the picker on `year`-`month`; takes the message box it shows.
  void PressFillBlockTrades(int year, int month) {
    // Radio 1014 with OnPickDate enables the picker (1015). Any day of the month would do, so the
    // 15th is used. Because this helper returns void, a failed ASSERT here only leaves this
    // helper, and the test itself carries on.
    GuiDriver::FindAs<QRadioButton>(page_.get(), 1014)->setChecked(true);
    page_->OnPickDate();
    GuiDriver::FindAs<QDateEdit>(page_.get(), 1015)->setDate(QDate(year, month, 15));
    ASSERT_TRUE(GuiDriver::Click(page_.get(), 1048));
    const std::vector<RecordedMessageBox> boxes = GuiDriver::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kButtonBox);
    EXPECT_EQ(boxes[0].buttons, MB_OK);
  }

  std::vector<Line> Lines() const { return MessageLines(*page_); }

  int CountLines(const std::string& text) const {
    const std::vector<Line> lines = Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; }));
  }

  // The count covers every line the page holds. A second download of the same month must therefore
  // wait for 2 end lines, not 1.
  bool WaitForLines(const std::string& text, int count, int boundMs = 20000) {
    return GuiDriver::WaitUntil([&] { return CountLines(text) >= count; }, boundMs);
  }

  // The lines from the last "开始下载" line of `month` on.
  std::vector<Line> MonthLines(const std::string& month) const {
    // Searches backwards, so with two downloads of one month only the later one's lines are
    // returned. it.base() points one past the match, so prev yields the start line itself. For
    // example, [A, S, x, S, y] gives [S, y]. If there is no start line, the result is empty.
    const std::vector<Line> lines = Lines();
    const std::string start = "大宗交易数据： " + month + " 开始下载: .";
    auto it = std::find_if(lines.rbegin(), lines.rend(), [&](const Line& l) { return l.text == start; });
    if (it == lines.rend()) return {};
    return std::vector<Line>(std::prev(it.base()), lines.end());
  }

  // The block-trade lines of a month as a correct download adds them.
  static std::vector<Line> ExpectedMonthLines(const BlockTradeMonthModel& model, bool alreadyStored) {
    // The day lines come from the model. alreadyStored selects the lines a repeat download prints
    // for trades that are already in the table.
    std::vector<Line> lines{{"大宗交易数据： " + model.month + " 开始下载: .", kLineBlue}};
    for (const std::string& day : model.ExpectedDayLines(alreadyStored)) lines.push_back({day, kLinePlain});
    lines.push_back({"大宗交易数据下载完毕!", kLineBlue});
    return lines;
  }

  // Only the first want.size() lines are compared, so lines after them are allowed. The index is
  // streamed to locate the first mismatch.
  static void ExpectLines(const std::vector<Line>& got, const std::vector<Line>& want) {
    ASSERT_GE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].text, want[i].text) << i;
      EXPECT_EQ(got[i].colour, want[i].colour) << i << " " << want[i].text;
    }
  }

  // DZJY, in insertion order, equals what a correct download stores for the model.
  void ExpectStored(const std::vector<CBlockTradeRow>& expected) {
    // ORDER BY rowid checks insertion order. Concatenating DZJY_Date with '' forces the stored
    // text back out, while the plain column reads as a date, so both the storage form and the read
    // form are checked.
    CADORecordset rs(&builder_.Market());
    ASSERT_TRUE(rs.Open("SELECT DZJY_ID, StockName, StockCode, DZJY_Date, DZJY_Date || '' AS StoredDate, RowNumber, "
                        "SPJ, CJJ, CJSL, CJJE, BuyName, SellName FROM DZJY ORDER BY rowid"));
    std::size_t i = 0;
    for (; !rs.IsEof(); rs.MoveNext(), ++i) {
      // Asserting here stops at the first extra row. The check on i after the loop catches missing
      // rows.
      ASSERT_LT(i, expected.size());
      const CBlockTradeRow& want = expected[i];
      SCOPED_TRACE(want.Day + " " + want.StockCode + " " + std::to_string(want.nCount));
      std::string id, name, code, date, storedDate, buyer, seller;
      int row = 0, volume = 0;
      double close = 0, price = 0, amount = 0;
      rs.GetFieldValue("DZJY_ID", id);
      rs.GetFieldValue("StockName", name);
      rs.GetFieldValue("StockCode", code);
      rs.GetFieldValue("DZJY_Date", date);
      rs.GetFieldValue("StoredDate", storedDate);
      rs.GetFieldValue("RowNumber", row);
      rs.GetFieldValue("SPJ", close);
      rs.GetFieldValue("CJJ", price);
      rs.GetFieldValue("CJSL", volume);
      rs.GetFieldValue("CJJE", amount);
      rs.GetFieldValue("BuyName", buyer);
      rs.GetFieldValue("SellName", seller);
      // The id is the day text, then the code, then the row number. For example, "2016-12-30", a
      // code and 1 are joined into one string.
      EXPECT_EQ(id, want.Day + want.StockCode + std::to_string(want.nCount));
      EXPECT_EQ(name, want.StockName);
      EXPECT_EQ(code, want.StockCode);
      EXPECT_EQ(storedDate, want.Day);              // stored as the day's text
      EXPECT_EQ(date, want.Day + " 00:00:00");      // read back as a date
      EXPECT_EQ(row, want.nCount);
      EXPECT_NEAR(close, want.SPJ, 1e-6);
      EXPECT_NEAR(price, want.CJJ, 1e-6);
      EXPECT_EQ(volume, want.CJSL);
      EXPECT_EQ(amount, static_cast<double>(want.CJJE));
      EXPECT_EQ(buyer, want.BuyName);
      EXPECT_EQ(seller, want.SellName);
    }
    EXPECT_EQ(i, expected.size());
  }

  SessionFixture net_;
  // builder_ comes from the base fixture and is already built. The lambda dereferences page_, so
  // it may only run after MakePage, which is when notifications can arrive.
  CountingSettingsPage settings_{builder_.Market(), [this] { return Lines(); }};
  std::unique_ptr<CDownloadDataDlg> page_;
};

}  // namespace

TEST_F(BlockTradeDownloadTest, TheEndOfATenDayRunStoresTheMonthThenTellsTheSettingsPage) {
  ServeDays(kTenDays);
  const BlockTradeMonthModel model = ServeMonth("201702", kFebruary);
  MakePage();
  StartRun(109);  // 10 days
  // RunToEnd can return while the month worker is still running, so the notification is awaited
  // separately.
  RunToEnd();
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return settings_.calls > 0; }, 20000));
  QApplication::processEvents();

  // The month page, once, after every page of the last day.
  const std::vector<std::string> targets = server_.Targets();
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201702")), 1);
  ASSERT_FALSE(targets.empty());
  // The month page being the last target shows it was fetched after every day page.
  EXPECT_EQ(targets.back(), MonthTradesTarget("201702"));
  for (const std::string& day : kTenDays) EXPECT_EQ(server_.CountOf(DayListTarget(day)), 1) << day;

  ExpectStored(model.ExpectedRows());
  // Guards that the model holds more than ten rows, so the stored-row comparison is not trivially
  // small.
  ASSERT_GT(model.ExpectedRows().size(), 10u);

  // Each day's line, then the end line; the settings page hears of the run once, after
  // the last insert and the end line, and the blue line follows.
  std::vector<Line> want = ExpectedMonthLines(model, false);
  want.push_back({kCustomData, kLineBlue});
  ExpectLines(MonthLines("201702"), want);
  EXPECT_EQ(settings_.calls, 1);
  EXPECT_EQ(settings_.rowsOnReceipt, static_cast<int>(model.ExpectedRows().size()));
  ASSERT_FALSE(settings_.linesOnReceipt.empty());
  EXPECT_EQ(settings_.linesOnReceipt.back().text, "大宗交易数据下载完毕!");
  EXPECT_EQ(CountLines(kCustomData), 1);

  // A rerun: today's trades are stored now, so neither the month nor the settings page.
  server_.ClearLog();
  StartRun(109);
  RunToEnd();
  QApplication::processEvents();
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201702")), 0);
  EXPECT_EQ(settings_.calls, 1);
}

TEST_F(BlockTradeDownloadTest, ButtonTenFortyEightFetchesThePickersMonthAndARepeatAddsNothing) {
  const BlockTradeMonthModel model = ServeMonth("201612", kDecember);
  MakePage();
  PressFillBlockTrades(2016, 12);
  ASSERT_TRUE(WaitForLines("大宗交易数据下载完毕!", 1));
  EXPECT_EQ(server_.Targets(), std::vector<std::string>{MonthTradesTarget("201612")});
  ExpectStored(model.ExpectedRows());
  ExpectLines(MonthLines("201612"), ExpectedMonthLines(model, false));
  EXPECT_EQ(settings_.calls, 0);  // the button is no end of a run

  // The month's worker posts its end just after its last line: the second press waits for it.
  ASSERT_TRUE(GuiDriver::WaitUntil([] { return WorkerRegistry::Instance().RunningCount() == 0; }, 20000));
  QApplication::processEvents();
  PressFillBlockTrades(2016, 12);
  ASSERT_TRUE(WaitForLines("大宗交易数据下载完毕!", 2));
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201612")), 2);
  ExpectStored(model.ExpectedRows());  // not a row more
  // The rows are unchanged, and the day lines switch to their already-stored form.
  ExpectLines(MonthLines("201612"), ExpectedMonthLines(model, true));
  EXPECT_EQ(CountLines(kCustomData), 0);
}

// A trade the database refuses is no month "下载完毕": the end says how many failed, in red.
TEST_F(BlockTradeDownloadTest, ATradeThatCannotBeStoredEndsTheMonthInRedNotDone) {
  const BlockTradeMonthModel model = ServeMonth("201612", kDecember);
  // The trigger aborts every insert whose RowNumber is 1. The end line then reports a failure
  // count in red, and no done line appears.
  ASSERT_TRUE(builder_.Market().Execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON DZJY WHEN NEW.RowNumber=1 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  MakePage();
  PressFillBlockTrades(2016, 12);
  ASSERT_TRUE(GuiDriver::WaitUntil([] { return WorkerRegistry::Instance().RunningCount() == 0; }, 20000));
  QApplication::processEvents();
  const std::vector<Line> lines = MonthLines("201612");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().text.starts_with("大宗交易数据：")) << lines.back().text;
  EXPECT_NE(lines.back().text.find("条写入数据库失败"), std::string::npos) << lines.back().text;
  EXPECT_EQ(lines.back().colour, kLineRed);
  EXPECT_EQ(CountLines("大宗交易数据下载完毕!"), 0);
}

TEST_F(BlockTradeDownloadTest, AMonthWithoutTheTableSaysSoAndEnds) {
  // A GBK page without the trade table gives the plain no-data line between the start and end
  // lines, and nothing is stored.
  server_.Route(MonthTradesTarget("201612"), FixtureResponse::Ok(EncodeGbk("<html><body>维护中</body></html>")));
  MakePage();
  PressFillBlockTrades(2016, 12);
  ASSERT_TRUE(WaitForLines("大宗交易数据下载完毕!", 1));
  ExpectLines(MonthLines("201612"), {{"大宗交易数据： 201612 开始下载: .", kLineBlue},
                                     {"没有大宗交易数据或网页数据有变", kLinePlain},
                                     {"大宗交易数据下载完毕!", kLineBlue}});
  EXPECT_EQ(CountRows(builder_.Market()), 0);
}

TEST_F(BlockTradeDownloadTest, AServerDownAtTheMonthGivesTheNetworkLineAndStillTellsTheSettingsPage) {
  ServeDays({"2017-02-06"});
  ServeMonth("201702", kFebruary, /*hold=*/true);
  MakePage();
  StartRun(105);  // today, after 18:00
  RunToEnd();
  // A held request shows the run has reached the month. The settings page still has zero calls,
  // which shows that a run end waits for the month.
  ASSERT_TRUE(server_.WaitForHeld(1, std::chrono::seconds(10)));
  EXPECT_EQ(settings_.calls, 0);  // not before the month has ended
  // Stopping the server makes the held fetch fail. This yields the red network line, and the
  // settings page is then told with zero rows.
  server_.Stop();
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return settings_.calls > 0; }, 20000));
  QApplication::processEvents();
  ExpectLines(MonthLines("201702"), {{"大宗交易数据： 201702 开始下载: .", kLineBlue},
                                     {kNetwork, kLineRed},
                                     {kCustomData, kLineBlue}});
  EXPECT_EQ(settings_.calls, 1);
  EXPECT_EQ(settings_.rowsOnReceipt, 0);
  EXPECT_EQ(CountLines("大宗交易数据下载完毕!"), 0);
  EXPECT_EQ(CountRows(builder_.Market()), 0);
}

TEST_F(BlockTradeDownloadTest, ASecondPressDuringAMonthIsTurnedAwayAndARunEndWaitsForIt) {
  ServeDays({"2017-02-06"});
  const BlockTradeMonthModel model = ServeMonth("201702", kFebruary, /*hold=*/true);
  MakePage();
  PressFillBlockTrades(2017, 2);
  ASSERT_TRUE(server_.WaitForHeld(1, std::chrono::seconds(10)));

  // A press for another month while 201702 is held is turned away with a red line, and 201612 is
  // never requested.
  PressFillBlockTrades(2016, 12);
  QApplication::processEvents();
  const std::vector<Line> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "大宗交易数据正在下载，请稍候!!!");
  EXPECT_EQ(lines.back().colour, kLineRed);

  // A run that ends meanwhile starts no second month and waits for this one.
  GuiDriver::FindAs<QRadioButton>(page_.get(), 105)->setChecked(true);
  page_->OnStartDownload();
  page_->Engine()->m_nTimerTicks = 100;
  RunToEnd();
  QApplication::processEvents();
  EXPECT_EQ(settings_.calls, 0);
  EXPECT_EQ(CountLines(kCustomData), 0);
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201702")), 1);
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201612")), 0);

  // Releasing the month lets it store its rows. Only then is the settings page told, once, with
  // every row already stored.
  server_.Release();
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return settings_.calls > 0; }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(settings_.calls, 1);
  EXPECT_EQ(settings_.rowsOnReceipt, static_cast<int>(model.ExpectedRows().size()));
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201702")), 1);
  EXPECT_EQ(CountLines("大宗交易数据下载完毕!"), 1);
  EXPECT_EQ(CountLines(kCustomData), 1);
  ExpectStored(model.ExpectedRows());

  // Once it has ended, the button starts again.
  server_.RemoveRoute(MonthTradesTarget("201612"));
  ServeMonth("201612", kDecember);
  PressFillBlockTrades(2016, 12);
  ASSERT_TRUE(WaitForLines("大宗交易数据下载完毕!", 2));
  EXPECT_EQ(server_.CountOf(MonthTradesTarget("201612")), 1);
}

TEST_F(BlockTradeDownloadTest, AMonthThatCannotStartStillLetsTheRunTellTheSettingsPage) {
  ServeDays({"2017-02-06"});
  // The recorder notes which month it was asked for but refuses to start it. The run must still
  // end by telling the settings page.
  RecordingBlockTrades refusing(/*accept=*/false);
  MakePage(&refusing);
  StartRun(105);
  RunToEnd();
  QApplication::processEvents();
  EXPECT_EQ(refusing.Months(), std::vector<std::string>{"201702"});
  EXPECT_EQ(settings_.calls, 1);
  EXPECT_EQ(CountLines(kCustomData), 1);
}
