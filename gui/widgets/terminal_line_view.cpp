#include "gui/widgets/terminal_line_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace gui {

TerminalLineView::TerminalLineView(int rowHeight, QWidget* parent)
    : QAbstractItemView(parent), _rowHeight(rowHeight) {
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(rowHeight);
}

int TerminalLineView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int TerminalLineView::verticalOffset() const { return verticalScrollBar()->value(); }

int TerminalLineView::rowAt(int y) const {
  const qint64 row = (qint64(y) + verticalOffset()) / _rowHeight;
  return int(std::clamp<qint64>(row, 0, std::max(rowCount() - 1, 0)));
}

QRect TerminalLineView::visualRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const qint64 top = qint64(index.row()) * _rowHeight - verticalOffset();
  if (top < INT_MIN / 2 || top > INT_MAX / 2) return {};
  return {0, int(top), viewport()->width(), _rowHeight};
}

QModelIndex TerminalLineView::indexAt(const QPoint& point) const {
  const qint64 row = (qint64(point.y()) + verticalOffset()) / _rowHeight;
  if (point.y() < 0 || row >= rowCount()) return {};
  return model()->index(int(row), 0, rootIndex());
}

void TerminalLineView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const qint64 top = qint64(index.row()) * _rowHeight;
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  qint64 value = bar->value();
  if (hint == PositionAtTop || (hint == EnsureVisible && top < value)) value = top;
  else if (hint == PositionAtBottom || (hint == EnsureVisible && top + _rowHeight > value + height))
    value = top + _rowHeight - height;
  else if (hint == PositionAtCenter) value = top - (height - _rowHeight) / 2;
  bar->setValue(int(std::clamp<qint64>(value, 0, bar->maximum())));
}

QModelIndex TerminalLineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = rowCount();
  if (rows == 0) return {};
  const int current = currentIndex().isValid() ? currentIndex().row() : 0;
  const int page = std::max(1, viewport()->height() / _rowHeight);
  int row = current;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious: row = current - 1; break;
    case MoveDown:
    case MoveNext: row = current + 1; break;
    case MovePageUp: row = current - page; break;
    case MovePageDown: row = current + page; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = rows - 1; break;
    default: break;
  }
  return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

void TerminalLineView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (rowCount() == 0) return;
  const QRect area = rect.normalized();
  const QItemSelection rows(model()->index(rowAt(area.top()), 0, rootIndex()),
                            model()->index(rowAt(area.bottom()), 0, rootIndex()));
  selectionModel()->select(rows, command);
}

QRegion TerminalLineView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const QRect shown = viewport()->rect();
  for (const QItemSelectionRange& range : selection) {
    // Only the part on screen: a selection may span a million rows.
    const int first = std::max(range.top(), rowAt(0));
    const int last = std::min(range.bottom(), rowAt(shown.bottom()));
    if (first > last) continue;
    const QRect top = visualRect(model()->index(first, 0, rootIndex()));
    region += QRect(0, top.top(), shown.width(), (last - first + 1) * _rowHeight);
  }
  return region;
}

void TerminalLineView::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  const qint64 content = qint64(rowCount()) * _rowHeight;
  bar->setPageStep(viewport()->height());
  bar->setRange(0, int(std::clamp<qint64>(content - viewport()->height(), 0, INT_MAX)));
  QAbstractItemView::updateGeometries();
}

void TerminalLineView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  // Placing rows needs nothing but their number: the scroll range follows at once.
  updateGeometries();
  viewport()->update();
}

void TerminalLineView::paintEvent(QPaintEvent* event) {
  const int rows = rowCount();
  if (rows == 0) return;
  QPainter painter(viewport());
  const QRect dirty = event->rect();
  const int first = rowAt(dirty.top());
  const int last = rowAt(dirty.bottom());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QItemSelectionModel* selection = selectionModel();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    option.rect = visualRect(index);
    option.state = QStyle::State_Enabled;
    if (selection && selection->isSelected(index)) option.state |= QStyle::State_Selected;
    itemDelegate()->paint(&painter, option, index);
  }
}

}  // namespace gui
