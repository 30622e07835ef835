/*
 * Builds the main window: a tab control of six pages over a three-pane status bar, plus a tray
 * icon that can take the window's place when it is minimised. OnInitDialog fills the panes and
 * tabs and publishes the window in PageRegistry as the status bar and the main tabs; the
 * destructor withdraws those entries only if they still point here. Two timers each fire once: one
 * fetches the remote notice in the background and may show a new-version box, the other refreshes
 * the title. The close box stops and joins the workers, records whether any were left running, and
 * ends the event loop with 1, while the tray's exit item ends it with 0.
 */
#include "app/ui/main_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "app/remote_notice.h"
#include "app/ui/about_dlg.h"
#include "app/ui/new_version_dlg.h"
#include "app/startup.h"
#include "controls/ui/page_widgets.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/page_registry.h"
#include "platform/ui/qt_convert.h"
#include "platform/ui/ui_seams.h"
#include "platform/worker_registry.h"
#include "settings/settings.h"

namespace {

// Pane texts in order; InitStatusBar makes exactly three labels from them, and the middle one is
// the pane that stretches.
const char* const kPaneTexts[3] = {"专注Velkor数据统计、分析！", kWorkingPaneText, "Velkor Desk"};
const char* const kTrayTip = "消息服务程序";

}  // namespace

// Registers the compiled-in resources before the icon is loaded from them. It runs from
// OnInitDialog and again from AddTrayIcon when the window has no icon.
QIcon ProgramIcon() {
  Q_INIT_RESOURCE(velkor);
  return QIcon(QStringLiteral(":/velkor/icons/velkor.png"));
}

// A null tray falls back to a QtTrayIcon. Tray notifications are passed to OnTrayNotify with the
// window's own icon id, so the id check there passes for them.
CMainDlg::CMainDlg(std::unique_ptr<ITrayIcon> tray, QWidget* parent)
    : CPage(parent), m_ctrlTab(this), tray_(tray ? std::move(tray) : std::make_unique<QtTrayIcon>()) {
  SetPageDialogId(*this, IDD);
  SetDlgCtrlID(&m_ctrlTab, kTabControlId);
  tray_->SetNotify([this](unsigned message) { OnTrayNotify(kTrayIconId, message); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(&m_ctrlTab, 1);
  // The window's size is set from the pages' needs and the screen (PlaceOnScreen), not
  // forced by the layout: on a small screen the window must still fit.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  // The status bar is added after the tab control with no stretch, so the tabs take all the extra
  // height.
  statusBar_ = new QStatusBar(this);
  statusBar_->setSizeGripEnabled(false);
  layout->addWidget(statusBar_);
}

// A slot is unpublished only while it still points at this window, so a window registered later in
// its place is left alone. The tray icon is hidden so it does not stay behind after the window.
CMainDlg::~CMainDlg() {
  PageRegistry& registry = PageRegistry::Instance();
  if (registry.Get<IStatusBar>(PageSlot::StatusBar) == this) registry.Unpublish(PageSlot::StatusBar);
  if (registry.Get<IMainTabs>(PageSlot::MainTabCtrl) == this) registry.Unpublish(PageSlot::MainTabCtrl);
  tray_->Hide();
}

// Runs through InitDialog before PlaceOnScreen, which measures the tabs built here. The notice
// check waits 20 s and the title refresh 90 s; OnTimer kills each timer, so each fires once.
BOOL CMainDlg::OnInitDialog() {
  const QIcon icon = ProgramIcon();
  setWindowIcon(icon);
  InitStatusBar();
  InitTabs();
  SetTimer(kRemoteConfigTimer, 20000);
  SetTimer(kTitleTimer, 90000);
  setWindowTitle(ToQString(g_strWindowTitle));
  return TRUE;
}

BOOL CMainDlg::InitStatusBar() {
  for (int i = 0; i < 3; ++i) {
    panes_[i] = new QLabel(QString::fromUtf8(kPaneTexts[i]), statusBar_);
    panes_[i]->setObjectName(QStringLiteral("pane%1").arg(i));
    panes_[i]->setToolTip(panes_[i]->text());
    statusBar_->addWidget(panes_[i], i == 1 ? 1 : 0);  // pane 1 stretches
  }
  // The pane widths follow the window's current width; resizeEvent applies them again.
  LayoutPanes();
  statusBar_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Right-clicking the status bar offers a single About item.
  connect(statusBar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (ChooseStatusMenuCommand(statusBar_->mapToGlobal(at)) == kAboutCommandId) OnAbout();
  });
  // From here on, other pages reach the status panes through the registry.
  PageRegistry::Instance().Publish<IStatusBar>(PageSlot::StatusBar, this);
  return TRUE;
}

// The order of the tabs fixes the indices that SetCurSel and GetCurSel use; index 0, the first
// page, is selected at start.
void CMainDlg::InitTabs() {
  m_ctrlTab.AddPage("今日Velkor", &m_dlgTrackTabs, CTrackTabsDlg::IDD);
  m_ctrlTab.AddPage("敢死队排行榜", &m_dlgHotMoneyTabs, CHotMoneyTabsDlg::IDD);
  // The doubled ampersand shows one literal '&' instead of marking a keyboard mnemonic.
  m_ctrlTab.AddPage("搜索&&查询", &m_dlgTracker, CTrackerPage::IDD);
  m_ctrlTab.AddPage("大宗交易", &m_dlgDzjy, CDzjyDlg::IDD);
  m_ctrlTab.AddPage("数据下载", &m_dlgDownloadData, CDownloadDataDlg::IDD);
  m_ctrlTab.AddPage("系统设置", &m_dlgSetting, CSettingDlg::IDD);
  m_ctrlTab.SetCurSel(0);
  m_ctrlTab.Show();
  // Published only after all six pages are added.
  PageRegistry::Instance().Publish<IMainTabs>(PageSlot::MainTabCtrl, this);
}

// The preferred size: the tab control's size hint, never below its minimum hint, plus the status
// bar's height. Tabs of 900×600 and a 24 px bar give 900×624.
QSize CMainDlg::StartSize() const {
  const QSize tabs = m_ctrlTab.sizeHint().expandedTo(m_ctrlTab.minimumSizeHint());
  return {tabs.width(), tabs.height() + statusBar_->sizeHint().height()};
}

// Used as the window's minimum size, which PlaceOnScreen bounds by the screen.
QSize CMainDlg::SmallestSize() const {
  const QSize tabs = m_ctrlTab.minimumSizeHint();
  return {tabs.width(), tabs.height() + statusBar_->sizeHint().height()};
}

// Uses the window's own screen, else the primary screen; with no screen at all the window is only
// resized.
void CMainDlg::PlaceOnScreen() {
  const QScreen* shownOn = screen();
  if (shownOn == nullptr) shownOn = QGuiApplication::primaryScreen();
  if (shownOn != nullptr) {
    PlaceOnScreen(shownOn->availableGeometry());
  } else {
    resize(StartSize());
  }
}

// If the screen is too small in either direction, the window fills the available area and is
// maximised; otherwise it gets its preferred size, centred. A need of 900×624 in a 1920×1040 area
// at (0,0) puts the top-left corner at (510,208). The minimum size is bounded by the screen, so it
// never pushes the window past it.
void CMainDlg::PlaceOnScreen(const QRect& available) {
  const QSize need = StartSize();
  setMinimumSize(SmallestSize().boundedTo(available.size()));
  if (need.width() > available.width() || need.height() > available.height()) {
    resize(available.size());
    move(available.topLeft());
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  // Clears a maximised state left by an earlier call, so the resize below takes effect.
  setWindowState(windowState() & ~Qt::WindowMaximized);
  resize(need);
  move(available.topLeft() + QPoint((available.width() - need.width()) / 2, (available.height() - need.height()) / 2));
}

void CMainDlg::OnTimer(UINT id) {
  if (id == kRemoteConfigTimer) {
    // Killed first, so the check runs once even when it keeps a dialog open longer
    // than the period.
    KillTimer(kRemoteConfigTimer);
    CheckRemoteConfig();
    // Stores 0 in the exit marker while the program runs; ExitInstance writes 1 on an orderly
    // exit.
    WriteIsExit(0);
  } else if (id == kTitleTimer) {
    setWindowTitle(ToQString(g_strWindowTitle));
    // The title timer is also killed, so the refresh happens once.
    KillTimer(kTitleTimer);
  }
}

// The upgrade address is stored before the fetch so that ParseRemoteConfig can pass it on. The
// callback holds a QPointer, so it does nothing if the window is gone when the fetch ends.
void CMainDlg::CheckRemoteConfig() {
  const NoticeAddresses addresses = ReadNoticeAddresses(AppPath(kSettingsFileName));
  g_strUpgradeUrl = addresses.upgrade;
  QPointer<CMainDlg> self(this);
  StartNoticeCheck(addresses, RemoteNoticeOptions(), [self](const NoticeFetchResult& result) {
    if (self == nullptr || result.code != 0) return;  // a failed fetch changes nothing visible
    g_strNoticeText = result.text;
    self->ParseRemoteConfig();
  });
}

// Shows the new-version box modally when the notice reports a newer version, then appends the
// notice pages.
void CMainDlg::ParseRemoteConfig() {
  const RemoteConfig config = ::ParseRemoteConfig(g_strNoticeText);
  if (config.newer) {
    g_strNewVersionUrl = g_strUpgradeUrl;
    CNewVersionDlg dialog(this);
    RunModal(dialog);
  }
  AppendNoticePages(config);
  KillTimer(kRemoteConfigTimer);
}

void CMainDlg::OnAbout() {
  CAboutDlg dialog(this);
  RunModal(dialog);
}

// Returns kAboutCommandId only when the About item is picked; a dismissed menu gives 0.
int CMainDlg::ChooseStatusMenuCommand(const QPoint& at) {
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("关于 Velkor Desk..."));
  return menu.exec(at) == about ? kAboutCommandId : 0;
}

// Shows the tray icon with the window's icon, or the program icon when the window has none, and
// hides the window; a double-click on the tray undoes this.
void CMainDlg::AddTrayIcon() {
  tray_->Show(windowIcon().isNull() ? ProgramIcon() : windowIcon(), QString::fromUtf8(kTrayTip));
  hide();
}

// Returns 1 for an unknown icon id and 0 otherwise. A double-click restores the window. The Exit
// item ends the loop with 0 and without the close-box flag, so Run goes on to ExitInstance.
int CMainDlg::OnTrayNotify(UINT iconId, UINT mouseMessage) {
  if (iconId != kTrayIconId) return 1;
  if (mouseMessage == kTrayLeftDoubleClick) {
    tray_->Hide();
    showNormal();
    activateWindow();
    raise();
  } else if (mouseMessage == kTrayRightButtonUp) {
    if (ChooseTrayMenuCommand(QCursor::pos()) == IDCANCEL) QCoreApplication::exit(0);  // the orderly road
  }
  return 0;
}

// IDCANCEL stands for the Exit item; anything else, a dismissed menu included, gives 0.
int CMainDlg::ChooseTrayMenuCommand(const QPoint& at) {
  QMenu menu(this);
  QAction* exitAction = menu.addAction(QStringLiteral("退出"));
  return menu.exec(at) == exitAction ? IDCANCEL : 0;
}

// Out-of-range panes and panes not yet created are ignored, so calls made before InitStatusBar do
// nothing.
void CMainDlg::SetPaneText(int pane, const std::string& text) {
  if (pane < 0 || pane > 2 || panes_[pane] == nullptr) return;
  panes_[pane]->setText(ToQString(text));
}

QString CMainDlg::PaneText(int pane) const {
  return pane >= 0 && pane <= 2 && panes_[pane] != nullptr ? panes_[pane]->text() : QString();
}

int CMainDlg::SetCurSel(int index) { return m_ctrlTab.SetCurSel(index); }

int CMainDlg::GetCurSel() const { return m_ctrlTab.GetCurSel(); }

// Only a change into the minimised state moves the window to the tray, and only when the setting
// asks for it.
void CMainDlg::changeEvent(QEvent* event) {
  CPage::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  // Without a tray the window stays a normal minimised window.
  if (g_Settings.IsToTray == 1 && tray_->IsAvailable()) AddTrayIcon();
}

// Shuts down from the window: sets the closing flag so transfers end, asks the workers to stop and
// waits at most closeBound_ for them. After exec returns, the desk app reads closedByCloseBox_ and
// leftWorkersRunning_ to choose between a hard exit and closing the databases.
void CMainDlg::closeEvent(QCloseEvent* event) {
  g_bClosing = true;
  closedByCloseBox_ = true;
  WorkerRegistry& workers = WorkerRegistry::Instance();
  workers.RequestStopAll();
  // A worker blocked in a call to the UI thread is released here.
  PageRegistry::Instance().BeginShutdown();
  // The window goes at once; a search that is ending may take a moment more.
  hide();
  leftWorkersRunning_ = !workers.JoinAll(closeBound_);
  event->accept();
  // Run then sees ClosedByCloseBox and takes the close-box path instead of ExitInstance.
  QCoreApplication::exit(1);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
  CPage::resizeEvent(event);
  LayoutPanes();
}

// Each pane gets a minimum of a third of the window width less 8 px, never negative: an 800 px
// window gives 258 px per pane.
void CMainDlg::LayoutPanes() {
  const int third = width() / 3;
  for (QLabel* pane : panes_) {
    if (pane != nullptr) pane->setMinimumWidth(std::max(0, third - 8));
  }
}

// Passes measuring and popup set-up to both bases, the owner interface first.
void CMainDlg::OnMeasureItem(int ctlId, LPMEASUREITEMSTRUCT mis) {
  IMenuOwner::OnMeasureItem(ctlId, mis);
  CMenuEx::OnMeasureItem(mis);
}

void CMainDlg::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  IMenuOwner::OnInitMenuPopup(popup, index, sysMenu);
  CMenuEx::OnInitMenuPopup(popup, index, sysMenu);
}
