/*
 * Tests the page that lists stocks bought on N consecutive listing days and shows their buying
 * branches. The fixture builds a small listings database ending Friday 2024-06-07 and opens the
 * page beside an activity page, counter_, which does the counting. Choosing a combo entry saves
 * its index to sysinfo.ini and g_Settings and asks counter_ to count on its worker. The page then
 * lists stocks from the count left in g_StockActivity, so Choose waits for that worker before any
 * assertion. SetUp clears the globals the pages share, and TearDown destroys both pages before
 * joining every worker.
 */
#include "analysis/ui/sustained_buy_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../support/db_builder.h"
#include "../../support/fake_clock.h"
#include "../../support/gui_driver.h"
#include "../../support/page_fixture.h"
#include "../../support/recording_pages.h"
#include "../../support/temp_program_folder.h"
#include "analysis/stock_activity.h"
#include "analysis/ui/stock_active_dlg.h"
#include "controls/ui/color_list_ctrl.h"
#include "platform/clipboard.h"
#include "platform/page_registry.h"
#include "platform/ui/qt_convert.h"
#include "platform/ui/qt_ui_dispatcher.h"
#include "platform/worker_registry.h"
#include "storage/ini_file.h"

namespace {

constexpr const char* kA = "华泰证券股份有限公司深圳益田路证券营业部";
constexpr const char* kB = "机构专用";
constexpr const char* kC = "中信证券上海溧阳路营业部";

// Builds one seat of a listing: a branch name with its buy and sell amounts.
SeatFixture Seat(const std::string& name, double buy, double sell) { return {name, buy, sell}; }

// Sends the context menu event straight to the viewport, with the global position mapped from the
// viewport point, so no real mouse press is needed.
void RightClick(QWidget* viewport, QPoint pos) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
  QApplication::sendEvent(viewport, &event);
}

class SustainedBuyDlgTest : public PageFixture<CSustainedBuyDlg> {
 protected:
  void SetUp() override {
    // The count handed back, the day offset and the notify flag are globals; clearing them keeps
    // one test's count from being listed in the next.
    ResetPageTestState(dispatcher_);
    g_StockActivity.clear();
    g_nActiveDayOffset = 0;
    g_bNotifySustainedPage = false;
  }
  void TearDown() override {
    // Both pages go before the join, because their workers end with them; joining first could wait
    // on a page that still lives.
    page_.reset();
    counter_.reset();
    // The activity page's search worker ends with it; nothing of it outlives the test.
    EXPECT_TRUE(WorkerRegistry::Instance().JoinAll(std::chrono::seconds(10)));
    // Drains message boxes no assertion took, so they cannot be counted by the next test.
    MessageBoxHook::Instance().TakeRecorded();
    PageRegistry::Instance().ResetForTests();
  }

  void List(const std::string& day, const std::string& code, const std::string& name, const FiveSeats& buy,
            const FiveSeats& sell = {}, const std::string& reason = "") {
    // Every listing uses the same fixed figures after the reason; only the day, stock, seats and
    // reason vary between listings.
    builder_.AddListing(day, code, name, reason, 1, 10, 1000, buy, sell);
  }
  // Friday 2024-06-07 (today) back to Wednesday.
  void BuildMarket() {
    // Gives kA a yellow mark, which later shows as the background of kA's branch cell.
    builder_.AddMark(kA, 1, RGB(255, 255, 0), 0, 0, "", "", "");
    // 600001 is listed on all three days, so it qualifies for both the 2-day and the 3-day choice.
    for (const char* day : {"2024-06-07", "2024-06-06", "2024-06-05"}) {
      List(day, "600001", "浦发银行", {Seat(kA, 20, 1), Seat(kB, 3, 0)}, {Seat(kC, 0, 8)});
    }
    for (const char* day : {"2024-06-07", "2024-06-06"}) {
      List(day, "600002", "白云机场", {Seat(kC, 15, 40)}, {Seat(kA, 0, 30)});
      List(day, "600004", "中国国贸", {Seat(kB, 10, 0)});  // exactly 10: no buying seat
    }
    // 600003 has the largest buys of all but appears on one day only, so no choice of two or more
    // days ever lists it.
    List("2024-06-07", "600003", "万科Ａ", {Seat(kA, 90, 0), Seat(kA, 90, 0)});  // listed once
    // 600005 is listed only on 06-05, with the margin reason, which is what the margin button
    // looks for; its 66.6 is shown rounded as "67".
    List("2024-06-05", "600005", "融资股", {Seat(kB, 66.6, 0)}, {}, "融资买入数量达到规定比例");
  }

  // With withCounter false, only this page opens, so the tests can check restoring the saved
  // choice and the path where no activity page takes the count.
  CSustainedBuyDlg& MakePages(bool withCounter = true) {
    PageServices services;
    services.clock = &clock_;
    services.market = &builder_.Market();
    services.custom = &builder_.User();
    if (withCounter) {
      counter_ = std::make_unique<CStockActiveDlg>(services);
      counter_->InitDialog();
    }
    return OpenPage(services, 1100, 500);
  }
  CColorListCtrl* Stocks() { return Get<CColorListCtrl>(CSustainedBuyDlg::kStockListId); }
  CColorListCtrl* Branches() { return Get<CColorListCtrl>(CSustainedBuyDlg::kBranchListId); }
  QComboBox* Combo() { return Get<QComboBox>(CSustainedBuyDlg::kDaysComboId); }
  // Collects one column's cell texts from top to bottom, so whole columns can be compared in one
  // assertion.
  std::vector<std::string> Column(CColorListCtrl* list, int column) {
    std::vector<std::string> cells;
    for (int i = 0; i < list->GetItemCount(); ++i) cells.push_back(list->GetItemText(i, column));
    return cells;
  }
  // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand, as a user's
  // pick would. The wait happens only when counter_ exists, because only then does a worker run.
  void Choose(int index) {
    Combo()->setCurrentIndex(index);
    emit Combo()->activated(index);
    if (counter_) {
      ASSERT_TRUE(GuiDriver::WaitForSearch(*counter_));  // the count, on its worker
    }
  }
  // Reads a key from the [system] section of sysinfo.ini, defaulting to "none", so "none" means
  // the page never wrote that key.
  std::string Saved(const std::string& key) {
    return GetPrivateProfileString("system", key, "none", folder_.File("sysinfo.ini"));
  }
  // Looks up a cell's background colour, falling back to the list's own background when the cell
  // has no colour of its own.
  COLORREF CellColour(CColorListCtrl* list, int row, int column) {
    return list->Colours().Lookup(row, column, list->GetBkColor()).background;
  }
  QtUiDispatcher dispatcher_;
  // 2024-06-07 is the newest listing day, so that day's rows are the ones the page treats as
  // today.
  FakeClock clock_{2024, 6, 7};  // a Friday
  TempProgramFolder folder_;
  DbBuilder builder_{folder_.Path()};
  RecordingChartLink link_;
  std::unique_ptr<CStockActiveDlg> counter_;
};

}  // namespace

// Index 4 is restored from g_Settings on opening. The count of walks and the empty ini key show
// that opening neither counts nor saves.
TEST_F(SustainedBuyDlgTest, StartsOnTheSavedChoiceAndCountsNothing) {
  BuildMarket();
  g_Settings.YouZiChiXuBuy = 4;
  CSustainedBuyDlg& page = MakePages();
  EXPECT_EQ(PageRegistry::Instance().Get<ISustainedBuyPage>(PageSlot::ContinuousBuy), &page);
  ASSERT_EQ(Combo()->count(), 7);
  EXPECT_EQ(Combo()->itemText(0), QStringLiteral("2 日"));
  EXPECT_EQ(Combo()->itemText(6), QStringLiteral("20 日"));
  EXPECT_EQ(Combo()->currentIndex(), 4);
  EXPECT_EQ(counter_->WalkCount(), 0);
  EXPECT_EQ(Stocks()->GetItemCount(), 0);
  ASSERT_EQ(Stocks()->GetColumnCount(), 5);
  ASSERT_EQ(Branches()->GetColumnCount(), 9);
  EXPECT_EQ(Stocks()->horizontalHeaderItem(4)->text(), QStringLiteral("上榜次数"));
  EXPECT_EQ(Branches()->horizontalHeaderItem(4)->text(), QStringLiteral("敢死队营业部"));
  EXPECT_EQ(Branches()->columnWidth(4), 280);
  EXPECT_EQ(Branches()->horizontalHeaderItem(8)->text(), QStringLiteral("买入/卖出次数"));
  EXPECT_EQ(Saved("YouZiChiXuBuy"), "none");
  // A saved index out of range shows the first item.
  page_.reset();
  g_Settings.YouZiChiXuBuy = 9;
  MakePages(false);
  EXPECT_EQ(Combo()->currentIndex(), 0);
}

// TimeSel is set only to show that the activity page's own choice is neither changed nor written
// by this page.
TEST_F(SustainedBuyDlgTest, ChoosingNCountsThroughTheActivityPageAndListsTheQualifiedStocks) {
  BuildMarket();
  g_Settings.TimeSel = 7;
  MakePages();
  Choose(0);  // 2 days
  // The round trip: the activity page counted 2 days and handed the count back.
  EXPECT_EQ(counter_->RankedDays(), 2);
  EXPECT_EQ(counter_->WalkCount(), 1);
  // 600004's only buyer reaches exactly 10 and 600003 stands once, so only 600001 and 600002
  // qualify for two days, each counted "2".
  EXPECT_EQ(Column(Stocks(), 3), (std::vector<std::string>{"600001", "600002"}));
  EXPECT_EQ(Column(Stocks(), 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Stocks()->GetItemText(0, 1), "2024-06-07");
  EXPECT_EQ(Stocks()->GetItemText(0, 2), "浦发银行");
  EXPECT_EQ(Stocks()->GetItemText(0, 4), "2");
  EXPECT_EQ(Stocks()->GetItemText(1, 4), "2");
  // The activity page's choice stays; this page's is written.
  EXPECT_EQ(g_Settings.TimeSel, 7);
  EXPECT_EQ(Saved("TimeSel"), "none");
  EXPECT_EQ(Saved("YouZiChiXuBuy"), "0");
  EXPECT_EQ(g_Settings.YouZiChiXuBuy, 0);
  EXPECT_EQ(Branches()->GetItemCount(), 0);

  // Three days: 600001's third listing counts too. The same N again counts again.
  Choose(1);
  EXPECT_EQ(Stocks()->GetItemText(0, 4), "3");
  EXPECT_EQ(Saved("YouZiChiXuBuy"), "1");
  Choose(1);
  EXPECT_EQ(counter_->WalkCount(), 3);
  EXPECT_EQ(Column(Stocks(), 3), (std::vector<std::string>{"600001", "600002"}));
  // 20 days is more than the database holds: the count stays silent, the list empty.
  Choose(6);
  EXPECT_EQ(Stocks()->GetItemCount(), 0);
  EXPECT_EQ(Saved("YouZiChiXuBuy"), "6");
  EXPECT_TRUE(MessageBoxHook::Instance().TakeRecorded().empty());
}

// Index 1 (three days) lists 600001 and 600002; a double click on row 1 selects 600002 and lists
// only its branch rows.
TEST_F(SustainedBuyDlgTest, ADoubleClickListsOneStockAndShowAllListsThemAll) {
  BuildMarket();
  CSustainedBuyDlg& page = MakePages();
  Choose(1);
  ASSERT_EQ(Stocks()->GetItemCount(), 2);
  GuiDriver::UserDoubleClick(Stocks()->viewport(), GuiDriver::CellCentre(Stocks(), 1, 2));
  EXPECT_EQ(page.SelectedCode(), "600002");
  EXPECT_FALSE(page.ShowsAllStocks());
  EXPECT_EQ(Column(Branches(), 3), (std::vector<std::string>{"600002", "600002"}));
  EXPECT_EQ(Column(Branches(), 4), (std::vector<std::string>{kC, kC}));
  // kC bought 15 and sold 40, so the net is 15 − 40 = −25, shown in green; row 0 is dated today
  // and is red, while row 1 (06-06) is not.
  EXPECT_EQ(Branches()->GetItemText(0, 5), "15");
  EXPECT_EQ(Branches()->GetItemText(0, 6), "40");
  EXPECT_EQ(Branches()->GetItemText(0, 7), "-25");
  EXPECT_EQ(Branches()->GetItemText(0, 8), "");
  // The net's colour is on the net column; today's date is red.
  EXPECT_EQ(CellColour(Branches(), 0, 7), RGB(0, 200, 0));
  EXPECT_EQ(CellColour(Branches(), 0, 1), RGB(200, 0, 0));
  EXPECT_NE(CellColour(Branches(), 1, 1), RGB(200, 0, 0));

  // Show all lists one row per listed stock-day: 600001 on three days, then 600002 on two,
  // numbered 1 to 5.
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kShowAllId);
  EXPECT_TRUE(page.ShowsAllStocks());
  EXPECT_EQ(Column(Branches(), 3), (std::vector<std::string>{"600001", "600001", "600001", "600002", "600002"}));
  EXPECT_EQ(Column(Branches(), 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // kA's row on 600001 nets 20 − 1 = 19, a positive net, so the net cell is red.
  EXPECT_EQ(Branches()->GetItemText(0, 7), "19");
  EXPECT_EQ(CellColour(Branches(), 0, 7), RGB(200, 0, 0));
  EXPECT_EQ(CellColour(Branches(), 0, 4), RGB(255, 255, 0));  // A's mark
  // A double click below the rows changes nothing.
  GuiDriver::UserDoubleClick(Stocks()->viewport(), QPoint(10, Stocks()->viewport()->height() - 3));
  EXPECT_TRUE(page.ShowsAllStocks());
  EXPECT_EQ(Branches()->GetItemCount(), 5);
  EXPECT_TRUE(MessageBoxHook::Instance().TakeRecorded().empty());
}

// Before any choice the stock list is empty, and the copy still puts an empty text, not nothing,
// on the clipboard.
TEST_F(SustainedBuyDlgTest, MarginBuyingAndTheClipboard) {
  BuildMarket();
  MakePages();
  // An empty list puts an empty text on the clipboard.
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kCopyCodesId);
  EXPECT_EQ(ClipboardHook::Instance().Last(), std::optional<std::string>(""));
  Choose(0);
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kCopyCodesId);
  // Each code is written with a leading ", ", so two codes give ", 600001, 600002".
  EXPECT_EQ(ClipboardHook::Instance().Last(), std::optional<std::string>(", 600001, 600002"));

  // The margin button lists only the listing whose reason is the margin one, whatever choice the
  // combo holds; its net column stays empty.
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kMarginBuyId);
  ASSERT_EQ(Branches()->GetItemCount(), 1);
  EXPECT_EQ(Branches()->GetItemText(0, 1), "2024-06-05");
  EXPECT_EQ(Branches()->GetItemText(0, 3), "600005");
  EXPECT_EQ(Branches()->GetItemText(0, 4), kB);
  EXPECT_EQ(Branches()->GetItemText(0, 5), "67");
  EXPECT_EQ(Branches()->GetItemText(0, 7), "");
}

// Until a ChartLink is published, a right click only shows one message box.
TEST_F(SustainedBuyDlgTest, RightClicksHandTheCodeToTheChartLink) {
  BuildMarket();
  MakePages();
  Choose(0);
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kShowAllId);
  RightClick(Stocks()->viewport(), GuiDriver::CellCentre(Stocks(), 1, 0));
  std::vector<RecordedMessageBox> boxes = MessageBoxHook::Instance().TakeRecorded();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "“通达信联动”功能尚未完成，本次操作未执行。");
  PageRegistry::Instance().Publish<ChartLink>(PageSlot::ChartLink, &link_);
  // The recorded codes follow the order of the clicks: the stock list's row 1 (600002), then the
  // branch list's row 0 (600001 under show all). The click below the last branch row adds nothing.
  RightClick(Stocks()->viewport(), GuiDriver::CellCentre(Stocks(), 1, 0));
  RightClick(Branches()->viewport(), GuiDriver::CellCentre(Branches(), 0, 5));
  RightClick(Branches()->viewport(), QPoint(10, Branches()->viewport()->height() - 3));
  EXPECT_EQ(link_.codes, (std::vector<std::string>{"600002", "600001"}));
  EXPECT_TRUE(MessageBoxHook::Instance().TakeRecorded().empty());
}

// On an empty database every command lists nothing and shows no box.
TEST_F(SustainedBuyDlgTest, EmptyDatabaseMissingCounterAndAFailedRead) {
  MakePages();
  Choose(0);
  EXPECT_EQ(Stocks()->GetItemCount(), 0);
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kShowAllId);
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kMarginBuyId);
  EXPECT_EQ(Branches()->GetItemCount(), 0);
  EXPECT_TRUE(MessageBoxHook::Instance().TakeRecorded().empty());

  // Without the activity page the choice is still saved and nothing is listed.
  BuildMarket();
  counter_.reset();
  Choose(2);
  EXPECT_EQ(Stocks()->GetItemCount(), 0);
  EXPECT_EQ(Saved("YouZiChiXuBuy"), "2");

  // A count handed over while the database cannot be read: told once, nothing listed.
  CStockDayRow row;
  row.StockName = "浦发银行";
  row.StockCode = "600001";
  row.nCount = 2;
  g_StockActivity = {row};
  ASSERT_TRUE(builder_.Market().Execute("DROP TABLE StockInfo"));
  page_->OnStocksReady();
  EXPECT_EQ(Stocks()->GetItemCount(), 0);
  const std::vector<RecordedMessageBox> boxes = MessageBoxHook::Instance().TakeRecorded();
  ASSERT_EQ(boxes.size(), 1u);
  // Exactly one box appears, and its text starts with the page's query-failure prefix.
  EXPECT_EQ(boxes[0].text.rfind("数据库查询失败!", 0), 0u);
}

TEST_F(SustainedBuyDlgTest, SwallowsEnterAndEscapeAndShowsRealGlyphs) {
  BuildMarket();
  MakePages();
  Choose(1);
  GuiDriver::Click(page_.get(), CSustainedBuyDlg::kShowAllId);
  // PressKey returns true when the key is consumed; Escape in the combo and Return in the list
  // must not close the page.
  EXPECT_TRUE(GuiDriver::PressKey(Combo(), Qt::Key_Escape));
  EXPECT_TRUE(GuiDriver::PressKey(Stocks(), Qt::Key_Return));
  EXPECT_TRUE(page_->isVisible());
  QApplication::processEvents();
  // The screenshot is saved in the working directory so the glyphs can be looked at by eye.
  const QImage shot = GuiDriver::Grab(page_.get());
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir::current().absoluteFilePath("sustained_buy_page.png")));
  const QPoint net = GuiDriver::CellCentre(Branches(), 0, 7);
  // Row 0 under show all is kA's net of 19, so a pixel 25 px right of the net cell's centre must
  // be the painted red.
  EXPECT_EQ(GuiDriver::PixelAt(Branches()->viewport(), net.x() + 25, net.y()), RGB(200, 0, 0));
}
