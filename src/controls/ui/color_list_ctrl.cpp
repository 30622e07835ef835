/*
 * Keeps a table's headings, per-column alignments and cell texts in a flat model, and paints each
 * cell through CColorListCtrl::DrawCell. The control's calls check their indexes and then change
 * the model. The constructor forwards the model's row insertions, removals and resets to the
 * CellColourTable, so the colours move with the rows however the rows change. At paint time the
 * delegate turns the column's alignment into DrawText flags, cuts a text too wide for its column
 * and hands the cell to DrawCell, which takes its colours from the colour table or from the
 * selection. CColorListCell handles reach the same model for one cell or, with row -1, for a
 * heading.
 */
#include "controls/ui/color_list_ctrl.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <algorithm>
#include <iterator>
#include <vector>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "controls/line_cut.h"
#include "controls/list_box_colours.h"
#include "platform/ui/qt_convert.h"

// The headings and the cell texts, row by row.
class ColorListCtrlModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // A valid parent gets no rows and no columns, so the model stays a flat table with no children.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
  }
  // Checks against the current counts; the paths below that index the vectors directly (SetText,
  // Heading, Alignment) rely on their callers having made this check or a like one.
  bool ValidCell(int row, int column) const {
    return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return QVariant();
    // Display and edit roles both read the stored text, so a row whose cell vector is shorter than
    // the column shows an empty cell.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row(), index.column());
    // A cell takes its column's alignment.
    if (role == Qt::TextAlignmentRole) return alignments_[static_cast<size_t>(index.column())];
    return QVariant();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Vertical headers number rows from 1 (row 0 shows "1"), although the control hides that
    // header. A horizontal section outside the columns gives no data.
    if (orientation == Qt::Vertical || section < 0 || section >= columnCount()) {
      return role == Qt::DisplayRole && orientation == Qt::Vertical ? QVariant(section + 1) : QVariant();
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return headings_[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole) return alignments_[static_cast<size_t>(section)];
    return QVariant();
  }
  // Cells can be selected but are never editable; the control also turns edit triggers off.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
  }

  // Cells past the end of a row's vector read as empty, so rows may be stored shorter than the
  // column count.
  QString Text(int row, int column) const {
    if (!ValidCell(row, column)) return QString();
    const std::vector<QString>& cells = rows_[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : QString();
  }
  // Does no range check of its own: the row must exist and the column must be non-negative.
  void SetText(int row, int column, const QString& text) {
    std::vector<QString>& cells = rows_[static_cast<size_t>(row)];
    // A row grows its cells only as far as texts are set.
    if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
  }
  QString Heading(int column) const { return headings_[static_cast<size_t>(column)]; }
  int Alignment(int column) const { return alignments_[static_cast<size_t>(column)]; }
  void SetHeading(int column, const QString& text) {
    headings_[static_cast<size_t>(column)] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
  }

  // Only rows that already reach the new column get an empty cell inserted, which shifts their
  // later texts right by one. Shorter rows need nothing, because their missing cells already read
  // as empty.
  void InsertColumn(int column, const QString& heading, int alignment) {
    beginInsertColumns(QModelIndex(), column, column);
    headings_.insert(headings_.begin() + column, heading);
    alignments_.insert(alignments_.begin() + column, alignment);
    for (std::vector<QString>& cells : rows_) {
      if (static_cast<size_t>(column) < cells.size()) cells.insert(cells.begin() + column, QString());
    }
    endInsertColumns();
  }
  // Count 0 or less returns before begin/end, so no signal fires and the colour table sees no
  // insertion.
  void InsertRows(int row, int count) {
    if (count <= 0) return;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    rows_.insert(rows_.begin() + row, static_cast<size_t>(count), std::vector<QString>());
    endInsertRows();
  }
  // The whole batch is one insertion, so views and the colour table get one rowsInserted signal
  // for first..first+n-1. For example, 3 rows appended to 10 give rows 10..12.
  void AppendRows(std::vector<std::vector<QString>> rows) {
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
  }
  void RemoveRows(int row, int count) {
    if (count <= 0) return;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
  }
  // A model reset rather than per-cell changes: row and column counts and alignments stay, and
  // views re-read everything.
  void ClearTexts() {
    beginResetModel();
    for (std::vector<QString>& cells : rows_) cells.clear();
    std::fill(headings_.begin(), headings_.end(), QString());
    endResetModel();
  }
  // On an empty table RemoveRows returns early. shrink_to_fit then releases the storage that a
  // long table left behind.
  void RemoveAll() {
    RemoveRows(0, rowCount());
    rows_.shrink_to_fit();
  }

 private:
  std::vector<QString> headings_;
  std::vector<int> alignments_;
  std::vector<std::vector<QString>> rows_;
};

// Validity is decided here, from the counts at the moment the handle is made. Row -1 checks only
// the column, since it names a heading.
CColorListCell::CColorListCell(ColorListCtrlModel* cells, int row, int column)
    : cells_(cells),
      row_(row),
      column_(column),
      valid_(row == -1 ? column >= 0 && column < cells->columnCount() : cells->ValidCell(row, column)) {}

QString CColorListCell::text() const {
  if (!valid_) return QString();
  return row_ == -1 ? cells_->Heading(column_) : cells_->Text(row_, column_);
}

// An invalid handle ignores the call. A heading change emits headerDataChanged and a cell change
// emits dataChanged, so only that part repaints.
void CColorListCell::setText(const QString& text) const {
  if (!valid_) return;
  if (row_ == -1) {
    cells_->SetHeading(column_, text);
  } else {
    cells_->SetText(row_, column_, text);
  }
}

int CColorListCell::textAlignment() const { return valid_ ? cells_->Alignment(column_) : 0; }

namespace {

// Space between a cell's edge and its text.
constexpr int kTextMargin = 4;

// Asks the control for each cell's colours and paints it through the device context.
class ColorListCtrlDelegate final : public QStyledItemDelegate {
 public:
  explicit ColorListCtrlDelegate(CColorListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

  // Right alignment wins over centre; neither gives DrawText's default left alignment. Single line
  // and vertical centring hold for every cell.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (align & Qt::AlignRight) {
      format |= DT_RIGHT;
    } else if (align & Qt::AlignHCenter) {
      format |= DT_CENTER;
    }
    // A text wider than its column shows the fields that fit and "…" (controls/line_cut.h):
    // a figure too wide for its column shows the "…" alone.
    const QFontMetrics metrics(option.font);
    QString shown = index.data(Qt::DisplayRole).toString();
    const std::u16string units = shown.toStdU16String();
    // Measures the first n UTF-16 units of the text in the cell's font, in the form CutLineEnd
    // expects.
    const LineWidth width = [&](std::size_t n) {
      return metrics.horizontalAdvance(shown.left(static_cast<qsizetype>(n)));
    };
    // The room is the inside of the kTextMargin margins on both sides, as DrawCell shrinks the
    // rectangle. A column 100 px wide leaves 92 px.
    const int room = option.rect.width() - 2 * kTextMargin;
    if (width(ShownLength(units)) > room) {
      const QString mark = QStringLiteral("…");
      // The cut point is found for the room less the mark's own width, so the kept text and the
      // mark together fit.
      const std::size_t end = CutLineEnd(units, room - metrics.horizontalAdvance(mark), width);
      shown = shown.left(static_cast<qsizetype>(end)) + mark;
    }
    CDC dc(*painter);
    dc.SelectObject(CFont(option.font));
    list_->DrawCell(dc, index.row(), index.column(), FromQRect(option.rect),
                    (option.state & QStyle::State_Selected) != 0, FromQString(shown), format);
  }

 private:
  CColorListCtrl* list_;
};

}  // namespace

// The model is parented to the view and is the one model() returns, so the connections below see
// every change made to it.
CColorListCtrl::CColorListCtrl(QWidget* parent)
    : QTableView(parent), cells_(new ColorListCtrlModel(this)), background_(GetSysColor(COLOR_WINDOW)) {
  setModel(cells_);
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { emit cellDoubleClicked(index.row(), index.column()); });
  setItemDelegate(new ColorListCtrlDelegate(this));
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  verticalHeader()->hide();
  // Fixed row heights keep long tables cheap to lay out.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each row is one line of the font plus 4 pixels. With the Fixed resize mode set just before,
  // rows never size themselves to their contents.
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
  horizontalHeader()->setHighlightSections(false);
  QPalette pal = palette();
  // Setting Base and Text in all three colour groups keeps the table's look when the window loses
  // focus or the control is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, ToQColor(background_));
    pal.setColor(group, QPalette::Text, ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
  }
  setPalette(pal);

  // Whoever changes the rows, the colours follow.
  QAbstractItemModel* rows = model();
  // The colour table is told the first row and the count. Rows 4..6 inserted give
  // OnItemsInserted(4, 3).
  connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    if (!parent.isValid()) colours_.OnItemsInserted(first, last - first + 1);
  });
  connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
    if (!parent.isValid()) colours_.OnItemsDeleted(first, last - first + 1);
  });
  // clear() resets the model too, so it reaches OnAllItemsDeleted here, the same colour-table call
  // that DeleteAllItems makes.
  connect(rows, &QAbstractItemModel::modelReset, this, [this] { colours_.OnAllItemsDeleted(); });
}

CColorListCtrl::~CColorListCtrl() = default;

int CColorListCtrl::rowCount() const { return cells_->rowCount(); }

int CColorListCtrl::columnCount() const { return cells_->columnCount(); }

// Negative counts clamp to 0. With 5 rows, setRowCount(3) removes rows 3 and 4, and setRowCount(7)
// appends two empty rows.
void CColorListCtrl::setRowCount(int rows) {
  rows = std::max(rows, 0);
  const int now = rowCount();
  if (rows > now) cells_->InsertRows(now, rows - now);
  if (rows < now) cells_->RemoveRows(rows, now - rows);
}

// row == rowCount() is allowed and appends; any other out-of-range index does nothing.
void CColorListCtrl::insertRow(int row) {
  if (row >= 0 && row <= rowCount()) cells_->InsertRows(row, 1);
}

void CColorListCtrl::removeRow(int row) {
  if (row >= 0 && row < rowCount()) cells_->RemoveRows(row, 1);
}

void CColorListCtrl::clear() { cells_->ClearTexts(); }

void CColorListCtrl::setCurrentCell(int row, int column) { setCurrentIndex(cells_->index(row, column)); }

void CColorListCtrl::scrollToItem(const CColorListCell& cell) {
  if (cell) scrollTo(cells_->index(cell.row(), cell.column()));
}

void CColorListCtrl::Redraw() {
  // Coalesced: many setters in a row cost one paint.
  viewport()->update();
}

// Each colour setter changes the table and then schedules a repaint; none of them touches the
// model.
void CColorListCtrl::SetCellColor(COLORREF background, int row, int column) {
  colours_.SetCellColor(background, row, column);
  Redraw();
}

void CColorListCtrl::ReplaceCellColor(COLORREF background, int row, int column) {
  colours_.ReplaceCellColor(background, row, column);
  Redraw();
}

void CColorListCtrl::SetRowColor(COLORREF background, int row) {
  colours_.SetRowColor(background, row);
  Redraw();
}

void CColorListCtrl::SetColumnColor(COLORREF background, int column) {
  colours_.SetColumnColor(background, column);
  Redraw();
}

void CColorListCtrl::RemoveRowColor(int row) {
  colours_.RemoveRowColor(row);
  Redraw();
}

void CColorListCtrl::RemoveColumnColor(int column) {
  colours_.RemoveColumnColor(column);
  Redraw();
}

void CColorListCtrl::RemoveCellColor(int row, int column) {
  colours_.RemoveCellColor(row, column);
  Redraw();
}

void CColorListCtrl::SetCheckerboard(bool on, COLORREF first, COLORREF second) {
  colours_.SetCheckerboard(on, first, second);
  Redraw();
}

void CColorListCtrl::SetRowStripes(bool on, COLORREF oddRows, COLORREF evenRows) {
  colours_.SetRowStripes(on, oddRows, evenRows);
  Redraw();
}

void CColorListCtrl::SetAutoTextColor(bool on) {
  colours_.SetAutoTextColor(on);
  Redraw();
}

void CColorListCtrl::ClearColors() {
  colours_.ClearColors();
  Redraw();
}

// A column past the end is clamped to an append. LVCFMT_RIGHT is tested before LVCFMT_CENTER, so a
// format with both bits set aligns right. The stored value always includes AlignVCenter.
int CColorListCtrl::InsertColumn(int column, const CString& heading, int format, int width) {
  if (column < 0) return -1;
  column = std::min(column, columnCount());
  Qt::Alignment align = Qt::AlignVCenter;
  if (format & LVCFMT_RIGHT) {
    align |= Qt::AlignRight;
  } else if (format & LVCFMT_CENTER) {
    align |= Qt::AlignHCenter;
  } else {
    align |= Qt::AlignLeft;
  }
  cells_->InsertColumn(column, ToQString(heading), static_cast<int>(align));
  // A negative width keeps the header's default section size.
  if (width >= 0) setColumnWidth(column, width);
  return column;
}

// Each text needs its advance plus both margins plus 1 pixel. A 60 px text needs 69, so with least
// 80 the column becomes 80.
void CColorListCtrl::FitColumnToTexts(int column, int least) {
  if (column < 0 || column >= columnCount()) return;
  const QFontMetrics metrics(font());
  int widest = least;
  for (int row = 0; row < rowCount(); ++row) {
    widest = std::max(widest, metrics.horizontalAdvance(ToQString(GetItemText(row, column))) + 2 * kTextMargin + 1);
  }
  setColumnWidth(column, widest);
}

// A first column must exist, because the text goes into column 0. A row past the end is clamped to
// an append.
int CColorListCtrl::InsertItem(int row, const CString& text) {
  if (row < 0 || columnCount() == 0) return -1;
  row = std::min(row, rowCount());
  cells_->InsertRows(row, 1);
  SetItemText(row, 0, text);
  return row;
}

// Long rows are cut to the column count, while short rows stay short and read as empty. With 3
// columns, a row of 5 texts keeps its first 3.
void CColorListCtrl::AppendRows(std::vector<std::vector<QString>> rows) {
  if (columnCount() == 0) return;
  for (std::vector<QString>& cells : rows) {
    if (cells.size() > static_cast<std::size_t>(columnCount())) cells.resize(static_cast<std::size_t>(columnCount()));
  }
  cells_->AppendRows(std::move(rows));
}

// The range check here covers the model's SetText, which has none of its own.
BOOL CColorListCtrl::SetItemText(int row, int column, const CString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return FALSE;
  cells_->SetText(row, column, ToQString(text));
  return TRUE;
}

// A bad row or column reaches Text's own check and comes back as an empty string.
CString CColorListCtrl::GetItemText(int row, int column) const {
  return FromQString(cells_->Text(row, column));
}

BOOL CColorListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= rowCount()) return FALSE;
  cells_->RemoveRows(row, 1);
  return TRUE;
}

BOOL CColorListCtrl::DeleteAllItems() {
  // Every colour goes, the column colours too; removing the rows then finds nothing
  // left to move.
  colours_.OnAllItemsDeleted();
  cells_->RemoveAll();
  scrollToTop();  // the next rows show from the first, not at the old scroll position
  Redraw();
  return TRUE;
}

// Only the palette's Base and background_ change; the text colour stays. DrawCell passes
// background_ to the colour lookup as the fallback field.
BOOL CColorListCtrl::SetBkColor(COLORREF colour) {
  background_ = colour;
  QPalette pal = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, ToQColor(colour));
  }
  setPalette(pal);
  Redraw();
  return TRUE;
}

void CColorListCtrl::DrawCell(CDC& dc, int row, int column, const CRect& rect, bool selected, const CString& text,
                              UINT format) {
  // The lookup starts from the control's background. A cell without its own text colour uses the
  // palette's Text colour.
  const CellLook look = colours_.Lookup(row, column, background_);
  COLORREF field = look.background;
  COLORREF ink = look.hasTextColour ? look.text : FromQColor(palette().color(QPalette::Text));
  // A selected row shows the selection, as the list draws it over any cell colour.
  if (selected) {
    field = GetSysColor(COLOR_HIGHLIGHT);
    ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // The text reads on whatever field it has: a branch's dark mark gets light text.
  ink = ReadableTextColour(ink, field);
  dc.FillSolidRect(rect, field);
  // Transparent mode keeps DrawText from painting a text background over the field filled just
  // before.
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(ink);
  CRect textRect = rect;
  // The horizontal inset matches the delegate's room, so a text cut for that room fits exactly.
  textRect.DeflateRect(kTextMargin, 0);
  dc.DrawText(text, textRect, format);
}

void CColorListCtrl::SetNaturalWidth(int width) {
  naturalWidth_ = width;
  // updateGeometry makes layouts ask sizeHint again, so the new width is used.
  updateGeometry();
}

QSize CColorListCtrl::sizeHint() const {
  if (naturalWidth_ <= 0) return QTableView::sizeHint();
  // The height of minimumSizeHint leaves the height to the layout, so only the width is a request.
  return {naturalWidth_, minimumSizeHint().height()};  // the height the page gives it
}
