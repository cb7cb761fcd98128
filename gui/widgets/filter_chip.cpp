#include "gui/widgets/filter_chip.h"

#include "gui/theme/theme.h"

#include <QPainter>

namespace gui {
namespace {

constexpr int kHeight = 32;
constexpr int kBadgeDiameter = 20;
constexpr int kPadding = 14;
constexpr int kBadgeGap = 8;
constexpr int kBadgeInset = 6;

}  // namespace

FilterChip::FilterChip(const QString& label, QWidget* parent) : QAbstractButton(parent), _label(label) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterChip::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void FilterChip::setBadge(std::optional<int> number) {
  if (_badge == number) return;
  _badge = number;
  updateGeometry();
  update();
}

QFont FilterChip::labelFont() const {
  QFont font = this->font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  return font;
}

QSize FilterChip::sizeHint() const {
  const int text = QFontMetrics(labelFont()).horizontalAdvance(_label);
  const int lead = _badge ? kBadgeInset + kBadgeDiameter + kBadgeGap : kPadding;
  return {lead + text + kPadding, kHeight};
}

void FilterChip::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FilterChip::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void FilterChip::paintEvent(QPaintEvent*) {
  const ColorScheme& s = Theme::scheme();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

  painter.setPen(_selected ? Qt::NoPen : QPen(s.outline, 1));
  painter.setBrush(_selected ? s.secondaryContainer : QColor(Qt::transparent));
  painter.drawRoundedRect(shape, 8, 8);
  if (_hovered || isDown() || hasFocus()) {
    QColor layer = _selected ? s.onSecondaryContainer : s.onSurfaceVariant;
    layer.setAlphaF(isDown() ? 0.12f : 0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.drawRoundedRect(shape, 8, 8);
  }

  int x = kPadding;
  if (_badge) {
    const QRectF circle(kBadgeInset, (height() - kBadgeDiameter) / 2.0, kBadgeDiameter, kBadgeDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.primary);
    painter.drawEllipse(circle);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(s.onPrimary);
    painter.drawText(circle, Qt::AlignCenter, QString::number(*_badge));
    x = kBadgeInset + kBadgeDiameter + kBadgeGap;
  }
  painter.setFont(labelFont());
  painter.setPen(_selected ? s.onSecondaryContainer : s.onSurfaceVariant);
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

}  // namespace gui
