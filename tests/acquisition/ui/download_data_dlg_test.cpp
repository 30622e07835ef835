/*
 * Drives the download page through its handlers and a GUI driver, and checks its captions, table
 * columns, coloured hint lines, key and mouse handling, and the effect of deleting or clearing
 * stored days on the market database. Each test builds the page through MakePage, which lends it a
 * fake clock, a sleeper with no delay, a fetcher that only counts calls, and the builder's market
 * database. StoreDays seeds rows before the page exists. Settle waits for the engine's jobs before
 * a test reads results back through CountRows or the widgets.
 */
#include "acquisition/ui/download_data_dlg.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "../../support/db_builder.h"
#include "../../support/fake_clock.h"
#include "../../support/gui_driver.h"
#include "../../support/temp_program_folder.h"
#include "../../support/zero_sleeper.h"
#include "controls/ui/color_list_box.h"
#include "platform/page_registry.h"
#include "platform/ui/qt_ui_dispatcher.h"
#include "platform/worker_registry.h"
#include "settings/settings.h"
#include "storage/ado_recordset.h"
#include "storage/day_range.h"

namespace {

// Each Get only counts the call and returns a default HttpResult, so a test can prove that nothing
// fetched by checking that calls is still zero.
class NoNetwork : public HttpFetcher {
 public:
  HttpResult Get(const std::string& url) override {
    ++calls;
    (void)url;
    return {};
  }
  int calls = 0;
};

// folder_ is declared before builder_, whose initializer calls folder_.Path(); members are built
// in declaration order, so swapping the two would hand the builder a folder that does not exist
// yet.
class DownloadPageTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both registries restart for each test, so no page or worker from an earlier test remains;
    // the page registry is bound to this fixture's dispatcher.
    PageRegistry::Instance().Restart(&dispatcher_);
    WorkerRegistry::Instance().Restart();
    // g_nDataSource is a global that one test switches to 2, so it is set back to 1 before every
    // test.
    g_nDataSource = 1;
  }
  void TearDown() override { PageRegistry::Instance().ResetForTests(); }

  std::unique_ptr<CDownloadDataDlg> MakePage() {
    // The services are pointers into fixture members, so the page must be destroyed before the
    // fixture; each test's local page is.
    DownloadPageServices services;
    services.clock = &clock_;
    services.sleeper = &sleeper_;
    services.fetcher = &network_;
    services.db = &builder_.Market();
    auto page = std::make_unique<CDownloadDataDlg>(services);
    page->resize(1000, 640);
    page->InitDialog();
    page->KillTimer(1);  // no start-up run in these tests
    return page;
  }

  // Waits up to ten seconds for the engine's jobs, then drains the UI event queue twice, so
  // results that workers post back reach the widgets before any assertion; the second pass catches
  // events posted while the first ran.
  void Settle(CDownloadDataDlg& page) {
    page.Engine()->WaitForJobs(10000);
    QApplication::processEvents();
    QApplication::processEvents();
  }

  // n stored days of 20 rows each, newest 2017-03-31 back over weekdays.
  std::vector<std::string> StoreDays(int n) {
    std::vector<std::string> days;
    FiveSeats seats{};
    // The walk starts at Friday 2017-03-31; for n = 3 it stores 03-31, 03-30 and 03-29.
    std::int64_t d = DaysFromCivil(2017, 3, 31);
    while (static_cast<int>(days.size()) < n) {
      // d-- hands the current day over and then steps back, so skipped weekend days still move the
      // cursor.
      const LocalTime day = CivilFromDays(d--);
      // dayOfWeek 0 and 6 are Sunday and Saturday, so those days are skipped and never stored.
      if (day.dayOfWeek == 0 || day.dayOfWeek == 6) continue;
      const std::string text = DayText(day.year, day.month, day.day);
      // One transaction per day commits its 20 inserts together; codes run from 600000 to 600019.
      CADOTransaction tx(builder_.Market());
      for (int s = 0; s < 20; ++s) {
        builder_.AddListing(text, std::to_string(600000 + s), "股票", "原因", 1, 10, 100, seats, seats);
      }
      tx.Commit();
      days.push_back(text);
    }
    return days;
  }

  // Returns -1 when the query fails or yields no row, so a broken query can never pass as a count
  // of zero.
  int CountRows(const char* sql, const std::vector<DbValue>& params) {
    CADORecordset rs(&builder_.Market());
    int n = -1;
    if (rs.Open(sql, params) && !rs.IsEof()) rs.GetFieldValue(0, n);
    return n;
  }

  QtUiDispatcher dispatcher_;
  // The clock stands at 10:00 on the same Friday that StoreDays treats as the newest day.
  FakeClock clock_{2017, 3, 31, 10, 0};
  ZeroSleeper sleeper_;
  NoNetwork network_;
  TempProgramFolder folder_;
  DbBuilder builder_{folder_.Path()};
};

}  // namespace

TEST_F(DownloadPageTest, ControlsCaptionsColumnsAndTheFirstLines) {
  auto page = MakePage();
  // Pairs each radio button's id with the caption it must show.
  const std::pair<int, const char*> captions[] = {{105, "今日"},   {107, "3日"},      {1010, "365日"},
                                                  {1014, "指定日期"}, {111, "财经数据中心"}, {112, "交易所公告"}};
  for (const auto& [id, caption] : captions) {
    auto* radio = GuiDriver::FindAs<QRadioButton>(page.get(), id);
    ASSERT_NE(radio, nullptr) << id;
    EXPECT_EQ(radio->text(), QString::fromUtf8(caption));
  }
  // 105 and 111 are the radios checked by default.
  EXPECT_TRUE(GuiDriver::FindAs<QRadioButton>(page.get(), 105)->isChecked());
  EXPECT_TRUE(GuiDriver::FindAs<QRadioButton>(page.get(), 111)->isChecked());
  // The date edit 1015 starts disabled, and its calendar uses the zh_CN locale.
  EXPECT_FALSE(GuiDriver::Find(page.get(), 1015)->isEnabled());
  EXPECT_EQ(GuiDriver::FindAs<QDateTimeEdit>(page.get(), 1015)->calendarWidget()->locale().name(), "zh_CN");
  EXPECT_TRUE(GuiDriver::Find(page.get(), 1048)->isEnabled());  // the month's block trades
  EXPECT_TRUE(GuiDriver::Find(page.get(), 112)->isEnabled());  // the exchanges' bulletins
  // For these ids only their presence is checked.
  for (int id : {1011, 1001, 1012, 1006, 1008, 1000, 1151, 1119, 1002, 1007, 1050, 1013}) {
    EXPECT_NE(GuiDriver::Find(page.get(), id), nullptr) << id;
  }
  auto* days = GuiDriver::FindAs<QTableWidget>(page.get(), 1119);
  const char* titles[] = {"序号", "日期", "上榜数量", "完成", "沪市上榜", "深市上榜", "创业板上榜", "大宗交易", "是节假日"};
  // Expected pixel width of each of the nine columns, in title order.
  const int widths[] = {50, 100, 90, 60, 80, 80, 90, 80, 80};
  ASSERT_EQ(days->columnCount(), 9);
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(days->horizontalHeaderItem(c)->text(), QString::fromUtf8(titles[c]));
    EXPECT_EQ(days->columnWidth(c), widths[c]);
  }
  auto* list = GuiDriver::FindAs<CColorListBox>(page.get(), 1000);
  // Initialisation loads exactly six hint lines, each with its colour kept as item data.
  ASSERT_EQ(list->GetCount(), 6);
  const std::pair<const char*, COLORREF> lines[] = {{"每天17:20以后，可下载当日数据!!!", 0},
                                                    {"  ", 0},
                                                    {"程序启动后，自动下载最近30日数据！", 0x780000},
                                                    {"自动生成30日Velkor数据", 0x780000},
                                                    {"如果出现红字字体提示，请重新下载数据！！！！！！！", 0xFF0000},
                                                    {"  ", 0}};
  for (int i = 0; i < 6; ++i) {
    CString text;
    list->GetText(i, text);
    EXPECT_EQ(text, lines[i].first);
    EXPECT_EQ(static_cast<COLORREF>(list->GetItemData(i)), lines[i].second) << i;
  }
}

TEST_F(DownloadPageTest, TheHintFramesControlsTakeTheMouse) {
  auto page = MakePage();
  page->show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(page.get()));
  auto* list = GuiDriver::FindAs<CColorListBox>(page.get(), 1000);
  // 80 lines make the list overflow; it is scrolled to the bottom so that a wheel step of 2 must
  // take the value below the maximum.
  for (int i = 0; i < 80; ++i) list->AddString("line");
  list->scrollToBottom();
  GuiDriver::ScreenWheel(list->viewport(), 2);
  EXPECT_LT(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
  // A click near the top must select the row under that point, which shows the list takes mouse
  // input itself.
  GuiDriver::ScreenClick(list->viewport(), QPoint(20, 5));
  EXPECT_EQ(list->GetCurSel(), list->indexAt(QPoint(20, 5)).row());
  GuiDriver::ScreenClick(GuiDriver::Find(page.get(), 1013));
  // The fill-in's own last line may follow at once: its first line is looked for anywhere.
  EXPECT_TRUE(GuiDriver::WaitUntil(
      [&] {
        for (int i = list->GetCount() - 1; i >= 0; --i) {
          if (list->GetText(i).starts_with("正在补全")) return true;
        }
        return false;
      },
      30000));
  // Lets the fill-in's worker finish before the page and the fixture are destroyed.
  Settle(*page);
}

TEST_F(DownloadPageTest, EnterAndEscapeDoNothing) {
  // Hosting the page in a QDialog means that a Return or Escape the page passes on would close the
  // dialog; the dialog staying visible with no fetch made shows that both keys are absorbed.
  QDialog dialog;
  auto page = MakePage();
  page->setParent(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(page.get());
  dialog.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&dialog));
  GuiDriver::PressKey(GuiDriver::Find(page.get(), 1006), Qt::Key_Return);
  GuiDriver::PressKey(GuiDriver::Find(page.get(), 1000), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(network_.calls, 0);
  // Detaches the page from the dialog before the two are destroyed.
  page->setParent(nullptr);
}

TEST_F(DownloadPageTest, DeleteWithoutASelectionShowsOnlyTheBox) {
  // Three days of 20 rows each: the count of 60 proves that nothing was deleted.
  StoreDays(3);
  auto page = MakePage();
  page->Engine()->StartDayScan();
  Settle(*page);
  page->OnDeleteDay();
  const auto boxes = GuiDriver::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "请选中列表中要删除的某日数据!");
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo", {}), 60);
}

TEST_F(DownloadPageTest, ClearDataAsksAndOnlyYesEmptiesStockInfo) {
  StoreDays(2);
  // A totals row is added so the later full clear can show that TotalBuySell is kept.
  builder_.AddTotals(TotalsFixture{.day = "2017-03-31", .todayCount = 20});
  auto page = MakePage();
  // Answering No must leave both stored days, 2 × 20 = 40 rows.
  MessageBoxHook::Instance().SetNextAnswer(IDNO);
  page->OnClearData();
  auto boxes = GuiDriver::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "您确定要 删除 数据库 中所有数据 吗？");
  EXPECT_EQ(boxes[0].caption, "系统提示");
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo", {}), 40);

  // Another program's lock outlasts the wait: the failure is told in red, nothing goes.
  builder_.Market().SetConnectionTimeout(1);
  CADODataBase other;
  ASSERT_TRUE(other.Open(ConnectionStringFor(builder_.MarketPath())) && other.BeginTrans());
  auto page2 = MakePage();
  MessageBoxHook::Instance().SetNextAnswer(IDYES);
  page2->OnClearData();
  GuiDriver::TakeBoxes();
  EXPECT_FALSE(GuiDriver::Find(page2.get(), 1008)->isEnabled());  // on a worker: the window answers meanwhile
  Settle(*page2);
  // The rollback comes only after Settle, so the lock is held for the whole clear attempt.
  ASSERT_TRUE(other.RollbackTrans());
  auto* log = page2->GetDlgItemAs<CColorListBox>(1000);
  const int last = log->GetCount() - 1;
  ASSERT_GE(last, 0);
  EXPECT_EQ(log->GetText(last), "清空数据失败!（数据库正忙）");
  EXPECT_EQ(log->GetItemData(last), static_cast<DWORD>(0x0000FF));
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo", {}), 40);
  EXPECT_TRUE(GuiDriver::Find(page2.get(), 1008)->isEnabled());

  MessageBoxHook::Instance().SetNextAnswer(IDYES);
  // The first page uses the same database, which is no longer locked, so this clear goes through.
  page->OnClearData();
  GuiDriver::TakeBoxes();
  Settle(*page);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo", {}), 0);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TotalBuySell", {}), 1);  // the totals are spared
  // After the clear the stored-day count box reads 0 with no leading space, and the day table is
  // empty.
  EXPECT_EQ(GuiDriver::FindAs<QLineEdit>(page.get(), 1001)->text(), QStringLiteral("0"));
  EXPECT_EQ(GuiDriver::FindAs<QTableWidget>(page.get(), 1119)->rowCount(), 0);
}

TEST_F(DownloadPageTest, SixtyDaysShowFiftyOneRowsUnlessAllAreAsked) {
  StoreDays(60);
  auto page = MakePage();
  auto* days = GuiDriver::FindAs<QTableWidget>(page.get(), 1119);
  page->Engine()->StartDayScan();
  Settle(*page);
  // Only 51 of the 60 days are listed, yet the count box shows the full total with a leading
  // space, and row 0 holds the newest day.
  EXPECT_EQ(days->rowCount(), 51);
  EXPECT_EQ(GuiDriver::FindAs<QLineEdit>(page.get(), 1001)->text(), QStringLiteral(" 60"));
  EXPECT_EQ(days->item(0, 1)->text(), QStringLiteral("2017-03-31"));
  EXPECT_EQ(days->item(0, 2)->text(), QStringLiteral("20"));
  // The first column numbers rows from 1, so row index 50 shows 51.
  EXPECT_EQ(days->item(50, 0)->text(), QStringLiteral("51"));
  // Checking 1002 rescans and lists all 60 days.
  GuiDriver::FindAs<QCheckBox>(page.get(), 1002)->click();
  Settle(*page);
  EXPECT_EQ(days->rowCount(), 60);
}

TEST_F(DownloadPageTest, DeletingADayRemovesOnlyItsRowsAndRenumbers) {
  const auto stored = StoreDays(3);
  // Trades are stored for the two older days, so deleting one of them must take exactly one DZJY
  // row with it.
  builder_.AddTrade(stored[1], "600000", "股票", 1, 10, 9, 1000, 900, "买方", "卖方");
  builder_.AddTrade(stored[2], "600000", "股票", 1, 10, 9, 1000, 900, "买方", "卖方");
  auto page = MakePage();
  page->Engine()->StartDayScan();
  Settle(*page);
  auto* days = GuiDriver::FindAs<QTableWidget>(page.get(), 1119);
  ASSERT_EQ(days->rowCount(), 3);
  // Rows are listed newest first, so row 1 is stored[1].
  days->selectRow(1);
  page->OnDeleteDay();
  EXPECT_TRUE(GuiDriver::TakeBoxes().empty());
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo WHERE SB_Date=?", {stored[1]}), 0);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo", {}), 40);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM DZJY", {}), 1);
  ASSERT_EQ(days->rowCount(), 2);
  // The former third row is renumbered 2.
  EXPECT_EQ(days->item(1, 0)->text(), QStringLiteral("2"));
  EXPECT_EQ(days->item(1, 1)->text(), QString::fromStdString(stored[2]));
  EXPECT_EQ(GuiDriver::FindAs<QLineEdit>(page.get(), 1001)->text(), QStringLiteral(" 2"));
  GuiDriver::Click(page.get(), 1007);  // no row stays selected: a second click deletes nothing
  ASSERT_EQ(GuiDriver::TakeBoxes().size(), 1u);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM StockInfo", {}), 40);
}

TEST_F(DownloadPageTest, TheSourceRadiosChangeOnlyTheirLine) {
  // CRLF line ends and the keys around DataSource are written so that the exact comparison shows
  // that only that one value changes.
  folder_.WriteFile("sysinfo.ini", "[system]\r\nTitalName=龙虎\r\nDataSource=1\r\nIsExit=0\r\n");
  auto page = MakePage();
  page->OnDataSource(2);
  EXPECT_EQ(folder_.ReadFile("sysinfo.ini"), "[system]\r\nTitalName=龙虎\r\nDataSource=2\r\nIsExit=0\r\n");
  EXPECT_EQ(g_nDataSource, 2);
  // Clicking 111 returns to source 1, rewriting the file and the global the same way.
  GuiDriver::FindAs<QRadioButton>(page.get(), 111)->click();
  EXPECT_EQ(folder_.ReadFile("sysinfo.ini"), "[system]\r\nTitalName=龙虎\r\nDataSource=1\r\nIsExit=0\r\n");
  EXPECT_EQ(g_nDataSource, 1);
}
