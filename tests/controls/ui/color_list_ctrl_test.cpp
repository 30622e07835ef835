/*
 * Tests CColorListCtrl, a table widget that keeps per-cell, per-row and per-column background
 * colours in a CellColourTable read through Colours(). Small helpers build a three-column table,
 * read the background the colour table resolves for a cell with the control's own background as
 * the default, and count pixels of one colour in a grabbed viewport. The tests check the defaults,
 * the item and column calls with their bounds, and that row inserts and removals move the colours,
 * whether they come through the wrapper calls or the widget's own row calls. They also check what
 * is actually painted, and run a seeded random comparison against a plain QTableWidget driven the
 * same way.
 */
#include "controls/ui/color_list_ctrl.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "../../support/gui_driver.h"
#include "platform/ui/qt_convert.h"

namespace {

// The uncoloured-cell expectations compare against kWhite, so they hold where
// GetSysColor(COLOR_WINDOW), the control's default background, is white.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Passes the control's background as Lookup's fallback, so a cell with no colour entry reads back
// as GetBkColor() and follows SetBkColor.
COLORREF Bg(const CColorListCtrl& list, int row, int column) {
  return list.Colours().Lookup(row, column, list.GetBkColor()).background;
}

// A table of `rows` x 3 with texts "r,c".
void Fill(CColorListCtrl& list, int rows) {
  // Column 2 is right-aligned, and the painting test relies on that to check that text in an
  // LVCFMT_RIGHT column stays in the right half of its cell.
  list.InsertColumn(0, "名称", LVCFMT_LEFT, 80);
  list.InsertColumn(1, "代码", LVCFMT_LEFT, 80);
  list.InsertColumn(2, "金额", LVCFMT_RIGHT, 80);
  for (int r = 0; r < rows; ++r) {
    // InsertItem fills column 0 and the other two cells are set afterwards, so row 3 reads "3,0",
    // "3,1", "3,2".
    list.InsertItem(r, std::to_string(r) + ",0");
    list.SetItemText(r, 1, std::to_string(r) + ",1");
    list.SetItemText(r, 2, std::to_string(r) + ",2");
  }
}

// Both edges are inclusive, matching QRect's right() and bottom(). Points outside the image are
// skipped by valid(), and a pixel counts only when its COLORREF equals colour exactly.
int CountColour(const QImage& image, const QRect& area, COLORREF colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.valid(x, y) && FromQColor(image.pixelColor(x, y)) == colour) ++n;
    }
  }
  return n;
}

class ColorListCtrlTest : public testing::Test {
 protected:
  // Shows the list and returns its viewport as painted now.
  QImage Show(CColorListCtrl& list) {
    list.resize(300, 200);
    list.show();
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; if the window is never exposed, the grab still happens and the pixel checks fail
    // instead.
    EXPECT_TRUE(GuiDriver::WaitForExposed(&list));
    // Lets the paint queued by showing the window run before the grab.
    QCoreApplication::processEvents();
    return GuiDriver::Grab(list.viewport());
  }
  // The rectangle is in viewport coordinates, the same ones as the image that Show and Grab
  // return.
  static QRect Cell(CColorListCtrl& list, int row, int column) {
    return list.visualRect(list.model()->index(row, column));
  }
};

}  // namespace

TEST_F(ColorListCtrlTest, ReportStyle) {
  CColorListCtrl list;
  EXPECT_TRUE(list.showGrid());
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(list.verticalHeader()->isVisible());
  EXPECT_EQ(list.GetBkColor(), GetSysColor(COLOR_WINDOW));
}

TEST_F(ColorListCtrlTest, ItemsColumnsAndTexts) {
  CColorListCtrl list;
  // With no column there is no cell to write into, so InsertItem returns -1.
  EXPECT_EQ(list.InsertItem(0, "no columns"), -1);
  EXPECT_EQ(list.InsertColumn(-1, "bad"), -1);
  // A column index past the end is clamped to an append, so the first column lands at 0.
  EXPECT_EQ(list.InsertColumn(5, "first"), 0) << "past the end appends";
  EXPECT_EQ(list.InsertColumn(1, "second", LVCFMT_CENTER, 70), 1);
  EXPECT_EQ(list.columnWidth(1), 70);
  EXPECT_EQ(list.GetColumnCount(), 2);
  EXPECT_EQ(list.InsertItem(-1, "bad"), -1);
  // Row 9 on an empty list is clamped to 0, and the next insert at 0 pushes "a" down to row 1.
  EXPECT_EQ(list.InsertItem(9, "a"), 0);
  EXPECT_EQ(list.InsertItem(0, "b"), 0);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(0, 0), "b");
  EXPECT_EQ(list.GetItemText(1, 0), "a");
  EXPECT_TRUE(list.SetItemText(1, 1, "中文"));
  EXPECT_EQ(list.GetItemText(1, 1), "中文");
  // The column was inserted with LVCFMT_CENTER, so the cell created here carries AlignHCenter.
  EXPECT_EQ(Qt::Alignment(list.item(1, 1)->textAlignment()) & Qt::AlignHCenter, Qt::AlignHCenter)
      << "a cell takes its column's alignment";
  // Writing a cell that already exists replaces its text rather than failing.
  EXPECT_TRUE(list.SetItemText(1, 1, "改"));
  EXPECT_EQ(list.GetItemText(1, 1), "改");
  // Row 2 is past the two rows, column 2 is past the two columns, and a negative row is refused;
  // each call returns false.
  EXPECT_FALSE(list.SetItemText(2, 0, "x"));
  EXPECT_FALSE(list.SetItemText(0, 2, "x"));
  EXPECT_FALSE(list.SetItemText(-1, 0, "x"));
  // Out-of-range reads return an empty string.
  EXPECT_EQ(list.GetItemText(5, 5), "");
  EXPECT_FALSE(list.DeleteItem(2));
  EXPECT_FALSE(list.DeleteItem(-1));
  EXPECT_TRUE(list.DeleteItem(0));
  // Deleting row 0 moves the former row 1, "a", up to row 0.
  EXPECT_EQ(list.GetItemText(0, 0), "a");
  // Rows appended at once, after the rows there are; a short row leaves its last cells empty.
  list.AppendRows({{"c", "丙", "x"}, {"d"}});
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(1, 1), "丙");
  EXPECT_EQ(list.GetItemText(2, 0), "d");
  // Row "d" was given one text, so its column 1 is empty.
  EXPECT_EQ(list.GetItemText(2, 1), "");
}

// The wrappers hand each call to the table; the rules themselves are tested there.
TEST_F(ColorListCtrlTest, SettersReachTheTable) {
  CColorListCtrl list;
  Fill(list, 5);
  // Each setter takes the colour first, then the position.
  list.SetCellColor(kRed, 1, 1);
  list.SetRowColor(kBlue, 2);
  list.SetColumnColor(kYellow, 2);
  EXPECT_EQ(Bg(list, 1, 1), kRed);
  EXPECT_EQ(Bg(list, 2, 0), kBlue);
  EXPECT_EQ(Bg(list, 3, 2), kYellow);
  list.RemoveCellColor(1, 1);
  list.RemoveRowColor(2);
  list.RemoveColumnColor(2);
  // Removing each entry falls back to the control's background, which is white here.
  EXPECT_EQ(Bg(list, 1, 1), kWhite);
  EXPECT_EQ(Bg(list, 2, 0), kWhite);
  EXPECT_EQ(Bg(list, 3, 2), kWhite);
  list.SetCheckerboard(true, kRed, kBlue);
  // With the checkerboard on, cell (0,1) resolves to its second colour, kBlue.
  EXPECT_EQ(Bg(list, 0, 1), kBlue);
  list.SetRowStripes(true, kGreen, kYellow);
  // With stripes turned on after the checkerboard, (0,1) resolves to the second stripe colour.
  EXPECT_EQ(Bg(list, 0, 1), kYellow);
  list.SetAutoTextColor(true);
  EXPECT_TRUE(list.Colours().AutoTextColor());
  list.ClearColors();
  // ClearColors also drops the checkerboard and the stripes, leaving the plain background.
  EXPECT_EQ(Bg(list, 0, 1), kWhite);
  list.SetBkColor(RGB(1, 2, 3));
  // Lookup gets GetBkColor() as its default, so a new background shows through on every uncoloured
  // cell.
  EXPECT_EQ(Bg(list, 0, 1), RGB(1, 2, 3));
}

TEST_F(ColorListCtrlTest, RowChangesThroughTheCallsMoveTheColours) {
  CColorListCtrl list;
  Fill(list, 5);
  // Row r gets red 10*(r+1), so a colour tells where its row came from; for example, row 4 is
  // RGB(50,0,0).
  for (int r = 0; r < 5; ++r) list.SetRowColor(RGB(10 * (r + 1), 0, 0), r);
  list.SetColumnColor(kBlue, 2);

  ASSERT_TRUE(list.DeleteItem(3));
  EXPECT_EQ(Bg(list, 3, 0), RGB(50, 0, 0)) << "row 4's colour moved up";
  // After the delete there are four rows (0 to 3), so row 4 has no entry and falls back to white.
  EXPECT_EQ(Bg(list, 4, 0), kWhite);

  // Inserting at 0 shifts every row entry down by one, so RGB(10,0,0) is now on row 1. The column
  // colour is not tied to a row and covers the new row too.
  ASSERT_EQ(list.InsertItem(0, "new"), 0);
  EXPECT_EQ(Bg(list, 0, 0), kWhite) << "the new row has no colour";
  EXPECT_EQ(Bg(list, 0, 2), kBlue);
  EXPECT_EQ(Bg(list, 1, 0), RGB(10, 0, 0));

  // Unlike removing rows one at a time, DeleteAllItems also empties the column entries.
  ASSERT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_TRUE(list.Colours().ColumnEntries().empty()) << "delete-all clears column colours too";
  EXPECT_TRUE(list.Colours().RowEntries().empty());
}

TEST_F(ColorListCtrlTest, TheWidgetsOwnRowCallsAreFollowedToo) {
  CColorListCtrl list;
  Fill(list, 4);
  list.SetCellColor(kRed, 2, 1);
  list.SetColumnColor(kBlue, 0);

  // insertRow is QTableWidget's own call, not the wrapper, yet the red cell still moves from (2,1)
  // to (3,1).
  list.insertRow(1);
  EXPECT_EQ(Bg(list, 3, 1), kRed);
  EXPECT_EQ(Bg(list, 2, 1), kWhite);
  // Removing row 0 moves the red cell back up to (2,1).
  list.removeRow(0);
  EXPECT_EQ(Bg(list, 2, 1), kRed);
  list.setRowCount(2);  // removes rows 2 and 3
  // The red cell was on row 2, which setRowCount(2) removed.
  EXPECT_TRUE(list.Colours().CellEntries().empty());
  EXPECT_EQ(list.Colours().ColumnEntries().size(), 1u) << "removing rows keeps column colours";
  list.setRowCount(5);
  EXPECT_EQ(Bg(list, 2, 1), kWhite) << "added rows are uncoloured";

  list.SetCellColor(kRed, 0, 0);
  list.clear();  // a model reset
  // A model reset drops every colour entry, column ones included.
  EXPECT_TRUE(list.Colours().CellEntries().empty());
  EXPECT_TRUE(list.Colours().ColumnEntries().empty());
}

TEST_F(ColorListCtrlTest, PaintedCellColours) {
  CColorListCtrl list;
  Fill(list, 5);
  const QImage before = Show(list);
  const QRect cell = Cell(list, 2, 1);
  ASSERT_TRUE(cell.isValid());
  // The probe sits one pixel inside the cell's left edge, at mid-height.
  const QPoint probe(cell.left() + 1, cell.center().y());
  EXPECT_EQ(FromQColor(before.pixelColor(probe)), kWhite);

  list.SetCellColor(kRed, 2, 1);
  // Runs the repaint that the colour change queued, before grabbing.
  QCoreApplication::processEvents();
  QImage image = GuiDriver::Grab(list.viewport());
  EXPECT_EQ(FromQColor(image.pixelColor(probe)), kRed);
  // A second probe near the top-right corner shows the whole cell is filled, not just part of it.
  EXPECT_EQ(FromQColor(image.pixelColor(cell.right() - 1, cell.top() + 1)), kRed);
  const QRect left = Cell(list, 2, 0);
  EXPECT_EQ(FromQColor(image.pixelColor(left.left() + 1, left.center().y())), kWhite) << "only that cell";
  EXPECT_GT(CountColour(image, cell, GetSysColor(COLOR_WINDOWTEXT)), 0) << "the text is still drawn";

  // SetCellColor on a cell that already has a colour keeps the first colour; only ReplaceCellColor
  // overwrites it.
  list.SetCellColor(kGreen, 2, 1);
  image = GuiDriver::Grab(list.viewport());
  EXPECT_EQ(FromQColor(image.pixelColor(probe)), kRed) << "the first colour stays";
  list.ReplaceCellColor(kGreen, 2, 1);
  image = GuiDriver::Grab(list.viewport());
  EXPECT_EQ(FromQColor(image.pixelColor(probe)), kGreen);

  // On a dark colour (a branch's mark) the default black text turns white.
  list.ReplaceCellColor(RGB(0, 0, 128), 2, 1);
  image = GuiDriver::Grab(list.viewport());
  // No pixel in the cell keeps the window-text colour, while some pixels are white.
  EXPECT_EQ(CountColour(image, cell, GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_GT(CountColour(image, cell, kWhite), 0);
}

TEST_F(ColorListCtrlTest, PaintedAutomaticTextAndSelection) {
  CColorListCtrl list;
  Fill(list, 5);
  list.SetItemText(1, 0, "8888888");
  list.SetCellColor(RGB(0, 0, 0), 1, 0);
  // Automatic text colour picks text that contrasts with each cell's background: light grey
  // RGB(220,220,220) on the black cell and RGB(35,35,35) on white cells.
  list.SetAutoTextColor(true);
  QImage image = Show(list);
  const QRect dark = Cell(list, 1, 0);
  EXPECT_GT(CountColour(image, dark, RGB(220, 220, 220)), 0);
  EXPECT_GT(CountColour(image, Cell(list, 3, 1), RGB(35, 35, 35)), 0) << "white cells get dark grey text";

  // A right-aligned column keeps its text on the right.
  const QRect amount = Cell(list, 3, 2);
  // The left half of the right-aligned cell has no text-coloured pixel, because "3,2" is short
  // enough to sit wholly in the right half.
  EXPECT_EQ(CountColour(image, QRect(amount.left(), amount.top(), amount.width() / 2, amount.height()),
                        RGB(35, 35, 35)),
            0);

  // On a selected row, the system highlight and highlight-text colours are painted instead of the
  // cell colours.
  list.selectRow(3);
  QCoreApplication::processEvents();
  image = GuiDriver::Grab(list.viewport());
  const QRect selected = Cell(list, 3, 1);
  EXPECT_EQ(FromQColor(image.pixelColor(selected.left() + 1, selected.top() + 1)), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_GT(CountColour(image, selected, GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
}

namespace {

// Records the texts the delegate hands to DrawCell.
class RecordingListCtrl : public CColorListCtrl {
 public:
  // Keeps the last text handed over for each (row, column); a repaint overwrites entries, so the
  // map is cleared before checking a new paint.
  std::map<std::pair<int, int>, CString> drawn;
  void DrawCell(CDC& dc, int row, int column, const CRect& rect, bool selected, const CString& text,
                UINT format) override {
    drawn[{row, column}] = text;
    // Calls the base so the cell still paints as usual.
    CColorListCtrl::DrawCell(dc, row, column, rect, selected, text, format);
  }
};

}  // namespace

TEST_F(ColorListCtrlTest, ALongTextEndsInAnEllipsis) {
  RecordingListCtrl list;
  list.InsertColumn(0, "c", LVCFMT_LEFT, 60);
  list.InsertColumn(1, "d", LVCFMT_LEFT, 200);
  list.InsertColumn(2, "e", LVCFMT_RIGHT, 40);
  list.InsertItem(0, "a rather long text that cannot fit");
  list.SetItemText(0, 1, "short");
  list.SetItemText(0, 2, "157814.00");
  Show(list);
  // The 60-pixel column cannot hold the text, so the delegate hands over a shortened one.
  const CString longText = list.drawn[{0, 0}];
  ASSERT_FALSE(longText.empty());
  EXPECT_LT(longText.size(), std::string("a rather long text that cannot fit").size());
  // U+2026 takes three bytes in UTF-8, so the last three bytes of the string are the ellipsis.
  EXPECT_EQ(longText.substr(longText.size() - 3), "\u2026") << longText;
  EXPECT_EQ((list.drawn[{0, 1}]), "short") << "a text that fits is drawn whole";
  EXPECT_EQ((list.drawn[{0, 2}]), "\u2026") << "a figure that does not fit shows the mark alone";

  // A column fitted to its texts shows the figure whole, and one whose texts fit keeps its width.
  list.FitColumnToTexts(2, 40);
  list.FitColumnToTexts(1, 200);
  list.drawn.clear();
  // repaint() paints at once, so drawn holds the new texts without waiting for events.
  list.viewport()->repaint();
  EXPECT_EQ((list.drawn[{0, 2}]), "157814.00");
  EXPECT_EQ(list.columnWidth(1), 200);
}

namespace {

// The table as a table widget holds it, filled by the steps the control once took.
struct WidgetTable {
  // Connects the model's row inserts and removals to the colour table. Qt gives an inclusive
  // first..last range, so last - first + 1 is the count; for example, rows 2 to 4 give 3.
  WidgetTable() {
    QObject::connect(table.model(), &QAbstractItemModel::rowsInserted, &table,
                     [this](const QModelIndex&, int first, int last) { colours.OnItemsInserted(first, last - first + 1); });
    QObject::connect(table.model(), &QAbstractItemModel::rowsRemoved, &table,
                     [this](const QModelIndex&, int first, int last) { colours.OnItemsDeleted(first, last - first + 1); });
  }
  QTableWidget table;
  CellColourTable colours;
  void InsertColumn(int column, const std::string& heading, int format) {
    // A past-the-end index is clamped to an append, the same rule the control follows.
    column = std::min(column, table.columnCount());
    table.insertColumn(column);
    auto* header = new QTableWidgetItem(ToQString(heading));
    // Right is tested first, then centre, and anything else is left.
    header->setTextAlignment(Qt::AlignVCenter | (format & LVCFMT_RIGHT    ? Qt::AlignRight
                                                 : format & LVCFMT_CENTER ? Qt::AlignHCenter
                                                                          : Qt::AlignLeft));
    table.setHorizontalHeaderItem(column, header);
  }
  void SetItemText(int row, int column, const std::string& text) {
    // An existing cell only changes its text. A new item takes the alignment of its column's
    // header item, which InsertColumn always sets.
    if (QTableWidgetItem* cell = table.item(row, column)) return cell->setText(ToQString(text));
    auto* cell = new QTableWidgetItem(ToQString(text));
    cell->setTextAlignment(Qt::Alignment(table.horizontalHeaderItem(column)->textAlignment()));
    table.setItem(row, column, cell);
  }
  void InsertItem(int row, const std::string& text) {
    // A row past the end is appended, and the text goes to the row actually created, min(row,
    // rowCount() - 1) after the insert.
    table.insertRow(std::min(row, table.rowCount()));
    SetItemText(std::min(row, table.rowCount() - 1), 0, text);
  }
};

}  // namespace

// Random steps on both: the same rows, texts, headings and alignments read back, and
// the colours follow the same rows.
TEST_F(ColorListCtrlTest, SameCellsAsATableWidget) {
  CColorListCtrl list;
  WidgetTable old;
  // A fixed seed makes the 3000 steps the same on every run, so a failure can be replayed.
  std::mt19937 random(20240515);
  for (int c = 0; c < 5; ++c) {
    // Positions 0 to 5 include some past the current column count, which exercises the clamp.
    const int at = static_cast<int>(random() % 6);
    const int format = static_cast<int>(random() % 3);
    list.InsertColumn(at, "列" + std::to_string(c), format);
    old.InsertColumn(at, "列" + std::to_string(c), format);
  }
  for (int step = 0; step < 3000; ++step) {
    const int rows = list.GetItemCount();
    // Rows range up to rows + 1, so some picks fall past the end: an insert there appends, and
    // edits and deletes there are skipped by the row < rows checks.
    const int row = static_cast<int>(random() % static_cast<unsigned>(rows + 2));
    const int column = static_cast<int>(random() % 5);
    // Every 17th step writes an empty text.
    const std::string text = step % 17 == 0 ? std::string() : "营业部" + std::to_string(random() % 1000);
    // Kinds 0 and 1 insert (2 in 5), kinds 2 and 3 set a text, and kind 4 deletes.
    const unsigned kind = random() % 5;
    if (kind < 2) {
      list.InsertItem(row, text);
      old.InsertItem(row, text);
      // min(row, rows) is where the insert landed, since rows is the count before it; an insert at
      // 7 on 5 rows lands at 5.
      list.SetCellColor(row % 2 ? kRed : kBlue, std::min(row, rows), column);
      old.colours.SetCellColor(row % 2 ? kRed : kBlue, std::min(row, rows), column);
    } else if (row < rows && kind < 4) {
      list.SetItemText(row, column, text);
      old.SetItemText(row, column, text);
    } else if (row < rows) {
      list.DeleteItem(row);
      old.table.removeRow(row);
    }
  }
  ASSERT_EQ(list.rowCount(), old.table.rowCount());
  ASSERT_EQ(list.columnCount(), old.table.columnCount());
  for (int c = 0; c < list.columnCount(); ++c) {
    EXPECT_EQ(list.horizontalHeaderItem(c)->text(), old.table.horizontalHeaderItem(c)->text());
    EXPECT_EQ(list.horizontalHeaderItem(c)->textAlignment(), old.table.horizontalHeaderItem(c)->textAlignment());
    for (int r = 0; r < list.rowCount(); ++r) {
      const QTableWidgetItem* cell = old.table.item(r, c);
      // A cell the widget never created must read back as empty from the control.
      ASSERT_EQ(list.GetItemText(r, c), cell ? FromQString(cell->text()) : CString()) << r << "," << c;
      if (cell) {
        EXPECT_EQ(list.item(r, c)->textAlignment(), cell->textAlignment()) << r << "," << c;
      }
      // The widget's colours moved only through the model signals, so equal lookups show the
      // control's colours follow rows the same way.
      EXPECT_EQ(Bg(list, r, c), old.colours.Lookup(r, c, list.GetBkColor()).background) << r << "," << c;
    }
  }
}
