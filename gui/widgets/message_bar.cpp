/*
 * Each window has one bar, found by object name among the window's direct children and made on
 * first use. Each message sets the text, places and raises the bar, and restarts a single-shot
 * timer whose timeout hides it. An event filter on the window places the bar again on every
 * resize.
 */
#include "gui/widgets/message_bar.h"

#include "gui/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace gui {

MessageBar::MessageBar(QWidget* window) : QWidget(window), _label(new QLabel(this)) {
  setObjectName(QStringLiteral("messageBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 16, 0);
  row->addWidget(_label);
  _label->setTextFormat(Qt::PlainText);
  QPalette palette = _label->palette();
  palette.setColor(QPalette::WindowText, Theme::scheme().onInverseSurface);
  _label->setPalette(palette);
  _timer.setSingleShot(true);
  _timer.setInterval(kShowMs);
  connect(&_timer, &QTimer::timeout, this, &QWidget::hide);
  window->installEventFilter(this);
  hide();
}

MessageBar* MessageBar::of(QWidget* from) {
  return from->window()->findChild<MessageBar*>(QStringLiteral("messageBar"), Qt::FindDirectChildrenOnly);
}

void MessageBar::showMessage(QWidget* from, const QString& text) {
  MessageBar* bar = of(from);
  if (!bar) bar = new MessageBar(from->window());
  bar->_label->setText(text);
  bar->place();
  // Raised so that it draws over siblings added after it.
  bar->raise();
  bar->show();
  bar->_timer.start();
}

QString MessageBar::text() const { return _label->text(); }

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void MessageBar::place() {
  const QWidget* window = parentWidget();
  // The window's width less 12 on each side, at most 560. Example: a 400-wide window gives 376, at
  // x 12, 48 high, its bottom 16 above the window's.
  const int width = std::min(window->width() - 24, 560);
  setGeometry((window->width() - width) / 2, window->height() - 48 - 16, width, 48);
}

void MessageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::scheme().inverseSurface);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace gui
