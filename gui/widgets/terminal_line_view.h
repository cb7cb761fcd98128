#pragma once
// A list view for rows of one fixed height, such as the terminal console's. Where a general
// list view lays out every row again when rows arrive (a pass over a million rows per
// frame during a flood of output), this one places row n at n times the row height: adding
// rows costs nothing, and a paint reads only the rows on screen.

#include <QAbstractItemView>

namespace gui {

class TerminalLineView : public QAbstractItemView {
  Q_OBJECT

 public:
  TerminalLineView(int rowHeight, QWidget* parent = nullptr);

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int rowCount() const;
  // The row at `y` in the viewport, clamped to the rows there are.
  int rowAt(int y) const;

  int _rowHeight;
};

}  // namespace gui
