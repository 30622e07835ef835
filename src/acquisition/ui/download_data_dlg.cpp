/*
 * Builds the download page and connects its controls to a DownloadEngine. BuildControls lays out
 * the range radios, the source choice, the message list and the stored-days table, and wires each
 * button to a handler. OnInitDialog assembles the engine and its jobs from the services passed in,
 * or from owned defaults. Handlers read the controls and forward to the engine or the block-trade
 * job. The engine and jobs report back through the sink methods, each of which queues its widget
 * change on the UI dispatcher behind the alive_ guard. engine_ stays null when no dispatcher
 * exists, so every handler checks it first.
 */
#include "acquisition/ui/download_data_dlg.h"

#include "acquisition/block_trade_job.h"
#include "acquisition/exchange_day_job.h"
#include "acquisition/unset_source_guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/pages/main_window_iface.h"
#include "controls/ui/bitmap_button_ex.h"
#include "controls/ui/color_list_box.h"
#include "controls/ui/page_widgets.h"
#include "controls/ui/xp_group_box.h"
#include "platform/app_paths.h"
#include "platform/debug_log.h"
#include "platform/message_box.h"
#include "platform/page_registry.h"
#include "platform/ui/qt_convert.h"
#include "platform/worker_registry.h"
#include "settings/settings.h"
#include "storage/ado_database.h"
#include "storage/ini_file.h"

namespace {

// One range choice: dialog control id, caption, and days, where a positive value is a range of
// that many days.
struct RangeRadio {
  int id;
  const char* caption;
  int days;  // 0: today; -1: the chosen date
};
// The ids double as QButtonGroup ids. 1014 is the chosen-date radio that OnPickDate and
// OnStartDownload look up by id.
constexpr RangeRadio kRangeRadios[] = {{105, "今日", 0},     {107, "3日", 3},     {108, "5日", 5},
                                       {109, "10日", 10},    {110, "20日", 20},   {1004, "30日", 30},
                                       {1005, "90日", 90},   {1009, "180日", 180}, {1010, "365日", 365},
                                       {1014, "指定日期", -1}};

struct DayColumn {
  const char* title;
  int width;
};
// Titles and widths used by InitDayList; setStoredDays fills only columns 0 to 4.
constexpr DayColumn kDayColumns[] = {{"序号", 50},     {"日期", 100},       {"上榜数量", 90}, {"完成", 60},
                                     {"沪市上榜", 80}, {"深市上榜", 80},   {"创业板上榜", 90}, {"大宗交易", 80},
                                     {"是节假日", 80}};

// Our own images for the two bitmap buttons: a green downward arrow, a red cross.
QImage StartImage() {
  // Transparent background so only the shapes show: a 4x8 shaft from y 1, then a triangle from y 8
  // to y 15.
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 140, 60));
  p.drawRect(6, 1, 4, 8);
  p.drawPolygon(QPolygon({QPoint(2, 8), QPoint(14, 8), QPoint(8, 15)}));
  return image;
}

QImage ClearImage() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // A 3-pixel red pen drawing both diagonals of a 10x10 square.
  p.setPen(QPen(QColor(200, 0, 0), 3));
  p.drawLine(3, 3, 12, 12);
  p.drawLine(12, 3, 3, 12);
  return image;
}

// A width of 0 leaves the width to the layout.
QLineEdit* ReadOnlyEdit(QWidget* parent, int id, int width) {
  auto* edit = new QLineEdit(parent);
  CPage::SetDlgCtrlID(edit, id);
  edit->setReadOnly(true);
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}

QPushButton* Button(QWidget* parent, int id, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  CPage::SetDlgCtrlID(button, id);
  return button;
}

}  // namespace

// Delegates with empty services, so OnInitDialog falls back to the program's own collaborators.
CDownloadDataDlg::CDownloadDataDlg(QWidget* parent) : CDownloadDataDlg(DownloadPageServices{}, parent) {}

CDownloadDataDlg::CDownloadDataDlg(const DownloadPageServices& services, QWidget* parent)
    : CPage(parent), services_(services) {
  SetPageDialogId(*this, IDD);
  BuildControls();
}

CDownloadDataDlg::~CDownloadDataDlg() {
  // The engine goes first because its road holds raw pointers to the owned jobs, which are
  // released only after it.
  engine_.reset();
  ownBlockTrades_.reset();
  ownExchangeDays_.reset();
  // The jobs are gone: no worker queues for this page any more.
  alive_.reset();
}

void CDownloadDataDlg::BuildControls() {
  auto* grid = new QGridLayout(this);

  // "数据下载": what to download.
  auto* downloadBox = new QGroupBox(QStringLiteral("数据下载"), this);
  auto* downloadGrid = new QGridLayout(downloadBox);
  rangeGroup_ = new QButtonGroup(this);
  // Five radios per grid row. After the ten radios, column is 0 and row is 2, so the date picker
  // goes at row 2, columns 0-1, and the action row at row 3.
  int column = 0, row = 0;
  for (const RangeRadio& r : kRangeRadios) {
    auto* radio = new QRadioButton(QString::fromUtf8(r.caption), downloadBox);
    SetDlgCtrlID(radio, r.id);
    rangeGroup_->addButton(radio, r.id);
    downloadGrid->addWidget(radio, row, column);
    if (++column == 5) {
      column = 0;
      ++row;
    }
  }
  datePicker_ = new QDateEdit(downloadBox);
  SetDlgCtrlID(datePicker_, 1015);
  SetUpDayPicker(datePicker_);
  downloadGrid->addWidget(datePicker_, row, column, 1, 2);
  auto* elapsedLabel = new QLabel(QStringLiteral("下载用时："), downloadBox);
  elapsed_ = ReadOnlyEdit(downloadBox, 1011, 0);
  startButton_ = new CBitmapButtonEx(QStringLiteral("开始下载"), downloadBox);
  SetDlgCtrlID(startButton_, 1006);
  clearButton_ = new CBitmapButtonEx(QStringLiteral("清空数据"), downloadBox);
  SetDlgCtrlID(clearButton_, 1008);
  auto* actions = new QHBoxLayout;
  actions->addWidget(elapsedLabel);
  actions->addWidget(elapsed_, 1);
  actions->addWidget(startButton_);
  actions->addWidget(clearButton_);
  // The action row spans all five radio columns.
  downloadGrid->addLayout(actions, row + 1, 0, 1, 5);
  grid->addWidget(downloadBox, 0, 0);

  // "数据源选择".
  auto* sourceBox = new QGroupBox(QStringLiteral("数据源选择"), this);
  auto* sourceLayout = new QVBoxLayout(sourceBox);
  source1_ = new QRadioButton(QStringLiteral("财经数据中心"), sourceBox);
  SetDlgCtrlID(source1_, 111);
  source2_ = new QRadioButton(QStringLiteral("交易所公告"), sourceBox);
  SetDlgCtrlID(source2_, 112);
  sourceLayout->addWidget(source1_);
  sourceLayout->addWidget(source2_);
  // A separate group keeps the two sources mutually exclusive; its ids equal the control ids 111
  // and 112.
  auto* sourceButtons = new QButtonGroup(this);
  sourceButtons->addButton(source1_, 111);
  sourceButtons->addButton(source2_, 112);
  grid->addWidget(sourceBox, 0, 1);

  // The message list inside the hint frame.
  hintBox_ = new CXPGroupBox(this);
  hintBox_->Create("运行提示--(注意:节假日无数据，会显示红色提示，这个显示正常)", CRect(0, 0, 400, 300), this, 1151);
  auto* hintLayout = new QVBoxLayout(hintBox_);
  // The 22-pixel top margin keeps the list below the frame's caption.
  hintLayout->setContentsMargins(8, 22, 8, 8);
  messages_ = new CColorListBox(hintBox_);
  SetDlgCtrlID(messages_, 1000);
  hintLayout->addWidget(messages_);
  progress_ = ReadOnlyEdit(hintBox_, 1012, 0);
  hintLayout->addWidget(progress_);
  auto* logButtons = new QHBoxLayout;
  auto* clearLog = Button(hintBox_, 1050, "清空显示");
  auto* fillMissing = Button(hintBox_, 1013, "补全数据");
  logButtons->addWidget(fillMissing);
  logButtons->addStretch(1);
  logButtons->addWidget(clearLog);
  hintLayout->addLayout(logButtons);
  grid->addWidget(hintBox_, 1, 0);

  // The stored days.
  auto* storedBox = new QWidget(this);
  auto* storedLayout = new QVBoxLayout(storedBox);
  storedLayout->setContentsMargins(0, 0, 0, 0);
  days_ = new QTableWidget(storedBox);
  SetDlgCtrlID(days_, 1119);
  storedLayout->addWidget(days_, 1);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel(QStringLiteral("数据库中下载的数据共："), storedBox));
  storedCount_ = ReadOnlyEdit(storedBox, 1001, 60);
  countRow->addWidget(storedCount_);
  countRow->addWidget(new QLabel(QStringLiteral("天"), storedBox));
  countRow->addStretch(1);
  storedLayout->addLayout(countRow);
  auto* dayButtons = new QHBoxLayout;
  auto* deleteDay = Button(storedBox, 1007, "删除某日数据");
  auto* blockTrades = Button(storedBox, 1048, "补全大宗交易");
  showAll_ = new QCheckBox(QStringLiteral("显示所有数据"), storedBox);
  SetDlgCtrlID(showAll_, 1002);
  dayButtons->addWidget(deleteDay);
  dayButtons->addWidget(blockTrades);
  dayButtons->addWidget(showAll_);
  dayButtons->addStretch(1);
  storedLayout->addLayout(dayButtons);
  storedLayout->addWidget(new QLabel(QStringLiteral("为提高运行速度，只显示50天数据"), storedBox));
  grid->addWidget(storedBox, 1, 1);
  grid->setRowStretch(1, 1);
  // The left column takes 3 parts of the width and the right column 2.
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);

  // Each connection uses this page as its context, so it is dropped when the page is destroyed.
  connect(startButton_, &QPushButton::clicked, this, [this] { OnStartDownload(); });
  connect(clearButton_, &QPushButton::clicked, this, [this] { OnClearData(); });
  connect(deleteDay, &QPushButton::clicked, this, [this] { OnDeleteDay(); });
  connect(blockTrades, &QPushButton::clicked, this, [this] { OnFillBlockTrades(); });
  connect(clearLog, &QPushButton::clicked, this, [this] { OnClearLog(); });
  connect(fillMissing, &QPushButton::clicked, this, [this] { OnFillMissing(); });
  connect(showAll_, &QCheckBox::clicked, this, [this] { OnShowAll(); });
  // Clicking any range radio only re-evaluates whether the date picker is enabled.
  connect(rangeGroup_, &QButtonGroup::idClicked, this, [this](int) { OnPickDate(); });
  connect(source1_, &QRadioButton::clicked, this, [this] { OnDataSource(1); });
  connect(source2_, &QRadioButton::clicked, this, [this] { OnDataSource(2); });
}

void CDownloadDataDlg::InitDayList() {
  // Count, titles and widths all come from kDayColumns, so they stay in step.
  days_->setColumnCount(static_cast<int>(std::size(kDayColumns)));
  QStringList titles;
  for (const DayColumn& c : kDayColumns) titles << QString::fromUtf8(c.title);
  days_->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < static_cast<int>(std::size(kDayColumns)); ++i) days_->setColumnWidth(i, kDayColumns[i].width);
  days_->setShowGrid(true);
  days_->setSelectionBehavior(QAbstractItemView::SelectRows);
  days_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Read-only, single whole-row selection, so OnDeleteDay reads exactly one day from column 1.
  days_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  days_->verticalHeader()->setVisible(false);
}

BOOL CDownloadDataDlg::OnInitDialog() {
  // The services the tests bring, else the program's own.
  IClock& clock = services_.clock ? *services_.clock : DefaultClock();
  ISleeper& sleeper = services_.sleeper ? *services_.sleeper : DefaultSleeper();
  CADODataBase& db = services_.db ? *services_.db : g_ADODatabase;
  if (services_.fetcher == nullptr) {
    ownSession_ = std::make_unique<InternetSession>(sleeper, clock);
    ownFetcher_ = std::make_unique<SessionFetcher>(*ownSession_, HttpOptions{});
  }
  SourceHosts hosts = SourceHosts::FromIni(AppPath(kSettingsFileName));
  // A source still at its placeholder address is asked nothing; the page says so once.
  sourceGuard_ =
      std::make_unique<UnsetSourceGuard>(services_.fetcher ? *services_.fetcher : *ownFetcher_, hosts, *this);
  // Everything below fetches through the guard, not through the fetcher it wraps.
  HttpFetcher& fetcher = *sourceGuard_;
  IUiDispatcher* ui = PageRegistry::Instance().Dispatcher();
  // Without a dispatcher no jobs or engine are built. engine_ stays null, and the page shows the
  // "cannot start" line further down.
  if (ui != nullptr) {
    // The engine and the exchange-day job are handed the same road; the engine's
    // schedule is filled in below.
    DownloadRoadDeps road{
        .clock = clock,
        .sleeper = sleeper,
        .fetcher = fetcher,
        .db = db,
        .sink = *this,
        .ui = *ui,
        .pages = PageRegistry::Instance(),
        .workers = WorkerRegistry::Instance(),
        .hosts = hosts,
        .onDbWrite = services_.onDbWrite,
    };
    if (services_.exchangeDays == nullptr) {
      ownExchangeDays_ = std::make_unique<ExchangeDayJob>(road);
    }
    if (services_.blockTrades == nullptr) {
      ownBlockTrades_ = std::make_unique<BlockTradeJob>(BlockTradeJobDeps{
          .sleeper = sleeper,
          .fetcher = fetcher,
          .db = db,
          .sink = *this,
          .ui = *ui,
          .workers = WorkerRegistry::Instance(),
          .hosts = hosts,
      });
    }
    // Injected jobs take precedence over the owned ones; the road keeps only raw pointers.
    road.blockTrades = services_.blockTrades ? services_.blockTrades : ownBlockTrades_.get();
    road.exchangeDays = services_.exchangeDays ? services_.exchangeDays : ownExchangeDays_.get();
    // Reads the global at each call, so a source picked later through OnDataSource reaches the
    // engine without rebuilding it.
    road.dataSource = [] { return static_cast<int>(g_nDataSource); };
    road.startupPeriodMs = services_.startupPeriodMs;
    road.runPeriodMs = services_.runPeriodMs;
    engine_ = std::make_unique<DownloadEngine>(std::move(road));
  }

  // Starts on the today radio, so the date picker stays disabled until the chosen-date radio is
  // picked.
  GetDlgItemAs<QRadioButton>(105)->setChecked(true);
  datePicker_->setEnabled(false);
  const LocalTime today = clock.Now();
  // The picker starts at the clock's today, which is the injected clock when tests supply one.
  datePicker_->setDate(QDate(today.year, today.month, today.day));
  // Any stored source other than 2 shows the first source as checked.
  if (g_nDataSource == 2) {
    source2_->setChecked(true);
  } else {
    source1_->setChecked(true);
  }
  InitDayList();

  messages_->AddString("每天17:20以后，可下载当日数据!!!");
  messages_->AddString("  ");
  messages_->SelectLast();
  messages_->AddString("程序启动后，自动下载最近30日数据！", kLineDarkBlue);
  messages_->AddString("自动生成30日Velkor数据", kLineDarkBlue);
  messages_->AddString("如果出现红字字体提示，请重新下载数据！！！！！！！", kLineBlue);
  messages_->AddString("  ");
  messages_->SelectLast();

  startButton_->SetIcon(StartImage());
  startButton_->SetTooltipText("开始下载Velkor数据");
  clearButton_->SetIcon(ClearImage());
  clearButton_->SetTooltipText("清空数据库中数据");
  hintBox_->SetCaptionTextColor(RGB(255, 0, 0)).SetFontBold(true);

  if (engine_) {
    engine_->StartStartupRun();
  } else {
    messages_->AddString("下载功能无法启动!", kLineRed);
  }
  return TRUE;
}

// Only timer id 1 is ever started (see startTimer), and it is handed to the engine.
void CDownloadDataDlg::OnTimer(UINT id) {
  if (engine_) engine_->OnTimer(id);
}

// Checks every radio, so the last checked one decides the request; with none checked the default
// request is returned. For example, the 10-day radio gives Kind::Range with days 10.
DownloadRequest CDownloadDataDlg::CurrentRequest() const {
  DownloadRequest request;
  for (const RangeRadio& r : kRangeRadios) {
    auto* radio = GetDlgItemAs<QRadioButton>(r.id);
    if (radio == nullptr || !radio->isChecked()) continue;
    if (r.days == 0) {
      request.kind = DownloadRequest::Kind::Today;
    } else if (r.days < 0) {
      request.kind = DownloadRequest::Kind::ChosenDate;
      const QDate d = datePicker_->date();
      request.date.year = d.year();
      request.date.month = d.month();
      request.date.day = d.day();
    } else {
      request.kind = DownloadRequest::Kind::Range;
      request.days = r.days;
    }
  }
  return request;
}

void CDownloadDataDlg::OnStartDownload() {
  if (!engine_) return;
  // The picker's enabled state is refreshed from the chosen-date radio, and the source guard is
  // rearmed before each manual start.
  datePicker_->setEnabled(GetDlgItemAs<QRadioButton>(1014)->isChecked());
  if (sourceGuard_) sourceGuard_->Rearm();
  engine_->OnStartDownload(CurrentRequest());
}

void CDownloadDataDlg::OnPickDate() { datePicker_->setEnabled(GetDlgItemAs<QRadioButton>(1014)->isChecked()); }

void CDownloadDataDlg::OnDeleteDay() {
  const int row = days_->currentRow();
  // Covers both no current row (-1) and a current row that is not selected.
  if (row < 0 || days_->selectedItems().isEmpty()) {
    MessageBox("请选中列表中要删除的某日数据!", g_strWindowTitle, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Column 1 holds the day text. The row is removed only when the engine reports that the day was
  // deleted.
  QTableWidgetItem* dayItem = days_->item(row, 1);
  if (dayItem == nullptr || !engine_) return;
  if (!engine_->DeleteDay(FromQString(dayItem->text()))) return;
  days_->removeRow(row);
  // No row may stay selected: a second click must not delete the next day too.
  days_->setCurrentItem(nullptr);
  days_->clearSelection();
  // Renumbers the remaining rows: deleting row 2 of 4 leaves rows numbered 1 to 3.
  for (int r = 0; r < days_->rowCount(); ++r) {
    if (QTableWidgetItem* number = days_->item(r, 0)) number->setText(QString::number(r + 1));
  }
  // The count is read back from the display, which carries a leading space, hence trimmed. Text
  // that is not a number reads as 0, and the result never drops below 0.
  const int before = storedCount_->text().trimmed().toInt();
  storedCount_->setText(QStringLiteral(" %1").arg(std::max(0, before - 1)));
}

void CDownloadDataDlg::OnClearData() {
  // The question comes before the engine check, so it is asked even when no engine exists.
  if (MessageBox("您确定要 删除 数据库 中所有数据 吗？", "系统提示", MB_YESNO | MB_ICONWARNING) != IDYES) return;
  if (!engine_) return;
  // The button is disabled only if the engine accepted the start. The callback enables it again
  // whatever the outcome, and empties the list and count only when clearing succeeded.
  const bool started = engine_->StartClearData([this](bool cleared) {
    clearButton_->setEnabled(true);
    if (!cleared) return;
    days_->setRowCount(0);
    storedCount_->setText(QStringLiteral("0"));
  });
  if (started) clearButton_->setEnabled(false);
}

void CDownloadDataDlg::OnFillMissing() {
  if (engine_) engine_->OnFillMissing();
}

void CDownloadDataDlg::OnClearLog() { messages_->ResetContent(); }

void CDownloadDataDlg::OnShowAll() {
  if (engine_) engine_->SetShowAll(showAll_->isChecked());
}

void CDownloadDataDlg::OnDataSource(int source) {
  // A failed ini write is only logged; the global is still set, so the running program uses the
  // new source.
  if (!WritePrivateProfileString("system", "DataSource", std::to_string(source), AppPath(kSettingsFileName))) {
    AppendDebugLog("cannot write DataSource=%d", source);
  }
  g_nDataSource = static_cast<std::uint8_t>(source);
}

void CDownloadDataDlg::OnFillBlockTrades() {
  MessageBox("大宗交易“按月”下载，如果需要重新下载，请先在左边“指定日期”中设置月份，然后点击“补全大宗交易”按钮，下载数据",
             g_strWindowTitle, MB_OK);
  // Injected block-trade jobs take precedence over the owned ones.
  BlockTradeJobs* jobs = services_.blockTrades ? services_.blockTrades : ownBlockTrades_.get();
  if (jobs == nullptr) return;
  const QDate month = datePicker_->date();
  char text[16];
  // The month comes from the date picker, formatted as year and two-digit month: 2012 and 7 give
  // "201207".
  std::snprintf(text, sizeof text, "%d%02d", month.year(), month.month());
  jobs->StartMonth(text, {});
}

// ---- The sink: every call runs on the UI thread, in calling order. ----

void CDownloadDataDlg::Queue(std::function<void()> fn) {
  // Through the one dispatcher, in calling order; a call that arrives after the
  // page is gone does nothing.
  IUiDispatcher* ui = PageRegistry::Instance().Dispatcher();
  if (ui == nullptr) return;
  ui->RunOnUi(
      [alive = std::weak_ptr<const bool>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) fn();
      },
      false);
}

void CDownloadDataDlg::addLine(const std::string& text, COLORREF colour) {
  // Text and colour are captured by value, because the caller's string may be gone when the lambda
  // runs on the UI thread.
  Queue([this, text, colour] {
    messages_->AddString(text, colour);
    messages_->SelectLast();
  });
}

void CDownloadDataDlg::setProgress(const std::string& text) {
  Queue([this, text] { progress_->setText(ToQString(text)); });
}

void CDownloadDataDlg::setStoredDays(const std::vector<StoredDay>& rows, int count) {
  // rows is copied into the lambda for the same reason.
  Queue([this, rows, count] {
    // Emptying the table first drops every old item. Column 3 is set only for incomplete days, so
    // no stale "未完成" can survive from an earlier list.
    days_->setRowCount(0);
    days_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      days_->setItem(r, 0, new QTableWidgetItem(QString::number(rows[r].number)));
      days_->setItem(r, 1, new QTableWidgetItem(ToQString(rows[r].day)));
      days_->setItem(r, 2, new QTableWidgetItem(QString::number(rows[r].rows)));
      // A day whose job never reached its end is fetched again by the next run.
      if (!rows[r].complete) days_->setItem(r, 3, new QTableWidgetItem(QStringLiteral("未完成")));
      // Column 4 is set to an empty cell; columns 5 to 8 get no items.
      days_->setItem(r, 4, new QTableWidgetItem(QString()));
    }
    storedCount_->setText(QStringLiteral(" %1").arg(count));
  });
}

void CDownloadDataDlg::setElapsed(const std::string& text) {
  Queue([this, text] { elapsed_->setText(ToQString(text)); });
}

void CDownloadDataDlg::setStartEnabled(bool enabled) {
  Queue([this, enabled] { startButton_->setEnabled(enabled); });
}

void CDownloadDataDlg::setStatusPane(const std::string& text) {
  // Captures no widget of this page; the status bar is looked up again when the call runs.
  Queue([text] {
    if (auto* bar = PageRegistry::Instance().Get<IStatusBar>(PageSlot::StatusBar)) bar->SetPaneText(0, text);
  });
}

// Always timer id 1, the id that OnTimer passes on to the engine.
void CDownloadDataDlg::startTimer(int periodMs) { SetTimer(1, periodMs); }

void CDownloadDataDlg::stopTimer() { KillTimer(1); }
