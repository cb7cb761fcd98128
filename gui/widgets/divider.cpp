/*
 * Fixes itself one pixel thick across its orientation and, on each paint, fills its whole rect
 * with the scheme's outline-variant colour.
 */
#include "gui/widgets/divider.h"

#include "gui/theme/theme.h"

#include <QPainter>

namespace gui {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) setFixedHeight(1);
  else setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::scheme().outlineVariant); }

}  // namespace gui
