/*
 * Measures and places in the same arrange pass, so the height given for a width matches what
 * setGeometry then lays out. Each item keeps its size hint. A row takes items until the next one
 * would pass the right edge; a new row then starts below the tallest item of the row before. Empty
 * items take no space and get no geometry.
 */
#include "gui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace gui {

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget* parent)
    : QLayout(parent), _spacing(spacing), _runSpacing(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

int FlowLayout::count() const { return int(_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const { return _items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
  // An index out of range gives null, which ends the destructor's takeAt(0) loop once the list is
  // empty.
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  // The minimum is only the widest and tallest single item, since any item can start a row of its
  // own.
  for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One row of everything: the width the layout would like; the height follows the width.
  int width = 0, height = 0;
  for (const QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    width += (width ? _spacing : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), rowHeight = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // The first item of a row never wraps, even when it alone is wider than the area. Example:
    // area 0 to 99 (right() is 99), x at 80 and an item 30 wide: 80 + 30 > 100, so the item wraps.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + _runSpacing;
      rowHeight = 0;
    }
    if (place) item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + _spacing;
    rowHeight = std::max(rowHeight, size.height());
  }
  // Subtracting rect.y() makes the height relative to the rect; the top margin is already inside y
  // through area.
  return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace gui
