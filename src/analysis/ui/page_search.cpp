/*
 * Pairs each wait cursor that Begin sets with exactly one restore: End acts only while busyShown_
 * is set, so the destructor, the result path and the failure path may all call it. paneShown_ says
 * whether End rewrites pane 1.
 */
#include "analysis/ui/page_search.h"

#include <QApplication>

#include "platform/pages/main_window_iface.h"
#include "platform/page_registry.h"

PageSearch::~PageSearch() { End(); }

void PageSearch::Begin(bool paneTold) {
  End();  // a search that ended without a word (BackgroundSearch::IsRunning) leaves its busy display
  QApplication::setOverrideCursor(Qt::WaitCursor);
  busyShown_ = true;
  paneShown_ = !paneTold;
  if (paneShown_) SetStatusPane(kSearchRunningText);
}

void PageSearch::TellRefused(const std::string& text) {
  SetStatusPane(text);
  // Set only while a search runs, so End restores the pane's own text only then.
  paneShown_ = busyShown_;
}

void PageSearch::End() {
  if (!busyShown_) return;
  busyShown_ = false;
  if (QCoreApplication::instance() != nullptr) QApplication::restoreOverrideCursor();
  if (paneShown_ && !PageRegistry::Instance().IsClosing()) SetStatusPane(kWorkingPaneText);
  paneShown_ = false;
}

void PageSearch::Fail(const std::function<void()>& failed) {
  End();
  if (failed) failed();
  if (!PageRegistry::Instance().IsClosing()) SetStatusPane(kSearchFailedText);
}
