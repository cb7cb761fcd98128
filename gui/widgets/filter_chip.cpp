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
constexpr int kBadgeLead = kBadgeInset + kBadgeDiameter + kBadgeGap;

}  // namespace

FilterChip::FilterChip(const QString& label, QWidget* parent) : QAbstractButton(parent), _label(label) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  // A tap takes the focus too, so that Enter and Ctrl+Enter go on from the chip just pressed.
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterChip::setLabel(const QString& label) {
  if (_label == label) return;
  _label = label;
  setAccessibleName(label);
  updateGeometry();
  update();
}

void FilterChip::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void FilterChip::setBadge(std::optional<int> number) {
  if (_badge == number) return;
  _badge = number;
  update();
}

QFont FilterChip::labelFont() const {
  QFont font = this->font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  return font;
}

QSize FilterChip::sizeHint() const {
  // Room for the badge always, so that the chips around do not move when it comes.
  const int text = QFontMetrics(labelFont()).horizontalAdvance(_label);
  return {kBadgeLead + text + kPadding, kHeight};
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

  // Selected: the primary container with a primary outline, unlike the pill of a tonal
  // button on the secondary container beside it.
  painter.setPen(QPen(_selected ? s.primary : s.outline, 1));
  painter.setBrush(_selected ? s.primaryContainer : QColor(Qt::transparent));
  painter.drawRoundedRect(shape, 8, 8);
  const QColor content = _selected ? s.onPrimaryContainer : s.onSurfaceVariant;
  if (_hovered || isDown()) {
    QColor layer = content;
    layer.setAlphaF(isDown() ? 0.12f : 0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.drawRoundedRect(shape, 8, 8);
  }
  // A focused chip always shows its ring. A band of the page's colour inside the ring keeps
  // it apart from a chosen chip's own outline and fill, which are of the ring's colour family.
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(s.surface, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
    painter.setPen(QPen(s.primary, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }

  // Without its badge the label stands in the middle of the chip's fixed width.
  int x = (width() - QFontMetrics(labelFont()).horizontalAdvance(_label)) / 2;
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
    x = kBadgeLead;
  }
  painter.setFont(labelFont());
  painter.setPen(content);
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}


}  // namespace gui
