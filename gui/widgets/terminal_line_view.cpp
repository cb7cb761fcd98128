/*
 * Shows TerminalLineModel rows as one fixed-height strip each and paints them itself: search marks
 * and the character selection first, then the delegate's text on top. Scrolling is per pixel, and
 * row positions are the row number times _rowHeight in 64-bit arithmetic so long output does not
 * overflow. The selection is an anchor and a cursor TextPosition, independent of the item
 * selection, which is switched off. Since positions hold lines and columns, not rows, a selection
 * survives rewrapping. Mouse presses, drags, double and triple clicks move those two positions,
 * and a drag past the viewport's edge scrolls on a timer.
 */
#include "gui/widgets/terminal_line_view.h"

#include "gui/widgets/terminal_search.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

namespace gui {
namespace {

// Fills for the selection, for each match and for the current match.
const QColor kSelection(0x3a, 0x3a, 0x66);
const QColor kMatch(0x5c, 0x4b, 0x10);
const QColor kCurrentMatch(0xa8, 0x7a, 0x00);

// Characters that a double click takes as part of a word besides letters and digits, so
// that a path, an address or a file:line:column is one word.
bool inWord(QChar c) { return c.isLetterOrNumber() || QStringView(u"-_.~/\\:@%+=#?&$,").contains(c); }

}  // namespace

TerminalLineView::TerminalLineView(int rowHeight, QWidget* parent)
    : QAbstractItemView(parent), _rowHeight(rowHeight) {
  // No horizontal scroll bar, because the model wraps lines to the view's width.
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(NoSelection);
  verticalScrollBar()->setSingleStep(rowHeight);
  viewport()->setCursor(Qt::IBeamCursor);
  // While a drag is held outside the viewport, each tick scrolls another row and moves the cursor
  // as if the pointer had moved.
  _dragScroll.setInterval(50);
  _dragScroll.callOnTimeout(this, [this] { dragTo(_dragPoint); });
}

void TerminalLineView::setLineModel(TerminalLineModel* model) {
  _lines = model;
  setModel(model);
}

void TerminalLineView::setSearch(const TerminalSearch* search) { _search = search; }

qreal TerminalLineView::charWidth() const {
  // Measured over a run of characters, as text is laid out, so that marks under a long row
  // stay under their characters.
  return QFontMetricsF(font()).horizontalAdvance(QString(100, u'M')) / 100;
}

int TerminalLineView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int TerminalLineView::verticalOffset() const { return verticalScrollBar()->value(); }

int TerminalLineView::rowAt(int y) const {
  const qint64 row = (qint64(y) + verticalOffset()) / _rowHeight;
  // A y above or below all rows clamps to the first or last row, so callers always get a real row
  // when there is one.
  return int(std::clamp<qint64>(row, 0, std::max(rowCount() - 1, 0)));
}

QRect TerminalLineView::visualRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const qint64 top = qint64(index.row()) * _rowHeight - verticalOffset();
  // A row far from the viewport gets an empty rect instead of a coordinate that would overflow
  // int.
  if (top < INT_MIN / 2 || top > INT_MAX / 2) return {};
  return {0, int(top), viewport()->width(), _rowHeight};
}

QModelIndex TerminalLineView::indexAt(const QPoint& point) const {
  const qint64 row = (qint64(point.y()) + verticalOffset()) / _rowHeight;
  // Unlike rowAt, points past the rows or above the viewport hit nothing.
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
  // Every hint ends clamped to the scroll range. EnsureVisible leaves the value alone when the row
  // is already fully visible.
  bar->setValue(int(std::clamp<qint64>(value, 0, bar->maximum())));
}

void TerminalLineView::showPosition(TextPosition position) {
  if (!_lines || position.line >= _lines->lineCount()) return;
  // Measuring first puts the line's further rows in place, so rowOf() returns the row that will
  // stay.
  _lines->measureLine(position.line);
  const qsizetype row = _lines->rowOf(position);
  if (row >= rowCount()) return;
  const QModelIndex index = model()->index(int(row), 0, rootIndex());
  const QRect rect = visualRect(index);
  // The list scrolls only when the row is not fully on screen, and then centres it.
  if (rect.top() < 0 || rect.bottom() > viewport()->height()) scrollTo(index, PositionAtCenter);
}

QModelIndex TerminalLineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = rowCount();
  if (rows == 0) return {};
  const int current = currentIndex().isValid() ? currentIndex().row() : 0;
  // A page is the number of whole rows that fit, at least 1 so a tiny viewport still moves.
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

void TerminalLineView::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  const qint64 content = qint64(rowCount()) * _rowHeight;
  bar->setPageStep(viewport()->height());
  // The range runs to the content's height minus one viewport, at least 0, and the top of content
  // past INT_MAX is cut off.
  bar->setRange(0, int(std::clamp<qint64>(content - viewport()->height(), 0, INT_MAX)));
  QAbstractItemView::updateGeometries();
}

void TerminalLineView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  // Placing rows needs nothing but their number: the scroll range follows at once.
  updateGeometries();
  viewport()->update();
}

TextPosition TerminalLineView::positionAt(QPoint point) const {
  if (!_lines || rowCount() == 0) return {};
  const qint64 below = qint64(point.y()) + verticalOffset();
  // Below the last row counts as the end of the last line, so a drag past the end selects to the
  // very end.
  if (below >= qint64(rowCount()) * _rowHeight) {
    const qsizetype last = _lines->lineCount() - 1;
    return {last, int(_lines->displayText(last).size())};
  }
  const TextPosition row = _lines->placeOf(rowAt(point.y()));
  const int shown = int(_lines->displayText(row.line).size());
  const int rowEnd = std::min(shown, row.column + _lines->columns());
  // x is rounded to the nearest character boundary and kept within this row's characters. With a
  // 7.2 px advance, x = 30 gives 4.17, rounded to 4 columns into the row.
  const int column = row.column + int(std::lround(std::max(0, point.x()) / charWidth()));
  return {row.line, std::clamp(column, row.column, rowEnd)};
}

QString TerminalLineView::selectedText() const {
  if (!_lines || !hasSelectedText()) return {};
  return _lines->text(std::min(_anchor, _cursor), std::max(_anchor, _cursor));
}

void TerminalLineView::selectText(TextPosition from, TextPosition to) {
  _anchor = from;
  setCursorPosition(to);
}

void TerminalLineView::selectAllText() {
  if (!_lines || _lines->lineCount() == 0) return;
  const qsizetype last = _lines->lineCount() - 1;
  selectText({0, 0}, {last, int(_lines->displayText(last).size())});
}

void TerminalLineView::clearTextSelection() { selectText({}, {}); }

void TerminalLineView::setCursorPosition(TextPosition cursor) {
  _cursor = cursor;
  viewport()->update();
  emit textSelectionChanged();
}

void TerminalLineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractItemView::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  const TextPosition position = positionAt(at);
  // A press soon after a double click, and near it, is the third click: it selects the whole line
  // and starts no drag.
  const bool tripleClick = _sinceDoubleClick.isValid() &&
                           _sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
                           (at - _doubleClickAt).manhattanLength() < QApplication::startDragDistance();
  // Invalidated on every press, so only the one press right after a double click can count.
  _sinceDoubleClick.invalidate();
  if (tripleClick && _lines) {
    selectText({position.line, 0}, {position.line, int(_lines->displayText(position.line).size())});
    return;
  }
  // Shift keeps the anchor and extends the selection to the click; a plain press collapses both
  // ends onto it.
  if (event->modifiers() & Qt::ShiftModifier) setCursorPosition(position);
  else selectText(position, position);
  _selecting = true;
}

void TerminalLineView::mouseMoveEvent(QMouseEvent* event) {
  if (!_selecting || !(event->buttons() & Qt::LeftButton)) return;
  _dragPoint = event->position().toPoint();
  dragTo(_dragPoint);
  const bool outside = _dragPoint.y() < 0 || _dragPoint.y() >= viewport()->height();
  if (outside && !_dragScroll.isActive()) _dragScroll.start();
  // Back inside the viewport, plain mouse moves drive the cursor again.
  if (!outside) _dragScroll.stop();
}

void TerminalLineView::dragTo(QPoint point) {
  QScrollBar* bar = verticalScrollBar();
  // Above the viewport it scrolls up one row per call, below it down one row, and the cursor
  // follows the point.
  if (point.y() < 0) bar->setValue(bar->value() - _rowHeight);
  else if (point.y() >= viewport()->height()) bar->setValue(bar->value() + _rowHeight);
  setCursorPosition(positionAt(point));
}

void TerminalLineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractItemView::mouseReleaseEvent(event);
  _selecting = false;
  _dragScroll.stop();
}

void TerminalLineView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_lines || rowCount() == 0) return;
  const TextPosition position = positionAt(event->position().toPoint());
  const QString text = _lines->displayText(position.line);
  // The word under the pointer: the character right of the click, or else the one left of it.
  int from = position.column, to = position.column;
  // Stepping left handles a click just past a word's last character or at the line's end.
  if (from >= text.size() || !inWord(text[from])) --from, --to;
  if (from >= 0 && inWord(text[from])) {
    while (from > 0 && inWord(text[from - 1])) --from;
    while (to < text.size() && inWord(text[to])) ++to;
    // Punctuation that ends a sentence or a "file:line:" is not part of what it ends.
    while (to - 1 > from && QStringView(u".,:").contains(text[to - 1])) --to;
    selectText({position.line, from}, {position.line, to});
  }
  // Started even when no word was found, so the next press can still be a triple click.
  _sinceDoubleClick.start();
  _doubleClickAt = event->position().toPoint();
}

void TerminalLineView::paintMarks(QPainter& painter, int row, const QRect& rect, qreal advance) const {
  const TextPosition place = _lines->placeOf(row);
  // rowEnd may pass the line's length; mark() clamps only to the row's window.
  const int rowEnd = place.column + _lines->columns();
  auto mark = [&](int from, int to, const QColor& colour) {
    from = std::max(from, place.column);
    to = std::min(to, rowEnd);
    if (from >= to) return;
    painter.fillRect(QRectF(rect.left() + (from - place.column) * advance, rect.top(), (to - from) * advance,
                            rect.height()),
                     colour);
  };
  if (_search && !_search->needle().isEmpty()) {
    const std::span<const TerminalSearch::Match> matches = _search->matchesOn(place.line);
    const std::optional<qsizetype> current = _search->current();
    for (const TerminalSearch::Match& m : matches) {
      // The current match is picked out by its line and column, matched against every match on
      // this line.
      const bool isCurrent = current && _search->match(*current).line == m.line && _search->match(*current).column == m.column;
      mark(m.column, m.column + int(_search->needle().size()), isCurrent ? kCurrentMatch : kMatch);
    }
  }
  // The anchor may sit after the cursor, so the ends are ordered before use.
  const TextPosition first = std::min(_anchor, _cursor), last = std::max(_anchor, _cursor);
  if (first == last || place.line < first.line || place.line > last.line) return;
  const int from = place.line == first.line ? first.column : 0;
  // A selection that goes on past this line takes its line feed: it runs to the row's end.
  const int to = place.line == last.line ? last.column : INT_MAX;
  if (to == INT_MAX) {
    const int start = std::max(from, place.column);
    const int shown = int(_lines->displayText(place.line).size());
    // Only the line's last row shows its line feed; earlier rows of a wrapped line are filled only
    // over their characters.
    const bool lastRowOfLine = shown <= rowEnd;
    if (lastRowOfLine && start <= shown)
      painter.fillRect(QRectF(rect.left() + (start - place.column) * advance, rect.top(),
                              rect.width() - (start - place.column) * advance, rect.height()),
                       kSelection);
    else mark(from, to, kSelection);
    return;
  }
  mark(from, to, kSelection);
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
  option.state = QStyle::State_Enabled;
  const qreal advance = charWidth();
  // Only the rows under the dirty rectangle are drawn, and each row's marks go down before the
  // delegate draws its text over them.
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    option.rect = visualRect(index);
    if (_lines) paintMarks(painter, row, option.rect, advance);
    itemDelegate()->paint(&painter, option, index);
  }
}

}  // namespace gui
