/*
 * Paints its glyph over a fixed square, in the colour set or else in the scheme's on-surface
 * colour read at each paint, and lets mouse events pass through to whatever lies beneath.
 */
#include "gui/widgets/icon_view.h"

#include "gui/theme/theme.h"

#include <QPainter>

namespace gui {

IconView::IconView(Glyph glyph, int size, QWidget* parent) : QWidget(parent), _glyph(glyph) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setGlyph(Glyph glyph) {
  _glyph = glyph;
  update();
}

void IconView::setColor(const QColor& color) {
  _color = color;
  update();
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintGlyph(painter, _glyph, rect(), _color.isValid() ? _color : Theme::scheme().onSurface);
}

}  // namespace gui
