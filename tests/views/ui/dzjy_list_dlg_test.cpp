/*
 * Drives the block-trade list page CDzjyListDlg through its widgets by control id. The fixture
 * stores six trade rows over four days in a temporary folder's market database and builds the page
 * on a fixed clock. The tests cover the merged day listing and its totals block, stepping and
 * picking days, searches by stock code and by buyer keyword, and double-click searches within the
 * N days of edit 1001. They also cover the entry points other pages call, which switch tabs
 * through RecordingTabs. Statement counting checks that refused input never reaches the database.
 */
#include "views/ui/dzjy_list_dlg.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../../support/db_builder.h"
#include "../../support/fake_clock.h"
#include "../../support/gui_driver.h"
#include "../../support/recording_pages.h"
#include "../../support/temp_program_folder.h"
#include "controls/ui/color_list_ctrl.h"
#include "platform/page_registry.h"
#include "platform/pages/dzjy_tabs_iface.h"
#include "platform/ui/qt_convert.h"
#include "platform/ui/qt_ui_dispatcher.h"

namespace {

const std::string kBuyerA = "中信证券股份有限公司上海溧阳路证券营业部";
const std::string kBuyerB = "国泰君安证券股份有限公司上海江苏路证券营业部";
const std::string kSeller = "光大证券股份有限公司宁波解放南路证券营业部";

// One object implements both tab interfaces, so a single vector records every SetCurSel call in
// order; GetCurSel returns the last index or 0.
class RecordingTabs final : public IMainTabs, public IDzjyTabs {
 public:
  int SetCurSel(int index) override {
    selected.push_back(index);
    return 0;
  }
  int GetCurSel() const override { return selected.empty() ? 0 : selected.back(); }
  std::vector<int> selected;
};

class DzjyListTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetPageTestState(dispatcher_);
    // The beep counter is global, so it is reset to let the empty-search test count only its own
    // beep.
    PageBeep::ResetCount();
    // Today (Wednesday) one trade in two rows and a second stock; Monday, the Friday
    // before it and, 11 days earlier, the oldest stored day.
    builder_.AddTrade("2024-05-15", "600000", "浦发银行", 1, 10, 9.5, 100, 1500, kBuyerA, kSeller);
    builder_.AddTrade("2024-05-15", "600000", "浦发银行", 2, 10, 9.5, 50, 1000, kBuyerA, kSeller);
    builder_.AddTrade("2024-05-15", "000001", "平安银行", 1, 10, 10.5, 20, 300, kBuyerB, kSeller);
    builder_.AddTrade("2024-05-13", "300750", "宁德时代", 1, 180, 170, 10, 900, kBuyerB, kSeller);
    builder_.AddTrade("2024-05-10", "600000", "浦发银行", 1, 10, 9, 30, 700, kBuyerA, kSeller);
    // 2024-04-29 is the oldest stored day, 11 days before 2024-05-10.
    builder_.AddTrade("2024-04-29", "600036", "招商银行", 1, 30, 29, 40, 1200, kBuyerA, kSeller);
  }
  void TearDown() override {
    // The statement trace lambda captures this, so it is cleared before the fixture is destroyed.
    builder_.Market().SetStatementTrace(nullptr);
    PageRegistry::Instance().ResetForTests();
  }

  std::unique_ptr<CDzjyListDlg> MakePage() {
    auto page = std::make_unique<CDzjyListDlg>(DzjyListServices{.clock = &clock_, .market = &builder_.Market(), .custom = &builder_.User()});
    page->resize(1400, 600);
    page->InitDialog();
    page->show();
    EXPECT_TRUE(GuiDriver::WaitForExposed(page.get()));
    return page;
  }
  template <class W>
  W* Get(CDzjyListDlg& page, int id) {
    W* w = GuiDriver::FindAs<W>(&page, id);
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  CColorListCtrl* List(CDzjyListDlg& page) { return Get<CColorListCtrl>(page, 1136); }
  QString Edit(CDzjyListDlg& page, int id) { return Get<QLineEdit>(page, id)->text(); }
  // The day (column 1) of every trade line, totals lines left out.
  std::vector<std::string> Days(CDzjyListDlg& page) {
    std::vector<std::string> days;
    CColorListCtrl* list = List(page);
    for (int r = 0; r < list->GetItemCount(); ++r) {
      const std::string number = list->GetItemText(r, 0);
      if (!number.empty() && number != "------") days.push_back(list->GetItemText(r, 1));
    }
    return days;
  }
  void Pick(CDzjyListDlg& page, int y, int m, int d) { Get<QDateEdit>(page, 1111)->setDate(QDate(y, m, d)); }
  // Counts every statement the market database runs from here on, so tests can prove a refused
  // action queried nothing.
  void CountStatements() {
    builder_.Market().SetStatementTrace([this](const std::string&) { ++statements_; });
  }

  QtUiDispatcher dispatcher_;
  FakeClock clock_{2024, 5, 15};
  TempProgramFolder folder_;
  DbBuilder builder_{folder_.Path()};
  RecordingTabs tabs_;
  RecordingStatusBar status_;
  RecordingChartLink link_;
  int statements_ = 0;
};

}  // namespace

// ---- start-up and the day listing ----

TEST_F(DzjyListTest, StartsOnTodayWithMergedTradeTotalsAndHint) {
  auto page = MakePage();
  EXPECT_EQ(PageRegistry::Instance().Get<IDzjyListPage>(PageSlot::DzjyList), page.get());
  for (int id : {1000, 1001, 1003, 1004, 1007, 1017, 1048, 1111, 1136, 1152, 1153}) {
    EXPECT_NE(GuiDriver::Find(page.get(), id), nullptr) << id;
  }
  // N starts at 60, and the search edit starts with the hint text.
  EXPECT_EQ(Edit(*page, 1001), QStringLiteral("60"));
  EXPECT_EQ(FromQString(Edit(*page, 1017)), kBlockTradeSearchHint);
  EXPECT_EQ(page->Days(), 60);
  EXPECT_EQ(page->ListedDay(), "2024-05-15");
  CColorListCtrl* list = List(*page);
  // Today's two trades, 000001 and the merged 600000, are followed by a three-line totals block
  // whose amount is 2500 + 300 = 2800.
  ASSERT_EQ(list->GetItemCount(), 5);  // two trades and the totals block
  EXPECT_EQ(list->GetItemText(0, 3), "000001");
  EXPECT_EQ(list->GetItemText(1, 3), "600000");
  EXPECT_EQ(list->GetItemText(1, 7), "150");
  EXPECT_EQ(list->GetItemText(1, 8), "2500");  // 1500 + 1000 merged
  EXPECT_EQ(list->GetItemText(4, 8), "2800");
  // Edit 1000 shows the number of trade lines that were totalled, here 2.
  EXPECT_EQ(Edit(*page, 1000), QStringLiteral("2"));
  // The merged amount shows the band of its sum.
  EXPECT_EQ(list->Colours().Lookup(1, 8, list->GetBkColor()).background, RGB(250, 220, 0));
}

TEST_F(DzjyListTest, TotalsButtonTotalsTheFirstRowsOfEdit1000) {
  auto page = MakePage();
  // With 1000 set to 1, the totals button appends another totals block covering only the first
  // line, 000001's 300, and the edit keeps 1.
  Get<QLineEdit>(*page, 1000)->setText(QStringLiteral("1"));
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1048));
  CColorListCtrl* list = List(*page);
  ASSERT_EQ(list->GetItemCount(), 8);
  EXPECT_EQ(list->GetItemText(7, 8), "300");  // only 000001's line
  EXPECT_EQ(Edit(*page, 1000), QStringLiteral("1"));  // the user's count stays for a second press
}

// ---- stepping and picking ----

TEST_F(DzjyListTest, StepsOverWeekendsAndGapsUpToTheStoredDays) {
  auto page = MakePage();
  auto* picker = Get<QDateEdit>(*page, 1111);
  Pick(*page, 2024, 5, 13);
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1003));
  // From Monday 05-13 the step skips the weekend to Friday 05-10, and the listing then shows only
  // that day's trade.
  EXPECT_EQ(picker->date(), QDate(2024, 5, 10));  // Monday -> Friday
  EXPECT_EQ(Days(*page), std::vector<std::string>{"2024-05-10"});
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1003));
  EXPECT_EQ(picker->date(), QDate(2024, 4, 29));  // an 11-day gap crossed
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1003));
  EXPECT_EQ(picker->date(), QDate(2024, 4, 29));  // the oldest: nothing changes
  EXPECT_TRUE(Get<QPushButton>(*page, 1003)->isEnabled());
  Pick(*page, 2024, 5, 15);
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1004));
  EXPECT_EQ(picker->date(), QDate(2024, 5, 15));  // the newest: nothing changes
  EXPECT_TRUE(Get<QPushButton>(*page, 1004)->isEnabled());
}

TEST_F(DzjyListTest, WeekendPickTellsPaneZeroAndKeepsTheList) {
  PageRegistry::Instance().Publish<IStatusBar>(PageSlot::StatusBar, &status_);
  auto page = MakePage();
  // A weekend pick only reports in pane 0; the listed day and its five lines stay.
  Pick(*page, 2024, 5, 11);
  ASSERT_EQ(status_.texts.size(), 1u);
  EXPECT_EQ(status_.texts[0], std::make_pair(0, std::string("2024-05-11不营业!")));
  EXPECT_EQ(page->ListedDay(), "2024-05-15");
  EXPECT_EQ(List(*page)->GetItemCount(), 5);
}

TEST_F(DzjyListTest, AListingThatCannotBeReadLeavesNoLineOfTheOneBefore) {
  PageRegistry::Instance().Publish<IStatusBar>(PageSlot::StatusBar, &status_);
  auto page = MakePage();
  // With the table dropped, the read fails, leaving an empty list, an empty 1000 and no listed
  // day, and the failure text goes to pane 1.
  ASSERT_TRUE(builder_.Market().Execute("DROP TABLE DZJY"));
  Pick(*page, 2024, 5, 14);
  EXPECT_TRUE(List(*page)->GetItemCount() == 0 && Edit(*page, 1000).isEmpty() && page->ListedDay().empty());
  EXPECT_EQ(status_.Pane1(), "查询失败，请重试");
}

TEST_F(DzjyListTest, PickingTheDayAgainAfterStepAndSearchListsIt) {
  auto page = MakePage();
  Pick(*page, 2024, 5, 13);
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1003));
  Get<QLineEdit>(*page, 1017)->setText(QStringLiteral("600036"));
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1152));
  // A search result belongs to no single day, so ListedDay becomes empty; 1007 then lists the
  // picker's day again, 05-10 after the step.
  EXPECT_EQ(page->ListedDay(), "");
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1007));  // "详细显示" lists the picker's day again
  EXPECT_EQ(page->ListedDay(), "2024-05-10");
  Get<QLineEdit>(*page, 1017)->setText(QStringLiteral("600036"));
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1152));
  Pick(*page, 2024, 5, 13);
  EXPECT_EQ(page->ListedDay(), "2024-05-13");
  EXPECT_EQ(Days(*page), std::vector<std::string>{"2024-05-13"});
}

// ---- searches ----

TEST_F(DzjyListTest, StockSearchByCodeCoversEveryDayNewestFirst) {
  auto page = MakePage();
  Get<QLineEdit>(*page, 1017)->setText(QStringLiteral("600000"));
  // A code search ignores the picker and N, listing every stored day newest first.
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1152));
  EXPECT_EQ(Days(*page), (std::vector<std::string>{"2024-05-15", "2024-05-10"}));
}

TEST_F(DzjyListTest, EmptyStockSearchBeepsAndRunsNothing) {
  auto page = MakePage();
  Get<QLineEdit>(*page, 1017)->clear();
  CountStatements();
  // An empty search text beeps once and runs no statement, so the day listing stays.
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1152));
  EXPECT_EQ(PageBeep::Count(), 1);
  EXPECT_EQ(statements_, 0);
  EXPECT_EQ(List(*page)->GetItemCount(), 5);
}

TEST_F(DzjyListTest, ShortBuyerKeywordIsRefusedWithItsMessage) {
  auto page = MakePage();
  GuiDriver::TakeBoxes();
  Get<QLineEdit>(*page, 1017)->setText(QStringLiteral("中A"));
  CountStatements();
  // A two-character keyword mixing CJK and Latin is refused without a query, while two CJK
  // characters are accepted and match kBuyerB's trades on 05-15 and 05-13.
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1153));
  const auto boxes = GuiDriver::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kKeywordTooShortText);
  EXPECT_EQ(statements_, 0);

  Get<QLineEdit>(*page, 1017)->setText(QStringLiteral("国泰"));
  ASSERT_TRUE(GuiDriver::Click(page.get(), 1153));
  EXPECT_EQ(Days(*page), (std::vector<std::string>{"2024-05-15", "2024-05-13"}));
}

TEST_F(DzjyListTest, DoubleClickSearchesTheLastNDaysOfTheClickedCell) {
  auto page = MakePage();
  Get<QLineEdit>(*page, 1001)->setText(QStringLiteral("5"));
  // 600000's line today: column 3 searches its code within 5 days (05-10 is in).
  page->OnListDblClk(1, 3);
  EXPECT_EQ(page->Days(), 5);
  EXPECT_EQ(Edit(*page, 1017), QStringLiteral("600000"));
  EXPECT_EQ(Days(*page), (std::vector<std::string>{"2024-05-15", "2024-05-10"}));
  Get<QLineEdit>(*page, 1001)->setText(QStringLiteral("4"));
  // Row 0 here is a line of the previous search result, which is 600000's trade today.
  page->OnListDblClk(0, 3);  // 4 days: 05-10 is out
  EXPECT_EQ(Days(*page), std::vector<std::string>{"2024-05-15"});
  // Another column changes nothing but N.
  Get<QLineEdit>(*page, 1001)->setText(QStringLiteral("30"));
  // Column 4 starts no search; it only takes N from 1001, leaving the search text and the list as
  // they were.
  page->OnListDblClk(0, 4);
  EXPECT_EQ(page->Days(), 30);
  EXPECT_EQ(Edit(*page, 1017), QStringLiteral("600000"));
  EXPECT_EQ(Days(*page), std::vector<std::string>{"2024-05-15"});
}

TEST_F(DzjyListTest, RightPressOnALineShowsItsStockInTheChartingProgram) {
  auto page = MakePage();
  CColorListCtrl* list = List(*page);
  // Without a chart link, the right press shows one box; once the link is published, the same
  // press sends the line's code.
  const QPoint pos = list->visualRect(list->model()->index(1, 9)).center();
  GuiDriver::TakeBoxes();
  GuiDriver::Click(list->viewport(), Qt::RightButton, pos);  // the link is absent
  ASSERT_EQ(GuiDriver::TakeBoxes().size(), 1u);
  PageRegistry::Instance().Publish<ChartLink>(PageSlot::ChartLink, &link_);
  GuiDriver::Click(list->viewport(), Qt::RightButton, pos);
  EXPECT_EQ(link_.codes, std::vector<std::string>{"600000"});
}

// ---- entries from other pages ----

TEST_F(DzjyListTest, EntriesBringThePageForwardAndKeepTheSearchText) {
  auto page = MakePage();
  PageRegistry::Instance().Publish<IMainTabs>(PageSlot::MainTabCtrl, &tabs_);
  PageRegistry::Instance().Publish<IDzjyTabs>(PageSlot::DzjyTabCtrl, &tabs_);
  Get<QLineEdit>(*page, 1001)->setText(QStringLiteral("3"));
  // Column 7 behaves like column 4 and only sets N to 3, so the entries below search within 05-12
  // to 05-15.
  page->OnListDblClk(0, 7);  // N = 3
  const QString text = Edit(*page, 1017);

  page->ShowBuyerTrades(kBuyerB);
  // Each entry selects tab 3 on the main tabs and then tab 0 on the block-trade tabs, recorded in
  // that order.
  EXPECT_EQ(tabs_.selected, (std::vector<int>{3, 0}));
  EXPECT_EQ(Days(*page), (std::vector<std::string>{"2024-05-15", "2024-05-13"}));  // 2 days back: in
  page->ShowSellerTrades(kSeller);
  EXPECT_EQ(Days(*page).size(), 3u);  // 05-15 twice, 05-13
  // The stock entry lists 600036's 04-29 trade, which lies outside the 3-day window, and the
  // search edit keeps its earlier text.
  page->ShowStockTrades("600036");
  EXPECT_EQ(Days(*page), std::vector<std::string>{"2024-04-29"});
  EXPECT_EQ(tabs_.selected, (std::vector<int>{3, 0, 3, 0, 3, 0}));
  EXPECT_EQ(Edit(*page, 1017), text);
}
