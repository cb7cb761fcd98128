/*
 * Keeps the full text and cuts it to the present width only when painting or asked, so the stored
 * text never depends on size. The tooltip is worked out again whenever the shown text may differ:
 * on a new text, a resize or a font change. It carries the full text only while the shown text is
 * cut.
 */
#include "gui/widgets/elided_label.h"

#include <QEvent>
#include <QPainter>

namespace gui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), _text(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  _updateTooltip();
}

void ElidedLabel::setText(const QString& text) {
  // An equal text returns at once, sparing a relayout and a repaint.
  if (text == _text) return;
  _text = text;
  setAccessibleName(text);
  updateGeometry();
  _updateTooltip();
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  _alignment = alignment;
  update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(_text, Qt::ElideRight, width()); }

// The preferred size is the whole uncut text on one line, so a layout gives it all the room it
// asks for before it has to cut.
QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(_text), fontMetrics().height()}; }

// Narrow enough for the first letters and the ellipsis: the rest of the row decides.
QSize ElidedLabel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("M…")), fontMetrics().height()};
}

void ElidedLabel::_updateTooltip() { setToolTip(shownText() == _text ? QString() : _text); }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  _updateTooltip();
  QWidget::resizeEvent(event);
}

void ElidedLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) _updateTooltip();
  QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), int(_alignment), shownText());
}

}  // namespace gui
