#pragma once
// A list view for rows of one fixed height, such as the terminal console's. Where a general
// list view lays out every row again when rows arrive (a pass over a million rows per
// frame during a flood of output), this one places row n at n times the row height: adding
// rows costs nothing, and a paint reads only the rows on screen.
//
// Its text is selected by the character, as in a terminal: a drag selects across lines, a
// double click a word, a triple click a line. The selection is held as places in the lines
// (not rows), so it stays put while output arrives and when long lines are cut anew.

#include "gui/widgets/terminal_line_model.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTimer>

namespace gui {

class TerminalSearch;

class TerminalLineView : public QAbstractItemView {
  Q_OBJECT

 public:
  TerminalLineView(int rowHeight, QWidget* parent = nullptr);

  void setLineModel(TerminalLineModel* model);
  // Matches of `search` are marked on the rows, its current match more strongly.
  void setSearch(const TerminalSearch* search);

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

  bool hasSelectedText() const { return _anchor != _cursor; }
  // The selected text as the lines hold it, lines joined by line feeds.
  QString selectedText() const;
  void selectText(TextPosition from, TextPosition to);
  void selectAllText();
  void clearTextSelection();
  // While the user drags a selection, the view should not be moved under the pointer.
  bool isSelecting() const { return _selecting; }
  // Scrolls so that `position` is on screen, in the middle of it when it was not.
  void showPosition(TextPosition position);

  // The width of one character of the (monospace) font.
  qreal charWidth() const;

 signals:
  void textSelectionChanged();

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
  QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int rowCount() const;
  // The row at `y` in the viewport, clamped to the rows there are.
  int rowAt(int y) const;
  // The place between two characters nearest to `point` in the viewport.
  TextPosition positionAt(QPoint point) const;
  void setCursorPosition(TextPosition cursor);
  // Moves the selection's end to the pointer, scrolling while it is above or below the list.
  void dragTo(QPoint point);
  // Marks the selection and the matches on `row`, `advance` being the width of a character.
  void paintMarks(QPainter& painter, int row, const QRect& rect, qreal advance) const;

  int _rowHeight;
  TerminalLineModel* _lines = nullptr;
  const TerminalSearch* _search = nullptr;
  TextPosition _anchor;
  TextPosition _cursor;
  bool _selecting = false;
  // A press this soon after a double click, near it, is a triple click.
  QElapsedTimer _sinceDoubleClick;
  QPoint _doubleClickAt;
  QTimer _dragScroll;
  QPoint _dragPoint;
};

}  // namespace gui
