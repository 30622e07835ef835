/*
 * Ranks branches (营业部) by the money they moved and fills list kListId with the result. The ranking
 * can cover today, yesterday, a picked weekday, the latest N days, a big-buyer query above a typed
 * threshold, or a repeat-buy statistic. Every ranking leaves its totals in g_BranchTotals, and
 * ShowRanking, the header's re-sort and the region buttons all rebuild the list from there, so a
 * failed search must clear them too. The day rankings and the N-day merge (under m_bBusy) run on
 * the interface thread. The big-buyer query and the repeat-buy run go through m_search on a worker
 * and publish their own fold only when shown. While either kind runs, RefuseWhileBusy turns every
 * other request away; OnInitDialog must run after construction, and its single-shot timer shows
 * today's ranking once.
 */
#include "analysis/ui/top_branch_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "analysis/province_table.h"
#include "analysis/repeat_buy_stats.h"
#include "analysis/stock_day_detail.h"
#include "analysis/ui/page_search.h"
#include "platform/pages/main_window_iface.h"
#include "controls/ui/color_list_ctrl.h"
#include "controls/ui/edit_ex.h"
#include "controls/ui/page_widgets.h"
#include "controls/ui/tip_wnd.h"
#include "controls/ui/wrap_layout.h"
#include "platform/feature_seam.h"
#include "platform/page_registry.h"
#include "platform/pages/tracker_page_iface.h"
#include "platform/ui/qt_convert.h"
#include "records/branch_marks.h"
#include "settings/settings.h"
#include "storage/ado_database.h"
#include "storage/day_range.h"

namespace {

// Control ids of the radios and buttons; the tip table and GetDlgItemAs find the controls by them.
enum : int {
  kIdToday = 1004,
  kIdYesterday = 1021,
  kId3Days = 1007,
  kId5Days = 10121,
  kId10Days = 1317,
  kId20Days = 10132,
  kId30Days = 1009,
  kId90Days = 1010,
  kIdTypedDays = 10141,
  kIdQuery = 1048,
  kIdRepeatBuy = 1092,
};

constexpr int kFirstShowingTimerId = 3;
// The big-buyer threshold the amount edit starts with, in 万元 as the edit's label says.
constexpr const char* kInitialAmount = "5000";

// A list column: its header title and the width handed to InsertColumn.
struct Column {
  const char* title;
  int width;
};
// Entries follow column order; FillRows colours columns 1 (营业部), 4 (总净买) and 7 (平均动用资金) of this
// order.
constexpr std::array<Column, kRankingColumnCount> kColumns{{{"序号", 41},
                                                            {"营业部", 310},
                                                            {"总买入", 85},
                                                            {"总卖出", 85},
                                                            {"总净买", 85},
                                                            {"总买卖", 85},
                                                            {"上榜次数", 70},
                                                            {"平均动用资金", 95},
                                                            {"买卖股票", 80}}};

// A merge radio: its control id, caption and the day count it hands to StartMerge.
struct MergeButton {
  int id;
  const char* text;
  int days;
};
// BuildControls lays these four to a row from grid column 2: 3日 to 20日 fill row 0, columns 2-5;
// 30日 and 90日 land on row 1, columns 2-3.
constexpr std::array<MergeButton, 6> kMergeButtons{{{kId3Days, "3日", 3},
                                                    {kId5Days, "5日", 5},
                                                    {kId10Days, "10日", 10},
                                                    {kId20Days, "20日", 20},
                                                    {kId30Days, "30日", 30},
                                                    {kId90Days, "90日", 90}}};

// A hover tip: the control it belongs to and its text.
struct Tip {
  int id;
  const char* text;
};
// Tips for today and the 3- to 30-day merges only; yesterday, 90日 and the typed count get none.
constexpr std::array<Tip, 6> kTips{{
    {kIdToday, "   可以发现当日大资金营业部 总买卖 及上榜次数   "},
    {kId3Days, "   合并3日数据，可以发现最近3日活跃的大资金营业部总买卖   "},
    {kId5Days, "   合并5日数据，可以发现最近5日活跃的大资金营业部总买卖    "},
    {kId10Days, "   合并10日数据，可以发现最近10日活跃的大资金营业部总买卖    "},
    {kId20Days, "   合并20日数据，可以发现最近一个月活跃的大资金营业部总买卖 "},
    {kId30Days, "   合并30日数据，可以发现最近30日活跃的大资金营业部总买卖 "},
}};

// The wait cursor for the rest of the scope.
auto WaitCursor() {
  // Callers keep the returned guard in a named const, so the cursor is restored on every return
  // from their scope.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// What a big-buyer query or a repeat-buy run computes off the interface thread: its
// own fold, which becomes g_BranchTotals when the result is shown.
template <class Result>
struct FoldedResult {
  Result result;
  BranchFold totals;
};

// The repeat-buy list's cells, made on the worker: a list of many rows costs the
// interface thread one insertion.
std::vector<std::vector<QString>> RepeatBuyCells(const std::vector<RepeatBuyListRow>& rows) {
  // One entry per row; each becomes five cells in list order: number, branch, stock name, stock
  // code, count.
  std::vector<std::vector<QString>> cells;
  cells.reserve(rows.size());
  for (const RepeatBuyListRow& row : rows) {
    cells.push_back({QString::number(row.number), ToQString(row.branch), ToQString(row.stockName),
                     ToQString(row.stockCode), QString::number(row.count)});
  }
  return cells;
}

// What the repeat-buy worker hands to the interface thread: the result with its own fold, plus the
// cells built on the worker.
struct RepeatBuyShown {
  FoldedResult<RepeatBuyStatsResult> folded;
  std::vector<std::vector<QString>> cells;
};

}  // namespace

// Delegates with default-constructed services.
CTopBranchDlg::CTopBranchDlg(QWidget* parent) : CTopBranchDlg(TopBranchServices{}, parent) {}

// m_search exists from construction, since every background ranking goes through it; the widgets
// are built here but get their columns and defaults only in OnInitDialog.
CTopBranchDlg::CTopBranchDlg(const TopBranchServices& services, QWidget* parent)
    : CServicedPage(services, parent), m_search(std::make_unique<PageSearch>("BranchRankingSearch")) {
  SetPageDialogId(*this, IDD);
  BuildControls();
}

CTopBranchDlg::~CTopBranchDlg() = default;

// The current date by the page's clock; the rankings are asked relative to this day.
std::string CTopBranchDlg::Today() const {
  const LocalTime now = Clock().Now();
  return DayText(now.year, now.month, now.day);
}

// Three boxes in a wrapping row (merge, big buyers, regions), then the unit label and the list,
// which takes the remaining height; each click is routed through a lambda to one handler.
void CTopBranchDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(6, 6, 6, 6);
  top->setSpacing(4);
  auto* boxes = new CWrapLayout(6);  // the boxes wrap on a narrow page

  auto* mergeBox =
      new QGroupBox(QStringLiteral("合并 N日 可以发现最近活跃的营业部，(双击下表中 总买入、总卖出、上榜次数 进行排序)"), this);
  auto* mergeGrid = new QGridLayout(mergeBox);
  // The group keeps the day radios exclusive, and KeepControlsOfSearch reads its checked button.
  auto* days = m_DayButtons = new QButtonGroup(this);
  auto addDay = [&](int id, const char* text, int row, int column) {
    auto* radio = MakeControl<QRadioButton>(mergeBox, id, QString::fromUtf8(text));
    days->addButton(radio);
    mergeGrid->addWidget(radio, row, column);
    return radio;
  };
  auto* today = addDay(kIdToday, "今日", 0, 0);
  auto* yesterday = addDay(kIdYesterday, "昨日", 0, 1);
  connect(today, &QRadioButton::clicked, this, [this] { OnToday(); });
  connect(yesterday, &QRadioButton::clicked, this, [this] { OnYesterday(); });
  for (std::size_t i = 0; i < kMergeButtons.size(); ++i) {
    const MergeButton& b = kMergeButtons[i];
    // Each merge radio captures its own day count in its lambda.
    auto* radio = addDay(b.id, b.text, static_cast<int>(i / 4), static_cast<int>(2 + i % 4));
    connect(radio, &QRadioButton::clicked, this, [this, n = b.days] { StartMerge(n); });
  }
  // The typed radio sits at row 1, column 0 with the days edit beside it; the edit is read only
  // when the radio is clicked.
  auto* typed = addDay(kIdTypedDays, "几日数据：", 1, 0);
  connect(typed, &QRadioButton::clicked, this, [this] { OnMergeTyped(); });
  m_DaysEdit = MakeControl<CEditEx>(mergeBox, kDaysEditId);
  m_DaysEdit->setMaximumWidth(60);
  mergeGrid->addWidget(m_DaysEdit, 1, 1);
  boxes->addWidget(mergeBox);

  auto* bigBox = new QGroupBox(QStringLiteral("大资金买入敢死队(TOP200)"), this);
  auto* bigRow = new QGridLayout(bigBox);
  bigRow->addWidget(MakeLabel(bigBox, "过滤金额(万元): "), 0, 0);
  m_AmountEdit = MakeControl<CEditEx>(bigBox, kAmountEditId);
  m_AmountEdit->setMinimumWidth(150);
  bigRow->addWidget(m_AmountEdit, 0, 1);
  auto* query = MakeButton(bigBox, kIdQuery, "查询");
  connect(query, &QPushButton::clicked, this, [this] { OnQueryBigBuyers(); });
  bigRow->addWidget(query, 0, 2);
  bigRow->addWidget(MakeLabel(bigBox, "指定日期显示:"), 1, 0);
  m_Picker = MakeControl<QDateEdit>(bigBox, kPickerId);
  SetUpDayPicker(m_Picker);
  // Every date change goes to OnDateChange, which ranks only a new weekday.
  connect(m_Picker, &QDateEdit::dateChanged, this, [this] { OnDateChange(); });
  bigRow->addWidget(m_Picker, 1, 1);
  auto* repeat = MakeButton(bigBox, kIdRepeatBuy, "游资买入一只股票2次以上的比率");
  connect(repeat, &QPushButton::clicked, this, [this] { OnRepeatBuyStats(); });
  bigRow->addWidget(repeat, 2, 0, 1, 3);
  boxes->addWidget(bigBox);

  auto* regionBox = new QGroupBox(QStringLiteral("按地域显示"), this);
  auto* regionGrid = new QGridLayout(regionBox);
  for (std::size_t i = 0; i < kRegionButtons.size(); ++i) {
    const RegionButton& region = kRegionButtons[i];
    auto* button = MakeButton(regionBox, region.id, region.caption);
    button->setMaximumWidth(48);
    connect(button, &QPushButton::clicked, this, [this, id = region.id] { OnRegion(id); });
    // Seven buttons to a row: the ninth (i = 8) goes to row 1, column 1.
    regionGrid->addWidget(button, static_cast<int>(i / 7), static_cast<int>(i % 7));
  }
  boxes->addWidget(regionBox);
  top->addLayout(boxes);

  top->addWidget(MakeLabel(this, "[单位：万元]"));
  m_list = MakeControl<CColorListCtrl>(this, kListId);
  m_list->setFont(ListFont());
  // The view never sorts itself: the order is the ranking's, and header double clicks re-sort
  // g_BranchTotals instead.
  m_list->setSortingEnabled(false);
  m_list->verticalHeader()->setVisible(false);
  // Row height is the list font's height plus 4.
  m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_list->font()).height() + 4);
  top->addWidget(m_list, 1);
  connect(m_list, &CColorListCtrl::cellDoubleClicked, this, [this](int row, int) { OnListDblClk(row); });
  connect(m_list->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int column) { OnHeaderDblClk(column); });

  // Started by OnInitDialog; after kFirstShowingMs its single timeout shows today's ranking.
  m_firstShowing = new QTimer(this);
  m_firstShowing->setSingleShot(true);
  m_firstShowing->setInterval(kFirstShowingMs);
  m_firstShowing->setProperty("timerId", kFirstShowingTimerId);
  connect(m_firstShowing, &QTimer::timeout, this, [this] { OnFirstShowing(); });
}

// Builds the city table the region buttons need, adds the columns, and sets the defaults: sort by
// total buy, today checked, not busy, amount 5000, picker on today.
BOOL CTopBranchDlg::OnInitDialog() {
  BuildCityProvinceTable();
  for (int c = 0; c < kRankingColumnCount; ++c) {
    const Column& column = kColumns[static_cast<std::size_t>(c)];
    m_list->InsertColumn(c, column.title, LVCFMT_LEFT, column.width);
  }
  m_nSortMode = kBranchSortByTotalBuy;
  GetDlgItemAs<QRadioButton>(kIdToday)->setChecked(true);
  m_bBusy = 0;
  SetEditText(m_AmountEdit, kInitialAmount);
  SetPickerDayQuietly(m_Picker, Today());
  // The first ranking runs from the timer, after this method has returned.
  m_firstShowing->start();

  m_TipWnd = new CTipWnd(this);
  m_TipWnd->SetParentWnd(this);
  for (const Tip& tip : kTips) m_TipWnd->AddTool(tip.id, {tip.text}, kPageTipBack, kPageTipText);
  // The page filters the events of every child except the tip window itself, so eventFilter can
  // drive the tips.
  for (QWidget* control : findChildren<QWidget*>()) {
    if (control != m_TipWnd) control->installEventFilter(this);
  }
  return TRUE;
}

// True from OnInitDialog until OnFirstShowing stops the timer.
bool CTopBranchDlg::IsFirstShowingPending() const { return m_firstShowing->isActive(); }

void CTopBranchDlg::SetEditText(CEditEx* edit, const std::string& text) { SetEditTextFromStart(edit, text); }

void CTopBranchDlg::ClearList() { m_list->DeleteAllItems(); }

void CTopBranchDlg::FillRows(const std::vector<BranchRankingRow>& rows) {
  // One repaint for the whole fill.
  m_list->setUpdatesEnabled(false);
  // The guard re-enables updates on return, which repaints once.
  const auto update = qScopeGuard([this] { m_list->setUpdatesEnabled(true); });
  m_list->DeleteAllItems();
  for (const BranchRankingRow& row : rows) {
    // Each row is appended at the end, its cells in kColumns order.
    const int r = m_list->InsertItem(m_list->GetItemCount(), row.cells[0]);
    for (int c = 1; c < kRankingColumnCount; ++c) m_list->SetItemText(r, c, row.cells[static_cast<std::size_t>(c)]);
    // The name colour is optional; net buy and average funds are always coloured.
    if (row.nameColour) m_list->SetCellColor(*row.nameColour, r, 1);
    m_list->SetCellColor(row.netColour, r, 4);
    m_list->SetCellColor(row.averageColour, r, 7);
  }
  // A shown list ends pane 1's notice, such as a shortage of days.
  m_pane.ResultShown();
}

// The cells come in already built and go in with one AppendRows call.
void CTopBranchDlg::FillRepeatBuyRows(std::vector<std::vector<QString>> cells) {
  m_list->setUpdatesEnabled(false);
  const auto update = qScopeGuard([this] { m_list->setUpdatesEnabled(true); });
  m_list->DeleteAllItems();
  m_list->AppendRows(std::move(cells));
  m_pane.ResultShown();
}

// Rebuilds the list from g_BranchTotals in its current order.
void CTopBranchDlg::ShowRanking() {
  const auto restore = WaitCursor();
  const std::vector<CBranchTotalsRow>& rows = g_BranchTotals.Rows();
  BranchMarks marks;
  // Marks are read only when there are rows; an empty total shows an empty list without reading
  // Custom().
  if (!rows.empty()) marks.Load(Custom());
  const BranchRankingView view = BuildRankingView(rows, marks);
  // A file that cannot be written is told; the list is filled all the same.
  WriteRankingFile(view.fileBytes);
  FillRows(view.rows);
}

// Ranked shows g_BranchTotals, which the ranking call filled; a failed query empties the list and
// reports the error; nothing to rank or too few days only empties it.
void CTopBranchDlg::ShowResult(const BranchRankingResult& result) {
  switch (result.status) {
    case RankingStatus::Ranked:
      ShowRanking();
      break;
    case RankingStatus::QueryFailed:
      ClearList();
      ShowQueryFailed(result.error);
      break;
    case RankingStatus::NothingToRank:
    case RankingStatus::NotEnoughDays:
      ClearList();
      break;
  }
}

// Ranks today into g_BranchTotals on the interface thread.
void CTopBranchDlg::OnToday() {
  if (RefuseWhileBusy()) return;
  const auto restore = WaitCursor();
  ShowResult(RankToday(Market(), Today(), g_BranchTotals));
}

void CTopBranchDlg::OnYesterday() {
  if (RefuseWhileBusy()) return;
  ShowResult(RankYesterday(Market(), Today(), g_BranchTotals));
}

// Ranks the picked day; a date that does not parse, a weekend (dayOfWeek 0 or 6), or the day last
// ranked from the picker ranks nothing.
void CTopBranchDlg::OnDateChange() {
  if (RefuseWhileBusy()) return;
  const std::string day = PickerDayText(m_Picker);
  const std::optional<std::int64_t> number = DayNumberOf(day);
  if (!number) return;
  const int weekday = CivilFromDays(*number).dayOfWeek;
  if (weekday == 0 || weekday == 6) return;
  if (day == m_strShownDay) return;
  // m_strShownDay is set only here, so it remembers the picker's last ranked day.
  m_strShownDay = day;
  ShowResult(RankDay(Market(), day, g_BranchTotals));
}

// The query runs on a worker against its own fold; g_BranchTotals stays as it was until the result
// is shown.
void CTopBranchDlg::OnQueryBigBuyers() {
  if (RefuseWhileBusy()) return;
  KeepControlsOfSearch();
  CADODataBase* market = &Market();
  m_search->Start(
      false,
      [market, threshold = FromQString(m_AmountEdit->text())] {
        market->InterruptWhenClosing();
        FoldedResult<BranchRankingResult> folded;
        folded.result = QueryBigBuyers(*market, threshold, folded.totals);
        return folded;
      },
      [this](FoldedResult<BranchRankingResult>& folded) {
        // Only here, on the interface thread, does the worker's fold replace g_BranchTotals.
        g_BranchTotals = std::move(folded.totals);
        ShowResult(folded.result);
      },
      [this] { ClearFailedSearch(); });
}

// Busy means a merge on this thread (m_bBusy) or a background search.
bool CTopBranchDlg::IsBusy() const { return m_bBusy != 0 || IsSearchRunning(); }

bool CTopBranchDlg::IsSearchRunning() const { return m_search->IsRunning(); }

// True means drop the request. During a search it also undoes the click: the checked radio and the
// picker day go back to those saved when the search started; while only m_bBusy is set nothing is
// restored.
bool CTopBranchDlg::RefuseWhileBusy() {
  if (!IsBusy()) return false;
  if (IsSearchRunning()) {
    if (m_dayOfSearch != nullptr) m_dayOfSearch->setChecked(true);
    if (PickerDayText(m_Picker) != m_pickerDayOfSearch) SetPickerDayQuietly(m_Picker, m_pickerDayOfSearch);
  }
  return true;
}

// Called before each m_search->Start, so RefuseWhileBusy can put the controls back.
void CTopBranchDlg::KeepControlsOfSearch() {
  m_dayOfSearch = m_DayButtons->checkedButton();
  m_pickerDayOfSearch = PickerDayText(m_Picker);
}

// Only merges of at least kLongWaitDays days warn of the wait.
void CTopBranchDlg::ShowLongWait(int days) {
  if (days >= kLongWaitDays) ShowStatus(kLongWaitText);
}

// The merge's progress and shortage go to pane 1 of the status bar: edit 1006 keeps
// the user's threshold for the next query.
void CTopBranchDlg::ShowStatus(const std::string& text) { m_pane.Show(text); }

// Merges the latest `days` trading days on the interface thread. m_bBusy is 1 for the call, and
// the guard resets it on every return. The list is cleared first, and g_nDaysFound and
// g_nDayOffset are zeroed, then taken from the walk.
void CTopBranchDlg::StartMerge(int days) {
  if (RefuseWhileBusy()) return;
  m_bBusy = 1;
  const auto idle = qScopeGuard([this] { m_bBusy = 0; });
  ShowLongWait(days);
  g_nDaysFound = 0;
  g_nDayOffset = 0;
  ClearList();
  const auto restore = WaitCursor();
  const BranchRankingResult result = MergeDays(Market(), Today(), days, m_nSortMode, g_BranchTotals);
  g_nDaysFound = result.walk.daysFound;
  g_nDayOffset = result.walk.dayOffset;
  switch (result.status) {
    case RankingStatus::Ranked:
      // Pane 1 gets the sort's text, then the done text.
      ShowStatus(SortingText(m_nSortMode, result.branchesBeforeSort));
      ShowStatus(kSortDoneText);
      ShowRanking();
      break;
    case RankingStatus::NotEnoughDays:
      // The shortage notice stays until a ranking is shown.
      m_pane.ShowNotice(NotEnoughDaysText(result.walk.daysFound));
      break;
    case RankingStatus::QueryFailed:
      ShowQueryFailed(result.error);
      break;
    case RankingStatus::NothingToRank:
      break;
  }
}

// The typed count is read when the radio is clicked.
void CTopBranchDlg::OnMergeTyped() { StartMerge(ParseLeadingInt(FromQString(m_DaysEdit->text()))); }

void CTopBranchDlg::OnRepeatBuyStats() { StartRepeatBuyStats(kRepeatBuyDays); }

// Switches the sort mode to times listed before running, then keeps the controls and clears the
// list so nothing older shows while the worker runs.
void CTopBranchDlg::StartRepeatBuyStats(int days) {
  if (RefuseWhileBusy()) return;
  m_nSortMode = kBranchSortByTimes;
  KeepControlsOfSearch();
  ShowLongWait(days);
  ClearList();
  // The Buy2Times rows and the trace file are written by the worker, before the list
  // is filled, as the statistics always did.
  CADODataBase* market = &Market();
  m_search->Start(
      days >= kLongWaitDays,
      [market, today = Today(), days] {
        market->InterruptWhenClosing();
        RepeatBuyShown shown;
        FoldedResult<RepeatBuyStatsResult>& folded = shown.folded;
        // The list's cells are made while the trace file is written.
        folded.result = RunRepeatBuyStats(*market, today, days, folded.totals, 0,
                                          [&shown](const std::vector<RepeatBuyListRow>& rows) {
                                            shown.cells = RepeatBuyCells(rows);
                                          });
        return shown;
      },
      [this](RepeatBuyShown& shown) {
        // The fold and the walk counts are published even when the query failed or the walk fell
        // short; only a complete walk fills the list.
        FoldedResult<RepeatBuyStatsResult>& folded = shown.folded;
        g_BranchTotals = std::move(folded.totals);
        const RepeatBuyStatsResult& result = folded.result;
        g_nDaysFound = result.walk.daysFound;
        g_nDayOffset = result.walk.dayOffset;
        if (result.queryFailed) return;  // told already; nothing is listed
        if (!result.walk.complete) {
          m_pane.ShowNotice(NotEnoughDaysText(result.walk.daysFound));
          return;
        }
        FillRepeatBuyRows(std::move(shown.cells));
      },
      [this] { ClearFailedSearch(); });
}

void CTopBranchDlg::ClearFailedSearch() {
  // The regions and the header's sort would show the older ranking again.
  g_BranchTotals.Clear();
  ClearList();
}

// A region with a negative province is the one city its caption names; any other region ranks its
// province's cities from RegionKeys. An id not in kRegionButtons does nothing.
void CTopBranchDlg::OnRegion(int buttonId) {
  if (RefuseWhileBusy()) return;
  for (const RegionButton& region : kRegionButtons) {
    if (region.id != buttonId) continue;
    if (region.province < 0) {
      ShowRegionCity(region.caption);
    } else {
      ShowRegionProvince(RegionKeys(buttonId));
    }
    return;
  }
}

void CTopBranchDlg::ShowRegionCity(const std::string& key) { ShowRegionProvince({key}); }

// Filters the current g_BranchTotals by the given cities without ranking again.
void CTopBranchDlg::ShowRegionProvince(const std::vector<std::string>& cities) {
  const auto restore = WaitCursor();
  const std::vector<CBranchTotalsRow>& rows = g_BranchTotals.Rows();
  BranchMarks marks;
  if (!rows.empty()) marks.Load(Custom());
  FillRows(RegionView(rows, cities, marks));
}

void CTopBranchDlg::OnListDblClk(int row) {
  // A row outside the list does nothing; column 1, the branch name, goes to the tracker page when
  // RequireFeature returns it.
  if (row < 0 || row >= m_list->GetItemCount()) return;
  const std::string branch = m_list->GetItemText(row, 1);
  if (auto* tracker = RequireFeature<ITrackerPage>(PageSlot::Tracker, kTrackerFeatureName)) {
    tracker->OnTrackBranch(branch);
  }
}

// Only columns kBranchSortByTotalBuy to kBranchSortByAverageFunds re-sort, and the column index
// itself becomes the sort mode. A double click with the right button held is ignored. Both checks
// come before RefuseWhileBusy, so an ignored click leaves the controls untouched.
void CTopBranchDlg::OnHeaderDblClk(int column) {
  if (column < kBranchSortByTotalBuy || column > kBranchSortByAverageFunds) return;
  if (QApplication::mouseButtons() & Qt::RightButton) return;
  if (RefuseWhileBusy()) return;
  m_nSortMode = column;
  g_BranchTotals.SortBranches(column);
  ShowRanking();
}

void CTopBranchDlg::OnFirstShowing() {
  // Stopping the timer makes IsFirstShowingPending false from here on.
  m_firstShowing->stop();
  // A search started before it: its result is the list's.
  if (RefuseWhileBusy()) return;
  // A database the start could not open was told then: no second box about it.
  if (!Market().IsOpen()) return;
  // Today's ranking, then sorted by total buy: shown once, so a failed mark lookup
  // is told once.
  const auto restore = WaitCursor();
  const BranchRankingResult result = RankToday(Market(), Today(), g_BranchTotals);
  if (result.status == RankingStatus::QueryFailed) {
    ShowResult(result);
    return;
  }
  // Any status other than a failed query sorts by total buy and shows whatever g_BranchTotals now
  // holds.
  g_BranchTotals.SortBranches(kBranchSortByTotalBuy);
  ShowRanking();
}

bool CTopBranchDlg::eventFilter(QObject* watched, QEvent* event) {
  // Tip handling sees each filtered event first; what it consumes never reaches CPage.
  if (FilterPageControlEvent(m_TipWnd, this, watched, event)) return true;
  return CPage::eventFilter(watched, event);
}
