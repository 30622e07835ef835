/*
 * Tests CColorListBox, a Qt list widget that answers list-box calls such as AddString,
 * InsertString, SetItemColor and GetCurSel, and keeps a colour and further roles for each line.
 * The fixture registers a QtUiDispatcher with PageRegistry before each test and removes it after,
 * so calls made on worker threads have a UI thread to run on. The two helper functions and
 * DrawLine paint a line through DrawItem, or grab the shown widget, and then count or locate
 * pixels of a colour. The tests cover indexes and error returns, each drawing state, worker lines
 * that are held and handed over in batches, shutdown, roles kept in a line's text, very long
 * lists, and lines cut at the list's edge.
 */
#include "controls/ui/color_list_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "../../support/gui_driver.h"
#include "platform/page_registry.h"
#include "platform/ui/qt_convert.h"
#include "platform/ui/qt_ui_dispatcher.h"

namespace {

// Colours are compared as COLORREF values, so each pixel read back goes through FromQColor before
// a test checks it.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Grey is used as the prefilled background because it differs from the window colour, so a test
// can tell whether DrawItem erased a line or left it alone.
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Both bounds of the area are inclusive, as QRect's right() and bottom() are; QRect(0, 0, 120, 1)
// is the 120 pixels of row 0. The valid() check skips points outside the image, so an area may
// reach past its edge.
int CountColour(const QImage& image, const QRect& area, COLORREF colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.valid(x, y) && FromQColor(image.pixelColor(x, y)) == colour) ++n;
    }
  }
  return n;
}

// The rightmost column holding a pixel other than `background`, -1 when none.
int RightmostInk(const QImage& image, COLORREF background) {
  // Columns are scanned from the right edge inward and each column from the top, so the first
  // pixel that differs from the background gives the answer at once; a blank image costs width
  // times height reads.
  for (int x = image.width() - 1; x >= 0; --x) {
    for (int y = 0; y < image.height(); ++y) {
      if (FromQColor(image.pixelColor(x, y)) != background) return x;
    }
  }
  return -1;
}

class ColorListBoxTest : public testing::Test {
 protected:
  // The dispatcher must be registered before any list is made or called, and TearDown clears it so
  // the registry keeps no pointer to dispatcher_ once the fixture is destroyed.
  void SetUp() override { PageRegistry::Instance().Restart(&dispatcher_); }
  void TearDown() override { PageRegistry::Instance().Restart(nullptr); }

  // Paints one line through DrawItem into an image prefilled with `background`.
  QImage DrawLine(CColorListBox& list, const DrawItemRecord& item, COLORREF background, int w = 120, int h = 20) {
    QImage image(w, h, QImage::Format_RGB32);
    // The prefill is what shows afterwards which pixels DrawItem left untouched.
    image.fill(ToQColor(background));
    QPainter painter(&image);
    {
      // The CDC lives in an inner scope so that it is gone before painter.end(). It draws with the
      // list's own font, so the line's metrics match the widget's.
      CDC dc(painter);
      dc.SelectObject(CFont(list.font()));
      list.DrawItem(dc, item);
    }
    painter.end();
    return image;
  }

  // One dispatcher per test, alive from SetUp to TearDown.
  QtUiDispatcher dispatcher_;
};

}  // namespace

TEST_F(ColorListBoxTest, AddingAndInsertingLines) {
  CColorListBox list;
  EXPECT_EQ(list.AddString("plain"), 0);
  // Colour 0 is stored as if no colour had been given, which the check on item 1 below confirms.
  EXPECT_EQ(list.AddString("zero", 0), 1);
  EXPECT_EQ(list.AddString("red", kRed), 2);
  EXPECT_EQ(list.GetItemData(0), 0u);
  EXPECT_EQ(list.GetItemData(1), 0u) << "colour 0 is the same as no colour";
  EXPECT_EQ(list.GetItemData(2), kRed);

  // Inserting at 0 shifts every line down by one, and each line's colour moves with its text.
  EXPECT_EQ(list.InsertString(0, "first", kBlue), 0);
  EXPECT_EQ(list.GetText(0), "first");
  EXPECT_EQ(list.GetItemData(0), kBlue);
  EXPECT_EQ(list.GetItemData(3), kRed) << "the colour moves with its line";
  // Index -1 appends, and an index equal to the count is also accepted. Traced: after "first" the
  // list holds 4 lines, so -1 gives index 4 and a count of 5; 6 then fails, as does -2, while 5
  // succeeds.
  EXPECT_EQ(list.InsertString(-1, "end"), 4);
  EXPECT_EQ(list.InsertString(6, "past the end"), LB_ERR);
  EXPECT_EQ(list.InsertString(-2, "bad", kRed), LB_ERR);
  EXPECT_EQ(list.InsertString(5, "at the end"), 5);
  EXPECT_EQ(list.GetCount(), 6);

  // An index past the end yields LB_ERR cast to DWORD, so callers of GetItemData must test for
  // that value and not for a colour.
  EXPECT_EQ(list.GetItemData(6), static_cast<DWORD>(LB_ERR));
  EXPECT_EQ(list.SetItemColor(6, kRed), LB_ERR);
  EXPECT_EQ(list.SetItemColor(-1, kRed), LB_ERR);
  EXPECT_EQ(list.SetItemColor(4, kRed), 0);
  EXPECT_EQ(list.GetItemData(4), kRed);

  // ResetContent returns 0 and empties the list.
  EXPECT_EQ(list.ResetContent(), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ColorListBoxTest, ReadingText) {
  CColorListBox list;
  list.AddString("中文 ab");
  CString text = "untouched";
  // A failed GetText leaves the caller's string as it was.
  EXPECT_EQ(list.GetText(1, text), LB_ERR);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(list.GetText(-1, text), LB_ERR);
  // The length is counted in UTF-8 bytes: each of the two CJK characters is 3 bytes, plus the
  // space and "ab", which makes 9.
  EXPECT_EQ(list.GetText(0, text), 9) << "UTF-8 bytes";
  EXPECT_EQ(text, "中文 ab");
  // The one-argument form gives an empty string for a bad index rather than failing.
  EXPECT_EQ(list.GetText(5), "");
}

TEST_F(ColorListBoxTest, Selection) {
  CColorListBox list;
  // An empty list has no selection and reports LB_ERR.
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
  EXPECT_EQ(list.SelectLast(), LB_ERR) << "an empty list has no last line";
  for (int i = 0; i < 4; ++i) list.AddString("line " + std::to_string(i));
  EXPECT_EQ(list.GetCurSel(), LB_ERR) << "adding selects nothing";
  EXPECT_EQ(list.SetCurSel(1), 1);
  EXPECT_EQ(list.GetCurSel(), 1);
  // An index equal to the count, or below -1, is refused and leaves the selection at 1.
  EXPECT_EQ(list.SetCurSel(4), LB_ERR);
  EXPECT_EQ(list.SetCurSel(-5), LB_ERR);
  EXPECT_EQ(list.GetCurSel(), 1) << "a bad index changes nothing";
  EXPECT_EQ(list.SelectLast(), 3);
  EXPECT_EQ(list.GetCurSel(), 3);
  // Only one line is ever selected.
  EXPECT_EQ(list.selectedItems().size(), 1);
  // -1 clears the selection and still returns LB_ERR.
  EXPECT_EQ(list.SetCurSel(-1), LB_ERR);
  EXPECT_EQ(list.GetCurSel(), LB_ERR) << "-1 clears the selection";
}

TEST_F(ColorListBoxTest, LinesAreOneFontLineHigh) {
  CColorListBox list;
  list.setFont(ApplicationFont());
  MeasureItemRecord item;
  item.itemID = 0;
  // MeasureItem sets the height to the font's full line height, independent of which line is
  // measured.
  list.MeasureItem(item);
  EXPECT_EQ(item.itemHeight, QFontMetrics(list.font()).height());
  EXPECT_GT(item.itemHeight, GetSystemMetrics(SM_CYMENUCHECK)) << "CJK glyphs need more than the check-mark metric";

  list.resize(200, 200);
  list.AddString("中文");
  list.AddString("second");
  list.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&list));
  // Rows in the shown widget have exactly the measured height, so the second row starts at that
  // height.
  EXPECT_EQ(list.visualItemRect(list.item(0)).height(), item.itemHeight);
  EXPECT_EQ(list.visualItemRect(list.item(1)).top(), item.itemHeight);
}

TEST_F(ColorListBoxTest, DrawItemWithoutALineDrawsNothing) {
  CColorListBox list;
  DrawItemRecord item;
  // itemID -1 means there is no line to draw. Even a focus action with focus set must leave every
  // pixel of the grey prefill.
  item.itemID = -1;
  item.itemAction = DrawItemRecord::kFocus;
  item.itemState = DrawItemRecord::kHasFocus;
  item.rcItem = CRect(0, 0, 120, 20);
  const QImage image = DrawLine(list, item, kGrey);
  EXPECT_EQ(CountColour(image, image.rect(), kGrey), image.width() * image.height());
}

TEST_F(ColorListBoxTest, DrawItemFillsOnlyWhenTheSelectionCalls) {
  CColorListBox list;
  list.AddString("红色 red", kRed);
  DrawItemRecord item;
  // Neither itemAction nor itemState is set, so the line is drawn whole and unselected.
  item.itemID = 0;
  item.itemData = kRed;
  item.rcItem = CRect(0, 0, 120, 20);
  // Unselected and drawn entire: the erased background stays, the text is red.
  QImage image = DrawLine(list, item, kGrey);
  // The pixel at the far right of row 0 lies past the text, so it shows whether any background
  // fill happened.
  EXPECT_EQ(FromQColor(image.pixelColor(119, 0)), kGrey);
  EXPECT_GT(CountColour(image, image.rect(), kRed), 0);
  // The selection left the line: the window colour fills it.
  item.itemAction = DrawItemRecord::kSelect;
  image = DrawLine(list, item, kGrey);
  EXPECT_EQ(FromQColor(image.pixelColor(119, 0)), GetSysColor(COLOR_WINDOW));
  // Selected: the line colour fills the whole rectangle.
  item.itemState = DrawItemRecord::kSelected;
  image = DrawLine(list, item, kGrey);
  EXPECT_EQ(CountColour(image, QRect(0, 0, 120, 1), kRed), 120);
  EXPECT_EQ(CountColour(image, image.rect(), kGrey), 0);
}

TEST_F(ColorListBoxTest, DrawItemFocusFrameInvertsAndASecondCallRemovesIt) {
  CColorListBox list;
  list.AddString("x");
  DrawItemRecord item;
  item.itemID = 0;
  item.itemAction = DrawItemRecord::kFocus;
  item.rcItem = CRect(0, 0, 60, 20);
  // One painter and one CDC are kept across both DrawItem calls, so the second call works on the
  // pixels left by the first.
  QImage image(60, 20, QImage::Format_RGB32);
  image.fill(ToQColor(kWhite));
  QPainter painter(&image);
  {
    CDC dc(painter);
    list.DrawItem(dc, item);
    // The frame inverts what lies under it. White turns to black, only every other pixel along the
    // border changes, and the inside is untouched, so a second identical call turns the frame back
    // into white.
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), RGB(0, 0, 0)) << "white inverted";
    EXPECT_EQ(FromQColor(image.pixelColor(1, 0)), kWhite) << "every other pixel";
    EXPECT_EQ(FromQColor(image.pixelColor(30, 10)), kWhite) << "only the border";
    list.DrawItem(dc, item);
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), kWhite);
  }
  painter.end();
}

TEST_F(ColorListBoxTest, DrawItemDisabledAndTabStops) {
  CColorListBox list;
  list.setFont(ApplicationFont());
  list.AddString("a\tb", kBlue);
  DrawItemRecord item;
  item.itemID = 0;
  item.itemData = kBlue;
  // A disabled line is drawn in COLOR_GRAYTEXT instead of its own blue.
  item.itemState = DrawItemRecord::kDisabled;
  item.rcItem = CRect(0, 0, 200, 20);
  QImage image = DrawLine(list, item, kWhite, 200, 20);
  EXPECT_EQ(CountColour(image, image.rect(), kBlue), 0);
  EXPECT_GT(CountColour(image, image.rect(), GetSysColor(COLOR_GRAYTEXT)), 0);

  item.itemState = 0;
  // The rightmost inked column is compared with and without tab stops. The ASSERT that plain is
  // positive makes sure something was drawn before the two widths are compared.
  const int plain = RightmostInk(DrawLine(list, item, kWhite, 200, 20), kWhite);
  list.SetUseTabStops(true);
  EXPECT_TRUE(list.UseTabStops());
  const int expanded = RightmostInk(DrawLine(list, item, kWhite, 200, 20), kWhite);
  ASSERT_GT(plain, 0);
  EXPECT_GT(expanded, plain) << "the tab moves b to the next tab stop";
}

TEST_F(ColorListBoxTest, PaintedLinesInTheWidget) {
  CColorListBox list;
  list.setFont(ApplicationFont());
  list.resize(220, 160);
  list.AddString("蓝色 selected", kBlue);
  list.AddString("plain line");
  list.AddString("white line", kWhite);
  list.SetCurSel(0);
  list.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&list));
  QCoreApplication::processEvents();

  QWidget* viewport = list.viewport();
  const QRect selected = list.visualItemRect(list.item(0));
  const QRect plain = list.visualItemRect(list.item(1));
  const QRect white = list.visualItemRect(list.item(2));
  const QImage image = GuiDriver::Grab(viewport);
  // The selected line is filled with its own colour from edge to edge. Its text appears in yellow,
  // RGB(255, 255, 0), which is blue RGB(0, 0, 255) with every channel inverted.
  EXPECT_EQ(FromQColor(image.pixelColor(selected.left() + 1, selected.top() + 1)), kBlue);
  EXPECT_EQ(FromQColor(image.pixelColor(selected.right() - 1, selected.center().y())), kBlue);
  EXPECT_GT(CountColour(image, selected, RGB(255, 255, 0)), 0);
  EXPECT_EQ(FromQColor(image.pixelColor(plain.left() + 1, plain.top() + 1)), GetSysColor(COLOR_WINDOW))
      << "an unselected line shows the list background";
  // The uncoloured line and the white line are both drawn in COLOR_WINDOWTEXT, so white text never
  // disappears on the white background.
  EXPECT_GT(CountColour(image, plain, GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_GT(CountColour(image, white, GetSysColor(COLOR_WINDOWTEXT)), 0) << "white on white is drawn in window text";

  // A disabled list greys the unselected lines.
  list.setEnabled(false);
  const QImage disabled = GuiDriver::Grab(viewport);
  EXPECT_EQ(CountColour(disabled, plain, GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_GT(CountColour(disabled, plain, GetSysColor(COLOR_GRAYTEXT)), 0);
  EXPECT_GT(CountColour(disabled, selected, RGB(255, 255, 0)), 0) << "the selected line keeps the inverse";
}

TEST_F(ColorListBoxTest, SetItemColorShowsAtOnce) {
  CColorListBox list;
  list.setFont(ApplicationFont());
  list.resize(200, 100);
  list.AddString("这一行 changes");
  list.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&list));
  QCoreApplication::processEvents();
  const QRect line = list.visualItemRect(list.item(0));
  // The line shows no blue before the call, and one round of processEvents afterwards is enough
  // for the colour to appear on screen.
  EXPECT_EQ(CountColour(GuiDriver::Grab(list.viewport()), line, kBlue), 0);
  ASSERT_EQ(list.SetItemColor(0, kBlue), 0);
  QCoreApplication::processEvents();
  EXPECT_GT(CountColour(GuiDriver::Grab(list.viewport()), line, kBlue), 0);
}

TEST_F(ColorListBoxTest, WorkerLinesLandInOrderWithTheirIndexes) {
  CColorListBox list;
  constexpr int kLines = 1000;
  // indexes is written only by the worker and read only after join, so it needs no lock. done is
  // atomic because the UI thread polls it while the worker runs.
  std::vector<int> indexes;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    indexes.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
      indexes.push_back(i % 2 == 0 ? list.AddString("line " + std::to_string(i))
                                   : list.AddString("line " + std::to_string(i), RGB(0, 0, i % 256)));
    }
    indexes.push_back(list.GetCount());
    done = true;
  });
  // The UI thread waits in WaitUntil before joining, because the worker's calls need the UI thread
  // to handle them. join() comes only after done is set, or after the wait gives up.
  const bool finished = GuiDriver::WaitUntil([&] { return done.load(); }, 60000);
  worker.join();
  ASSERT_TRUE(finished);
  ASSERT_EQ(indexes.size(), static_cast<size_t>(kLines + 1));
  for (int i = 0; i < kLines; ++i) {
    // Every index returned to the worker equals its position, so no line arrived out of order.
    ASSERT_EQ(indexes[i], i);
    ASSERT_EQ(list.GetText(i), "line " + std::to_string(i));
    ASSERT_EQ(list.GetItemData(i), i % 2 == 0 ? 0u : RGB(0, 0, i % 256));
  }
  EXPECT_EQ(indexes[kLines], kLines) << "GetCount from the worker";
}

TEST_F(ColorListBoxTest, WorkerLinesReachTheWidgetInABatch) {
  CColorListBox list;
  list.setFont(ApplicationFont());
  // Thirty lines cannot fit in 80 pixels of height, so the final check also shows that the list
  // scrolled to the last line.
  list.resize(240, 80);  // room for about four lines
  list.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&list));
  std::atomic<bool> done{false};
  int selected = 0;
  std::thread worker([&] {
    for (int i = 0; i < 30; ++i) list.AddString("蓝色 " + std::to_string(i), kBlue);
    selected = list.SelectLast();
    done = true;
  });
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return done.load(); }, 20000));
  worker.join();
  EXPECT_EQ(selected, 29);
  // The list calls see every line at once; the widget gets them with the batch.
  EXPECT_EQ(list.GetCount(), 30);
  EXPECT_EQ(list.GetCurSel(), 29);
  EXPECT_EQ(list.GetText(29), "蓝色 29");
  // The selection is held for the next batch: when the lines went in before it, it
  // follows them one batch later.
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return list.count() == 30 && list.currentRow() == 29; }, 2000))
      << "the worker's lines and selection reached the widget";
  QCoreApplication::processEvents();
  const QRect last = list.visualItemRect(list.item(29));
  ASSERT_TRUE(list.viewport()->rect().contains(last)) << "scrolled to the last line";
  const QImage image = GuiDriver::Grab(list.viewport());
  // Both the count and the current row of the widget are checked before the pixel is read, because
  // the selected last line must show its blue fill.
  EXPECT_EQ(FromQColor(image.pixelColor(last.left() + 1, last.top() + 1)), kBlue) << "selected: its colour as the field";
}

TEST_F(ColorListBoxTest, AUiCallPutsHeldLinesInFirst) {
  CColorListBox list;
  std::promise<void> added;
  std::thread worker([&] {
    list.AddString("worker 0");
    list.AddString("worker 1", kRed);
    // SetItemColor reaches a line that is still held and not yet in the widget, so the colour must
    // be applied to the held copy.
    list.SetItemColor(1, kBlue);  // still held
    added.set_value();
  });
  std::future<void> f = added.get_future();
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  worker.join();
  // A call on the UI thread hands the held lines over first, so "ui" lands at index 2 and count()
  // is already 3 without any event processing.
  EXPECT_EQ(list.AddString("ui"), 2) << "after the worker's lines";
  EXPECT_EQ(list.count(), 3) << "a UI-thread call hands the held lines over at once";
  EXPECT_EQ(list.GetText(0), "worker 0");
  EXPECT_EQ(list.item(1)->text(), "worker 1");
  EXPECT_EQ(list.GetItemData(1), kBlue);
  EXPECT_EQ(list.GetText(2), "ui");
}

TEST_F(ColorListBoxTest, WorkerCallsOfEveryKindRunOnTheUiThread) {
  CColorListBox list;
  list.AddString("a");
  list.AddString("b");
  std::promise<void> finished;
  struct Results {
    // count starts at -2, so a call that never ran cannot be mistaken for a genuine 0 from
    // GetCount.
    int select = 0, current = 0, last = 0, colour = 0, text = 0, reset = 0, count = -2;
    CString line;
    DWORD data = 0;
  } r;
  std::thread worker([&] {
    r.select = list.SetCurSel(0);
    r.current = list.GetCurSel();
    r.colour = list.SetItemColor(1, kRed);
    r.data = list.GetItemData(1);
    r.text = list.GetText(1, r.line);
    r.last = list.SelectLast();
    r.reset = list.ResetContent();
    r.count = list.GetCount();
    finished.set_value();
  });
  std::future<void> f = finished.get_future();
  ASSERT_TRUE(GuiDriver::WaitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  worker.join();
  EXPECT_EQ(r.select, 0);
  EXPECT_EQ(r.current, 0);
  EXPECT_EQ(r.colour, 0);
  EXPECT_EQ(r.data, kRed);
  // GetText gives 1, the UTF-8 byte length of "b". SelectLast gives 1 because the list still holds
  // two lines at that point, before ResetContent.
  EXPECT_EQ(r.text, 1);
  EXPECT_EQ(r.line, "b");
  EXPECT_EQ(r.last, 1);
  EXPECT_EQ(r.reset, 0);
  EXPECT_EQ(r.count, 0);
}

TEST_F(ColorListBoxTest, WorkerCallsFailAfterShutdownBegan) {
  CColorListBox list;
  list.AddString("before");
  // After BeginShutdown, calls from worker threads return LB_ERR at once instead of waiting for
  // the UI thread.
  PageRegistry::Instance().BeginShutdown();
  // launch::async forces a thread of its own, so every call in the vector comes from a thread
  // other than the UI thread.
  auto call = std::async(std::launch::async, [&] {
    return std::vector<int>{list.AddString("late", kRed), list.InsertString(0, "late"), list.GetCount(),
                            list.SetCurSel(0), list.ResetContent()};
  });
  ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the worker is not blocked";
  for (int result : call.get()) EXPECT_EQ(result, LB_ERR);
  QCoreApplication::processEvents();
  // The UI thread runs events, and the list still holds only its first line, uncoloured and
  // unselected.
  EXPECT_EQ(list.count(), 1) << "nothing touched";
  EXPECT_EQ(list.GetItemData(0), 0u);
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
  // The UI thread itself still works on its list.
  EXPECT_EQ(list.AddString("from the UI thread"), 1);
}

TEST_F(ColorListBoxTest, AWaitingWorkerIsReleasedByShutdown) {
  CColorListBox list;
  // The UI thread does not run events, so the worker's call stays queued.
  auto call = std::async(std::launch::async, [&] { return list.AddString("queued", kRed); });
  // The timeout shows that the worker blocks while its call sits in the queue; BeginShutdown then
  // releases it with LB_ERR.
  EXPECT_EQ(call.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  PageRegistry::Instance().BeginShutdown();
  ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(call.get(), LB_ERR);
  QCoreApplication::processEvents();
  // The released call is dropped, not run later, so processing events afterwards adds nothing.
  EXPECT_EQ(list.count(), 0) << "the dropped call never ran";
}

TEST_F(ColorListBoxTest, WithoutADispatcherOnlyTheApplicationThreadMayCall) {
  // Removing the dispatcher makes the application thread the only caller that works; a worker's
  // call returns LB_ERR and adds nothing.
  PageRegistry::Instance().Restart(nullptr);
  CColorListBox list;
  EXPECT_EQ(list.AddString("ui"), 0);
  auto call = std::async(std::launch::async, [&] { return list.AddString("worker"); });
  ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(call.get(), LB_ERR);
  EXPECT_EQ(list.count(), 1);
}

// The longest results a page shows, with colours and roles of their own, then one
// layout and paint: the lines read back as added (the time is a bench figure).
TEST_F(ColorListBoxTest, HundredsOfThousandsOfLines) {
  constexpr int kLines = 366000;
  CColorListBox list;
  list.resize(300, 200);
  list.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&list));
  for (int i = 0; i < kLines; ++i) {
    const int index = list.AddString("line " + std::to_string(i), i % 3 == 0 ? 0 : (i % 3 == 1 ? kRed : kBlue));
    if (i % 1000 == 1) list.item(index)->setData(Qt::UserRole + 4, QString::number(i + 4));
  }
  list.SelectLast();
  QCoreApplication::processEvents();
  ASSERT_EQ(list.GetCount(), kLines);
  EXPECT_EQ(list.GetText(kLines - 1), "line 365999");
  EXPECT_EQ(list.GetItemData(200000), kBlue);
  EXPECT_EQ(list.item(300001)->data(Qt::UserRole + 4).toString(), "300005");
  EXPECT_EQ(list.GetCurSel(), kLines - 1);
}

// Roles held as places in the line's text keep their values when the text changes,
// and come back from Lines() as they were given, beside roles that are no part of it.
TEST_F(ColorListBoxTest, RolesInTheTextKeepTheirValuesWhenTheTextChanges) {
  CColorListBox list;
  // Roles 1 and 2 hold parts of the line's text, role 3 holds a value not in the text, role 4
  // holds an empty string and role 5 holds a number. Lines() must return all five.
  list.AddLines({{QStringLiteral("01 浦发银行 600000"), kRed,
                  {{Qt::UserRole + 1, QStringLiteral("浦发银行")}, {Qt::UserRole + 2, QStringLiteral("600000")},
                   {Qt::UserRole + 3, QStringLiteral("温州系")}, {Qt::UserRole + 4, QString()}, {Qt::UserRole + 5, 7}}}});
  // Replacing the display text and role 2 must not change roles 1 and 3, which still read back
  // their first values.
  list.item(0)->setData(Qt::DisplayRole, QStringLiteral("x"));
  list.item(0)->setData(Qt::UserRole + 2, QStringLiteral("x"));
  const std::vector<ColorListBoxEntry> lines = list.Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, QStringLiteral("x"));
  EXPECT_EQ(list.item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("浦发银行"));
  EXPECT_EQ(list.item(0)->data(Qt::UserRole + 2).toString(), QStringLiteral("x"));
  EXPECT_EQ(list.item(0)->data(Qt::UserRole + 3).toString(), QStringLiteral("温州系"));
  EXPECT_EQ(list.item(0)->data(Qt::UserRole + 4).toString(), QString());
  EXPECT_EQ(list.item(0)->data(Qt::UserRole + 5), QVariant(7));
  EXPECT_EQ(lines[0].roles.size(), 5u);
}

// Lines added together share one block of UTF-8 texts: each reads back exactly, a text
// UTF-8 cannot hold (a lone surrogate) and an empty one too, with a fifth role in the
// text beside four others; after ResetContent the next lines are new.
TEST_F(ColorListBoxTest, LinesAddedTogetherReadBackExactly) {
  CColorListBox list;
  // 0xD800 on its own has no UTF-8 form, yet this text must still read back exactly as given.
  const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("乙");
  const QStringList parts = {QStringLiteral("甲"), QStringLiteral("b"), QStringLiteral("乙"), QStringLiteral("c"),
                             QStringLiteral("丙")};
  std::vector<std::pair<int, QVariant>> five;
  for (int i = 0; i < 5; ++i) five.emplace_back(Qt::UserRole + 1 + i, parts[i]);
  // Both rounds begin with ResetContent, so the second round checks that lines added after a reset
  // are built afresh.
  for (int round = 0; round < 2; ++round) {
    list.ResetContent();
    list.AddLines({{QStringLiteral("第一行"), kRed, {}},
                   {lone, 0, {{Qt::UserRole + 1, QStringLiteral("乙")}}},
                   {QString(), 0, {}},
                   {parts.join(QLatin1Char(' ')), 0, five}});
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("第一行"));
    EXPECT_EQ(list.item(1)->text(), lone);
    EXPECT_EQ(list.item(1)->data(Qt::UserRole + 1).toString(), QStringLiteral("乙"));
    EXPECT_EQ(list.item(2)->text(), QString());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.item(3)->data(Qt::UserRole + 1 + i).toString(), parts[i]);
    EXPECT_EQ(list.Lines(4)[3].roles.size(), 5u);
  }
  // A batch made from UTF-8 reads back as the same texts through QString would: an
  // invalid byte as U+FFFD, a role not in the text and a fifth role beside the text.
  const std::string bad = "x\xff中", text = "甲 b 乙 c 丙 " + bad;
  ColorListBoxBatch batch;
  // The batch is filled from UTF-8. The same line is then added from QStrings, and the two results
  // must match in text and in every role.
  batch.Add(text, kRed, {{1, "甲"}, {2, "b"}, {3, bad}, {4, "不在"}, {5, "丙"}, {6, ""}});
  list.AddLines(std::move(batch));
  list.AddLines({{QString::fromUtf8(text), kRed,
                  {{1, QStringLiteral("甲")}, {2, QStringLiteral("b")}, {3, QString::fromUtf8(bad)},
                   {4, QStringLiteral("不在")}, {5, QStringLiteral("丙")}, {6, QString()}}}});
  const std::vector<ColorListBoxEntry> both = list.Lines(6);
  EXPECT_EQ(both[4].text, both[5].text);
  EXPECT_EQ(both[4].text, QString::fromUtf8(text));
  EXPECT_EQ(both[4].roles, both[5].roles);
  // What the merge takes of a long list: one role of each line as UTF-8, "" for none.
  EXPECT_EQ(list.RoleTexts(9, 4), (std::vector<std::string>{"", "", "", "", "不在", "不在"}));
  EXPECT_EQ(list.RoleTexts(9, 3).back(), "x\xEF\xBF\xBD中");
  EXPECT_EQ(list.RoleTexts(2, Qt::UserRole + 1), (std::vector<std::string>{"", "乙"}));
}

// Random steps on the list and on a list widget filled as the control once filled
// itself: the same lines, texts, colours and roles read back.
TEST_F(ColorListBoxTest, SameLinesAsAListWidget) {
  CColorListBox list;
  QListWidget old;
  // The fixed seed makes every run take the same steps.
  std::mt19937 random(20240515);
  const COLORREF colours[] = {0, kRed, kBlue, kGrey};
  for (int step = 0; step < 4000; ++step) {
    const int lines = list.GetCount();
    // index runs from -1 to lines + 1, which covers appending, every valid line, the position just
    // past the end and one index that must fail.
    const int index = static_cast<int>(random() % static_cast<unsigned>(lines + 3)) - 1;
    const COLORREF colour = colours[random() % 4];
    const QString text = step % 13 == 0 ? QString() : QStringLiteral("第%1行 机构专用").arg(random() % 1000);
    const unsigned kind = random() % 3;
    // The reference widget is changed only when the list accepted the step, and -1 is mapped to
    // its end, so both always hold the same lines.
    if (kind == 0 && list.InsertString(index, FromQString(text), colour) != LB_ERR) {
      old.insertItem(index == -1 ? old.count() : index, text);
      old.item(index == -1 ? old.count() - 1 : index)->setData(Qt::UserRole, static_cast<uint>(colour));
    } else if (kind == 1 && list.SetItemColor(index, colour) != LB_ERR) {
      old.item(index)->setData(Qt::UserRole, static_cast<uint>(colour));
    } else if (kind == 2 && index >= 0 && index < lines) {
      list.item(index)->setData(Qt::UserRole + 2, text);
      old.item(index)->setData(Qt::UserRole + 2, text);
    }
  }
  ASSERT_EQ(list.count(), old.count());
  for (int i = 0; i < old.count(); ++i) {
    ASSERT_EQ(list.GetText(i), FromQString(old.item(i)->text())) << i;
    EXPECT_EQ(list.GetItemData(i), old.item(i)->data(Qt::UserRole).toUInt()) << i;
    EXPECT_EQ(list.item(i)->data(Qt::UserRole + 2), old.item(i)->data(Qt::UserRole + 2)) << i;
  }
  // item() gives null for the index just past the last line.
  EXPECT_FALSE(list.item(old.count()));
}

// The list's edge falls inside a figure (also at other scales, run by
// color_list_box_scaled_test): the line shows its whole fields, the "…" right after
// them, and nothing of the cut figure.
TEST_F(ColorListBoxTest, ALineCutInsideAFigureShowsItsWholeFieldsAndThenTheMark) {
  const QString whole = QStringLiteral("03 *ST长江投资 300060 1 ");
  CColorListBox cut, shown;
  cut.AddString(FromQString(whole + "15874"));
  shown.AddString(FromQString(whole));
  for (CColorListBox* list : {&cut, &shown}) {
    // The list's width is the advance of the full fields plus "158", plus the frame, which is the
    // outer width minus the viewport width. The list's edge therefore falls inside the figure
    // 15874.
    list->resize(list->fontMetrics().horizontalAdvance(whole + "158") + list->width() - list->viewport()->width(), 40);
    list->show();
    ASSERT_TRUE(GuiDriver::WaitForExposed(list));
  }
  const QImage image = GuiDriver::Grab(cut.viewport()).convertToFormat(QImage::Format_RGB32);
  const QImage reference = GuiDriver::Grab(shown.viewport()).convertToFormat(QImage::Format_RGB32);
  // Text advances are in logical pixels, so each one is scaled by the device pixel ratio before it
  // is used as a position in the grabbed image.
  const qreal dpr = image.devicePixelRatio();
  const int height = qRound(cut.visualItemRect(cut.item(0)).bottom() * dpr);
  const QFontMetricsF metrics(cut.font(), cut.viewport());
  const int fields = qRound(metrics.horizontalAdvance(whole.trimmed()) * dpr);
  // The mark's region ends at the advance of the fields with their space, then "…", then 3 pixels
  // of slack.
  const int markEnd = qRound((metrics.horizontalAdvance(whole) + cut.fontMetrics().horizontalAdvance("…") + 3) * dpr);
  ASSERT_LT(markEnd, image.width());
  // Up to the end of the trimmed fields, the cut line must match the line that was never cut,
  // pixel for pixel.
  EXPECT_EQ(image.copy(0, 0, fields, height), reference.copy(0, 0, fields, height)) << "the whole fields";
  EXPECT_GE(RightmostInk(image.copy(fields, 0, markEnd - fields, height), kWhite), 0) << "the mark";
  EXPECT_EQ(RightmostInk(image.copy(markEnd, 0, image.width() - markEnd, height), kWhite), -1) << "nothing after it";
}

TEST_F(ColorListBoxTest, ALineWiderThanTheListScrollsSidewaysToItsEndWhichACutLineMarks) {
  CColorListBox list;
  list.resize(120, 100);
  list.AddString("1234567890123456789");  // more characters, fewer columns
  list.show();
  ASSERT_TRUE(GuiDriver::WaitForExposed(&list));
  list.AddString("温州系 股票108 600109 -4276");  // added to the laid-out list
  QCoreApplication::processEvents();
  QScrollBar* bar = list.horizontalScrollBar();
  // The horizontal range fits the widest line, not the longest one: the first line has more
  // characters but takes fewer columns. The second line is added after layout, so the range must
  // grow when it arrives.
  EXPECT_EQ(bar->maximum() + list.viewport()->width(),
            list.fontMetrics().horizontalAdvance(QStringLiteral("温州系 股票108 600109 -4276")));
  GuiDriver::PressKey(&list, Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  GuiDriver::PressKey(&list, Qt::Key_Left);
  EXPECT_LT(bar->value(), bar->maximum());
  GuiDriver::PressKey(&list, Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  const QPointF at = list.viewport()->rect().center();
  // A vertical wheel step of -120 with Shift held must move the horizontal scroll bar, not the
  // vertical one.
  QWheelEvent wheel(at, at, {}, {0, -120}, {}, Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list.viewport(), &wheel);
  EXPECT_GT(bar->value(), 0) << "Shift turns the wheel sideways";
}
