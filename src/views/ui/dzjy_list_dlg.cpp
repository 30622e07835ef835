/*
 * Builds and drives the block-trade list page. The constructor lays out a day row, a numbers row
 * and a coloured list, then wires the buttons, the date picker and the list's double and right
 * presses to the handlers. Every listing goes through ShowDay or RunTradeQuery. Each loads the
 * branch marks, asks m_listing for lines, and then fills the table through ShowLines or clears it
 * through ShowFailedListing. m_strListedDay records the day on screen, so a date pick skips the
 * day already listed. Other pages reach the page through the registry once OnInitDialog has
 * published it; its entry points first switch the main and block-trade tabs to it.
 */
#include "views/ui/dzjy_list_dlg.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <array>
#include <atomic>

#include "platform/pages/main_window_iface.h"
#include "platform/pages/chart_link_iface.h"
#include "controls/ui/color_list_ctrl.h"
#include "controls/ui/page_widgets.h"
#include "platform/message_box.h"
#include "platform/page_registry.h"
#include "platform/feature_seam.h"
#include "platform/pages/dzjy_tabs_iface.h"
#include "platform/ui/qt_convert.h"
#include "records/branch_marks.h"
#include "settings/settings.h"
#include "storage/ado_database.h"
#include "storage/day_range.h"
#include "views/day_search.h"

namespace {

// Ids given to the page's widgets through MakeButton and MakeControl; the numbers beside the
// header's members are these same ids.
enum : int {
  kIdRows = 1000,
  kIdDays = 1001,
  kIdShowDay = 1007,
  kIdSearch = 1017,
  kIdTotals = 1048,
  kIdStockSearch = 1152,
  kIdBuyerSearch = 1153,
};

// The main window's tab of the block-trade window, and the list page's own tab in it.
constexpr int kMainTabIndex = 3;
constexpr int kListPageIndex = 0;

struct Column {
  const char* title;
  int width;
};
// Header text and pixel width for each column, in display order. Its size is
// kBlockTradeColumnCount, the same count FillBlockTradeList walks, so entry c titles texts[c] of
// every line.
constexpr std::array<Column, kBlockTradeColumnCount> kColumns{{{"行号", 40},
                                                                {"上榜日期", 80},
                                                                {"股票名称", 65},
                                                                {"股票代码", 65},
                                                                {"收盘价", 55},
                                                                {"成交价", 55},
                                                                {"溢价", 40},
                                                                {"成交数量", 65},
                                                                {"成交金额", 65},
                                                                {"买方营业部", 275},
                                                                {"卖方营业部", 275},
                                                                {"备注", 70}}};

// Counts PageBeep::Beep calls across the process. It is atomic so beeps from several threads are
// all counted; ResetCount sets it back to zero.
std::atomic<int> g_beepCount{0};

}  // namespace

void FillBlockTradeList(CColorListCtrl& list, const std::vector<BlockTradeLine>& lines) {
  // Repaints are off while the rows are rebuilt. The scope guard turns them on again on every way
  // out of the function.
  list.setUpdatesEnabled(false);
  const auto update = qScopeGuard([&list] { list.setUpdatesEnabled(true); });
  // The old rows go first, so an empty vector leaves an empty list.
  list.DeleteAllItems();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each line is inserted at its own index with the text of column 0. A negative row means the
    // insert failed, and that line's other cells are skipped.
    const int row = list.InsertItem(static_cast<int>(i), lines[i].texts[0]);
    if (row < 0) continue;
    for (int c = 0; c < kBlockTradeColumnCount; ++c) {
      const auto column = static_cast<std::size_t>(c);
      // InsertItem already wrote column 0, so only the later columns are set. A colour is applied
      // only where the line carries one; other cells keep the list's default.
      if (c > 0) list.SetItemText(row, c, lines[i].texts[column]);
      if (lines[i].colours[column]) list.SetCellColor(*lines[i].colours[column], row, c);
    }
  }
}

void PageBeep::Beep() {
  ++g_beepCount;
  QApplication::beep();
}
int PageBeep::Count() { return g_beepCount.load(); }
void PageBeep::ResetCount() { g_beepCount = 0; }

// Delegates with default-constructed services, so both constructors build the same widgets and
// connections.
CDzjyListDlg::CDzjyListDlg(QWidget* parent) : CDzjyListDlg(DzjyListServices{}, parent) {}

// The controls must exist before WatchControls connects to them. No data is read here; the first
// listing happens in OnInitDialog.
CDzjyListDlg::CDzjyListDlg(const DzjyListServices& services, QWidget* parent) : CServicedPage(services, parent) {
  SetPageDialogId(*this, IDD);
  BuildControls();
  WatchControls();
}

CDzjyListDlg::~CDzjyListDlg() {
  PageRegistry& registry = PageRegistry::Instance();
  // Clears the slot only while it still points at this page, so destroying an older page does not
  // remove a newer one published in its place.
  if (registry.Get<IDzjyListPage>(PageSlot::DzjyList) == this) registry.Unpublish(PageSlot::DzjyList);
}

void CDzjyListDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(6, 6, 6, 6);
  top->setSpacing(4);

  // Row 1: the day and its stepping, the search.
  auto* dayRow = new QHBoxLayout;
  // The picker and the previous and next buttons belong to the DayStepper this page owns. The page
  // only places them in the row and keeps a pointer to the picker.
  m_days = std::make_unique<DayStepper>(this, DayStepper::Style::Plain);
  m_datePicker = m_days->Picker();
  m_btnShowDay = MakeButton(this, kIdShowDay, "详细显示");
  m_editSearch = MakeControl<QLineEdit>(this, kIdSearch);
  m_editSearch->setMinimumWidth(260);
  m_editSearch->setMaximumWidth(420);
  m_btnStock = MakeButton(this, kIdStockSearch, "个股查询");
  m_btnBuyer = MakeButton(this, kIdBuyerSearch, "买方：营业部名称或部分关键字");
  dayRow->addWidget(m_datePicker);
  dayRow->addWidget(m_days->Prev());
  dayRow->addWidget(m_days->Next());
  dayRow->addWidget(m_btnShowDay);
  dayRow->addSpacing(16);
  dayRow->addWidget(MakeLabel(this, "搜索查询："));
  // Stretch factor 1 gives the search box the row's spare width, within its 260 to 420 pixel
  // limits.
  dayRow->addWidget(m_editSearch, 1);
  dayRow->addWidget(m_btnStock);
  dayRow->addWidget(m_btnBuyer);
  dayRow->addStretch(1);
  top->addLayout(dayRow);

  // Row 2: N days, the totals, the notes.
  auto* numberRow = new QHBoxLayout;
  m_editDays = MakeControl<QLineEdit>(this, kIdDays);
  m_editDays->setMaximumWidth(60);
  m_editRows = MakeControl<QLineEdit>(this, kIdRows);
  m_editRows->setMaximumWidth(60);
  m_btnTotals = MakeButton(this, kIdTotals, "合并数据");
  numberRow->addWidget(MakeLabel(this, "最近多少日数据："));
  numberRow->addWidget(m_editDays);
  numberRow->addSpacing(16);
  numberRow->addWidget(MakeLabel(this, "合并多少行/天："));
  numberRow->addWidget(m_editRows);
  numberRow->addWidget(m_btnTotals);
  numberRow->addSpacing(16);
  auto* notes = new QVBoxLayout;
  notes->setSpacing(0);
  notes->addWidget(MakeLabel(this, "1. 上面的“搜索查询”可以显示数据库中所有上榜数据。"));
  notes->addWidget(MakeLabel(this, "2. 双击下面列表中股票代码，可查询最近 N 日上榜数据。(N默认是60)"));
  numberRow->addLayout(notes, 1);
  top->addLayout(numberRow);

  m_list = MakeControl<CColorListCtrl>(this, kListId);
  m_list->setFont(ListFont());
  m_list->verticalHeader()->setVisible(false);
  // Row height is one line of the list font plus 4 pixels. It is measured after setFont, so it
  // follows that font.
  m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_list->font()).height() + 4);
  for (int c = 0; c < kBlockTradeColumnCount; ++c) {
    const Column& column = kColumns[static_cast<std::size_t>(c)];
    m_list->InsertColumn(c, column.title, LVCFMT_LEFT, column.width);
  }
  top->addWidget(m_list, 1);
}

void CDzjyListDlg::WatchControls() {
  connect(m_days->Prev(), &QPushButton::clicked, this, [this] { OnPrevDay(); });
  connect(m_days->Next(), &QPushButton::clicked, this, [this] { OnNextDay(); });
  connect(m_btnShowDay, &QPushButton::clicked, this, [this] { OnShowDay(); });
  connect(m_btnTotals, &QPushButton::clicked, this, [this] { OnTotalRows(); });
  connect(m_btnStock, &QPushButton::clicked, this, [this] { OnStockSearch(); });
  connect(m_btnBuyer, &QPushButton::clicked, this, [this] { OnBuyerSearch(); });
  // The picker's changes go to OnDateChange, which filters weekends and the day already listed.
  connect(m_datePicker, &QDateEdit::dateChanged, this, [this] { OnDateChange(); });
  connect(m_list, &CColorListCtrl::cellDoubleClicked, this, [this](int row, int column) { OnListDblClk(row, column); });
  // Only a press on a cell reaches OnListRClick, with that cell's row; a press on empty space does
  // nothing.
  WatchRightPress(m_list, [this](const QPoint& at) {
    const QModelIndex index = m_list->indexAt(at);
    if (index.isValid()) OnListRClick(index.row());
    return true;
  });
}

BOOL CDzjyListDlg::OnInitDialog() {
  // Publishing comes first, so other pages can call the page's entry points as soon as it is set
  // up.
  PageRegistry::Instance().Publish<IDzjyListPage>(PageSlot::DzjyList, this);
  m_editDays->setText(QStringLiteral("60"));
  // The edit and m_nDays both start at 60. The buyer and seller entries use m_nDays until a double
  // click rereads the edit.
  m_nDays = 60;
  const LocalTime now = Clock().Now();
  const std::string today = DayText(now.year, now.month, now.day);
  SetPickerDay(today);
  ShowDay(today);  // a weekend simply lists nothing
  SetEditTextFromStart(m_editSearch, kBlockTradeSearchHint);
  return TRUE;
}

// ---- days ----

std::string CDzjyListDlg::PickerDay() const { return m_days->Day(); }

void CDzjyListDlg::SetPickerDay(const std::string& day) { m_days->SetDay(day); }

void CDzjyListDlg::StepDay(int direction) {
  // When Step gives no day, nothing is listed and the current list stays on screen.
  if (const std::optional<std::string> day = m_days->Step(direction, TradeDayRule(Market()))) ShowDay(*day);
}

void CDzjyListDlg::OnPrevDay() { StepDay(-1); }

void CDzjyListDlg::OnNextDay() { StepDay(+1); }

void CDzjyListDlg::OnShowDay() {
  const std::string day = PickerDay();
  // The picked day is listed only when DayHasTrades confirms it; otherwise the press changes
  // nothing.
  if (DayHasTrades(Market(), day)) ShowDay(day);
}

void CDzjyListDlg::OnDateChange() {
  const QDate date = m_datePicker->date();
  const std::string day = PickerDay();
  // dayOfWeek gives 6 for Saturday and 7 for Sunday. A weekend pick only writes its note into
  // status pane 0 and keeps the current list.
  if (date.dayOfWeek() >= 6) {
    // A status note, not a box: typing a date changes it once per field.
    if (auto* bar = PageRegistry::Instance().Get<IStatusBar>(PageSlot::StatusBar)) {
      bar->SetPaneText(0, day + "不营业!");
    }
    return;
  }
  // Compared with the day actually listed, so a pick after stepping or a search
  // lists the day again.
  if (day != m_strListedDay) ShowDay(day);
}

// ---- listings ----

void CDzjyListDlg::ShowDay(const std::string& day) {
  // Marks are loaded again for each listing, so marks changed elsewhere appear on the next
  // listing.
  BranchMarks marks;
  marks.Load(Custom());
  // On failure the listed day is not set here; ShowFailedListing clears it and empties the table.
  if (!m_listing.ShowDay(Market(), day, marks)) return ShowFailedListing();
  m_strListedDay = day;
  ShowLines();
}

void CDzjyListDlg::RunTradeQuery(const BlockTradeQuery& query) {
  BranchMarks marks;
  marks.Load(Custom());
  if (!m_listing.RunTradeQuery(Market(), query, marks)) return ShowFailedListing();
  // A search result belongs to no single day, so the listed day is cleared. The next date pick
  // then lists its day even if that day was the last one listed.
  m_strListedDay.clear();
  ShowLines();
}

void CDzjyListDlg::ShowFailedListing() {
  m_strListedDay.clear();
  FillBlockTradeList(*m_list, m_listing.Lines());  // none
  m_editRows->clear();
  // Pane 1 reports the failure until a later ShowLines calls ResultShown.
  m_pane.SearchFailed();
}

void CDzjyListDlg::ShowLines() {
  FillBlockTradeList(*m_list, m_listing.Lines());
  // The rows edit is set to the listing's AddedCount, the number OnTotalRows later reads back.
  m_editRows->setText(QString::number(m_listing.AddedCount()));
  m_pane.ResultShown();
}

void CDzjyListDlg::OnTotalRows() {
  // The edit's text is passed to AppendTotals as typed, and the table is then refilled from all
  // the listing's lines.
  m_listing.AppendTotals(FromQString(m_editRows->text()));
  // The count stays the user's: a second press totals the same rows again.
  FillBlockTradeList(*m_list, m_listing.Lines());
}

// ---- searches ----

void CDzjyListDlg::OnStockSearch() {
  // For text StockSearchQuery cannot use, it gives no query; the page then only beeps and keeps
  // the current list.
  const std::optional<BlockTradeQuery> query = StockSearchQuery(FromQString(m_editSearch->text()));
  if (!query) {
    PageBeep::Beep();
    return;
  }
  RunTradeQuery(*query);
}

void CDzjyListDlg::OnBuyerSearch() {
  const std::optional<BlockTradeQuery> query = BuyerKeywordTradesQuery(FromQString(m_editSearch->text()));
  if (!query) {
    // A keyword the query builder rejects gets the warning box, and the list is left as it is.
    MessageBox(kKeywordTooShortText, g_strWindowTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  RunTradeQuery(*query);
}

void CDzjyListDlg::OnListDblClk(int row, int column) {
  // The day count is reread from its edit on every double click, before the row check, so a
  // changed edit takes effect even when the click misses a row.
  m_nDays = ParseLeadingInt(FromQString(m_editDays->text()));
  if (row < 0 || row >= m_list->GetItemCount()) return;
  // Only columns that RecentTradesByColumn maps to a search kind react; a double click on any
  // other column does nothing.
  const std::optional<RecentTradesBy> by = RecentTradesByColumn(column);
  if (!by) return;
  const std::string value = m_list->GetItemText(row, column);
  // The clicked value goes into the search box, so the search buttons can repeat or narrow the
  // search.
  SetEditTextFromStart(m_editSearch, value);
  RunTradeQuery(RecentTradesQuery(*by, value, Clock(), m_nDays));
}

void CDzjyListDlg::OnListRClick(int row) {
  if (row < 0 || row >= m_list->GetItemCount()) return;
  if (auto* link = RequireFeature<ChartLink>(PageSlot::ChartLink, kChartLinkFeatureName)) {
    // Column 3 is the stock code column in kColumns.
    link->FindChartWindow(m_list->GetItemText(row, 3));
  }
}

// ---- entries from other pages ----

void CDzjyListDlg::BringForward() {
  PageRegistry& registry = PageRegistry::Instance();
  // Switches the main window to the block-trade tab and that tab to this list page. Either switch
  // is skipped when its tab control is not in the registry.
  if (auto* tabs = registry.Get<IMainTabs>(PageSlot::MainTabCtrl)) tabs->SetCurSel(kMainTabIndex);
  if (auto* tabs = registry.Get<IDzjyTabs>(PageSlot::DzjyTabCtrl)) tabs->SetCurSel(kListPageIndex);
}

void CDzjyListDlg::ShowStockTrades(const std::string& stockCode) {
  BringForward();
  // Each entry brings the page forward before it queries, so the result is on screen.
  RunTradeQuery(StockCodeTradesQuery(stockCode));
}

void CDzjyListDlg::ShowBuyerTrades(const std::string& branchName) {
  BringForward();
  // The buyer and seller entries use the stored m_nDays and do not read the days edit.
  RunTradeQuery(RecentTradesQuery(RecentTradesBy::Buyer, branchName, Clock(), m_nDays));
}

void CDzjyListDlg::ShowSellerTrades(const std::string& branchName) {
  BringForward();
  RunTradeQuery(RecentTradesQuery(RecentTradesBy::Seller, branchName, Clock(), m_nDays));
}
