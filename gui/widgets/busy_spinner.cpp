/*
 * Draws a three-quarter arc that a looping QVariantAnimation turns from 0 to 360 degrees every 900
 * ms. Each value change repaints the widget, and the show and hide events start and stop the
 * animation, so it turns only while the widget is on screen.
 */
#include "gui/widgets/busy_spinner.h"

#include <QPainter>

namespace gui {

BusySpinner::BusySpinner(int size, const QColor& color, QWidget* parent) : QWidget(parent), _color(color) {
  setFixedSize(size, size);
  _turn.setStartValue(0);
  _turn.setEndValue(360);
  _turn.setDuration(900);
  _turn.setLoopCount(-1);
  connect(&_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusySpinner::showEvent(QShowEvent* event) {
  _turn.start();
  QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event) {
  _turn.stop();
  QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is a sixth of the width but at least 1.5, so a 16-pixel spinner draws with about 2.67.
  const qreal pen = std::max(1.5, width() / 6.0);
  painter.setPen(QPen(_color, pen, Qt::SolidLine, Qt::RoundCap));
  // Insetting by half the pen keeps the round-capped stroke inside the widget.
  const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
  // Qt counts sixteenths of a degree, anticlockwise.
  painter.drawArc(box, -_turn.currentValue().toInt() * 16, 270 * 16);
}

}  // namespace gui
