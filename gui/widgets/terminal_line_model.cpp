/*
 * Turns the controller's lines into list rows of a fixed character width, where one line may take
 * several rows. The row count starts at one row per line, and sync() adds rows as lines arrive.
 * measure() records a line's expanded width once it is shown and inserts the extra rows it wraps
 * onto. _wrapped, kept sorted by line and by first row, is the only table from which locate() and
 * firstRowOf() map rows and lines. Every change to it is bracketed by begin/end insert, remove or
 * reset calls, so the view's row count stays in step.
 */
#include "gui/widgets/terminal_line_model.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace gui {

// Tab stops fall every kTabWidth columns of the output so far. For "ab\t" the size is 2, so the
// pad is 6 and the next character lands on column 8. A tab already at column 8 pads a full 8.
QString expandTabs(const QString& text) {
  if (!text.contains(u'\t')) return text;
  QString expanded;
  expanded.reserve(text.size() + TerminalLineModel::kTabWidth);
  for (QChar c : text) {
    if (c != u'\t') {
      expanded += c;
      continue;
    }
    const qsizetype pad = TerminalLineModel::kTabWidth - expanded.size() % TerminalLineModel::kTabWidth;
    expanded += QString(pad, u' ');
  }
  return expanded;
}

QString sliceColumns(const QString& text, int from, int to) {
  // Without tabs a column is a character index; a negative `from` is treated as 0 for the length.
  if (!text.contains(u'\t')) return text.mid(from, std::max(0, to - std::max(from, 0)));
  QString slice;
  int column = 0;
  for (QChar c : text) {
    if (column >= to) break;
    if (column >= from) slice += c;
    // Columns are counted as expandTabs would lay them out, but the kept characters are the
    // originals, so a kept tab stays one tab.
    column += c == u'\t' ? TerminalLineModel::kTabWidth - column % TerminalLineModel::kTabWidth : 1;
  }
  return slice;
}

QList<TerminalSpan> spanColumns(const QString& text, const QList<TerminalSpan>& spans, int from, int count) {
  // Where each character starts as shown; a tab takes the columns up to the next stop.
  auto columnOf = [&text](qsizetype index) {
    // columnOf rescans the text from its start for each call, so each span costs a pass over the
    // line when tabs are present.
    if (!text.contains(u'\t')) return int(index);
    int column = 0;
    for (qsizetype i = 0; i < index && i < text.size(); ++i)
      column += text[i] == u'\t' ? TerminalLineModel::kTabWidth - column % TerminalLineModel::kTabWidth : 1;
    return column;
  };
  QList<TerminalSpan> shown;
  for (const TerminalSpan& span : spans) {
    const int start = std::max(columnOf(span.start), from);
    // A span is clipped to the row's window [from, from + count) and dropped when nothing of it
    // falls inside.
    const int end = std::min(columnOf(span.start + span.length), from + count);
    if (end > start) shown.append({start - from, end - start, span.style});
  }
  return shown;
}

TerminalLineModel::TerminalLineModel(const TerminalController& controller,
                                     std::function<QColor(TerminalLineType)> color, QObject* parent)
    : QAbstractListModel(parent), _controller(controller), _color(std::move(color)) {}

int TerminalLineModel::rowCount(const QModelIndex& parent) const {
  // Rows past INT_MAX exist in _rows but the view is told of at most INT_MAX.
  return parent.isValid() ? 0 : int(std::min<qsizetype>(_rows, INT_MAX));
}

qsizetype TerminalLineModel::extraRowsFor(int width) const {
  // With 80 columns, a width of 160 takes exactly two rows, so one extra; 161 takes three. A width
  // at or below the cut adds nothing.
  return width > _columns ? (width - 1) / _columns : 0;
}

std::pair<qsizetype, qsizetype> TerminalLineModel::locate(qsizetype row) const {
  // The last wrapped line that starts at or before the row.
  auto after = std::upper_bound(_wrapped.begin(), _wrapped.end(), row,
                                [](qsizetype r, const Wrapped& w) { return r < w.firstRow; });
  if (after == _wrapped.begin()) return {row, 0};
  const Wrapped& w = *std::prev(after);
  if (row <= w.firstRow + w.extraRows) return {w.line, row - w.firstRow};
  // Lines between two wrapped ones take one row each.
  return {w.line + (row - w.firstRow - w.extraRows), 0};
}

qsizetype TerminalLineModel::firstRowOf(qsizetype line) const {
  auto after = std::upper_bound(_wrapped.begin(), _wrapped.end(), line,
                                [](qsizetype l, const Wrapped& w) { return l < w.line; });
  // Before the first wrapped line, lines and rows coincide.
  if (after == _wrapped.begin()) return line;
  const Wrapped& w = *std::prev(after);
  return w.line == line ? w.firstRow : w.firstRow + w.extraRows + (line - w.line);
}

QVariant TerminalLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows) return {};
  const auto [line, part] = locate(index.row());
  switch (role) {
    case Qt::DisplayRole: {
      // A line not measured yet shows its first row's worth until it is.
      const QString text = expandTabs(_controller.textAt(line));
      // Unmeasured lines have no extra rows, so part is 0 and the first row's worth is shown.
      return text.size() > _columns ? text.mid(part * _columns, _columns) : text;
    }
    case Qt::ForegroundRole: return _color(_controller.typeAt(line));
    case SpansRole: {
      const QList<TerminalSpan>* spans = _controller.spansAt(line);
      if (!spans) return {};
      return QVariant::fromValue(spanColumns(_controller.textAt(line), *spans, int(part * _columns), _columns));
    }
    case LineIndexRole: return qlonglong(line);
    default: return {};
  }
}

// The line is still open and its text may have grown, so its width is dropped and measure() will
// take it again when shown. Its extra rows are removed, and later wrapped entries move up by that
// many.
void TerminalLineModel::forget(qsizetype line) {
  if (line >= _lines) return;
  _widths.erase(line);
  auto at = std::lower_bound(_wrapped.begin(), _wrapped.end(), line,
                             [](const Wrapped& w, qsizetype l) { return w.line < l; });
  if (at != _wrapped.end() && at->line == line) {
    const qsizetype extra = at->extraRows;
    beginRemoveRows({}, int(at->firstRow + 1), int(at->firstRow + extra));
    for (auto later = std::next(at); later != _wrapped.end(); ++later) later->firstRow -= extra;
    _wrapped.erase(at);
    _rows -= extra;
    endRemoveRows();
  }
  // Its row is redrawn whether it wrapped or not, since its text may have changed.
  const QModelIndex row = index(int(firstRowOf(line)));
  emit dataChanged(row, row);
}

void TerminalLineModel::sync(bool cleared) {
  const qsizetype lines = _controller.lineCount();
  // The open line is recorded for the next call, while the one from the last call is forgotten
  // below.
  const std::optional<qsizetype> wasOpen = std::exchange(_open, _controller.openLine());
  // Fewer lines than before can only follow a clear, so both cases rebuild from scratch, every
  // line one row again.
  if (cleared || lines < _lines) {
    beginResetModel();
    _widths.clear();
    _wrapped.clear();
    _lines = _rows = lines;
    endResetModel();
    return;
  }
  if (wasOpen) forget(*wasOpen);
  const qsizetype added = lines - _lines;
  if (added == 0) return;
  _lines = lines;
  // Past what a view can count, rows are still kept but no longer announced.
  if (_rows + added > INT_MAX) {
    _rows += added;
    return;
  }
  beginInsertRows({}, int(_rows), int(_rows + added - 1));
  _rows += added;
  endInsertRows();
}

void TerminalLineModel::measure(int firstRow, int lastRow) {
  if (_rows == 0) return;
  // Rows are clamped into range, so any visible range from the view can be passed in.
  const qsizetype firstLine = locate(std::clamp<qsizetype>(firstRow, 0, _rows - 1)).first;
  const qsizetype lastLine = locate(std::clamp<qsizetype>(lastRow, 0, _rows - 1)).first;
  for (qsizetype line = firstLine; line <= lastLine; ++line) {
    // Measured lines keep their width, so scrolling back over them costs nothing.
    if (_widths.contains(line)) continue;
    const int width = int(expandTabs(_controller.textAt(line)).size());
    _widths.emplace(line, width);
    const qsizetype extra = extraRowsFor(width);
    // Such a line keeps its width but is not given its further rows here.
    if (extra == 0 || _rows + extra > INT_MAX) continue;

    const qsizetype first = firstRowOf(line);
    auto at = std::upper_bound(_wrapped.begin(), _wrapped.end(), line,
                               [](qsizetype l, const Wrapped& w) { return l < w.line; });
    beginInsertRows({}, int(first + 1), int(first + extra));
    // Lines after this one start later by its extra rows. `at` is found by line, which keeps
    // _wrapped sorted by both keys.
    for (auto later = at; later != _wrapped.end(); ++later) later->firstRow += extra;
    _wrapped.insert(at, {line, first, extra});
    _rows += extra;
    endInsertRows();
  }
}

void TerminalLineModel::rewrap() {
  _wrapped.clear();
  qsizetype extraBefore = 0;
  for (const auto& [line, width] : _widths) {
    const qsizetype extra = extraRowsFor(width);
    if (extra == 0) continue;
    _wrapped.push_back({line, line + extraBefore, extra});
    extraBefore += extra;
  }
  _rows = _lines + extraBefore;
}

bool TerminalLineModel::setColumns(int columns) {
  // A width of zero or less still cuts at one character, so extraRowsFor never divides by zero.
  columns = std::max(columns, 1);
  if (columns == _columns) return false;
  // A new cut moves nearly every row, so the view is reset rather than told of each move.
  beginResetModel();
  _columns = columns;
  rewrap();
  endResetModel();
  return true;
}

QString TerminalLineModel::text(TextPosition from, TextPosition to) const {
  QString text;
  // A reversed range or a start past the last line yields an empty string.
  if (to < from || from.line >= _lines) return text;
  // visitLines goes on while the callback answers true, so the walk stops once the line of `to` is
  // reached.
  _controller.visitLines(from.line, [&](qsizetype line, const QString& original) {
    if (line > from.line) text += u'\n';
    text += sliceColumns(original, line == from.line ? from.column : 0, line == to.line ? to.column : INT_MAX);
    return line < to.line;
  });
  return text;
}

TextPosition TerminalLineModel::placeOf(int row) const {
  const auto [line, part] = locate(row);
  return {line, int(part * _columns)};
}

qsizetype TerminalLineModel::rowOf(TextPosition position) const {
  const qsizetype first = firstRowOf(position.line);
  auto width = _widths.find(position.line);
  // An unmeasured line has only one row, so every column of it is on its first row.
  if (width == _widths.end() || position.column <= 0) return first;
  // The end of a line that fills its last row exactly is on that row, not after it.
  return first + std::min<qsizetype>(position.column / _columns, extraRowsFor(width->second));
}

QString TerminalLineModel::displayText(qsizetype line) const { return expandTabs(_controller.textAt(line)); }

void TerminalLineModel::measureLine(qsizetype line) {
  const qsizetype row = firstRowOf(line);
  // Lines whose first row is past what the view can index cannot be measured.
  if (row < INT_MAX) measure(int(row), int(row));
}

}  // namespace gui
