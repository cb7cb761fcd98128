#include "gui/widgets/list_tile.h"

#include "gui/theme/theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace gui {

namespace {

constexpr int kLeadingWidth = 24;

}  // namespace

ListTile::ListTile(QWidget* leading, const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      _row(new QHBoxLayout(this)),
      _slot(new QWidget(this)),
      _leading(nullptr),
      _title(new QLabel(title, this)) {
  _row->setContentsMargins(20, 0, 16, 0);
  _row->setSpacing(14);
  _slot->setFixedWidth(kLeadingWidth);
  _slot->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* slotLayout = new QHBoxLayout(_slot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  _row->addWidget(_slot, 0, Qt::AlignVCenter);
  _slot->setVisible(leading != nullptr);
  if (leading) setLeading(leading);
  _row->addWidget(_title, 1, Qt::AlignVCenter);
  _title->setTextFormat(Qt::PlainText);
  _title->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(title);
  setToolTip(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  applyTitleColor();
}

QString ListTile::title() const { return _title->text(); }

void ListTile::setLeading(QWidget* leading) {
  if (_leading) {
    _leading->hide();
    _leading->deleteLater();
  }
  _slot->layout()->addWidget(leading);
  _slot->layout()->setAlignment(leading, Qt::AlignLeft | Qt::AlignVCenter);
  _slot->show();
  _leading = leading;
}

void ListTile::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  applyTitleColor();
  update();
}

QSize ListTile::sizeHint() const { return {QAbstractButton::sizeHint().width(), 40}; }

void ListTile::applyTitleColor() {
  const ColorScheme& s = Theme::scheme();
  QPalette palette = _title->palette();
  palette.setColor(QPalette::WindowText, _selected ? s.onPrimaryContainer : s.onSurface);
  _title->setPalette(palette);
  QFont font = _title->font();
  font.setWeight(_selected ? QFont::DemiBold : QFont::Normal);
  _title->setFont(font);
}

void ListTile::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ListTile::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ListTile::paintEvent(QPaintEvent*) {
  const ColorScheme& s = Theme::scheme();
  QColor fill = Qt::transparent;
  if (_selected) fill = s.primaryContainer;
  if (_hovered || isDown()) {
    QColor layer = s.onSurface;
    layer.setAlphaF(isDown() ? 0.12f : 0.08f);
    if (!_selected) fill = layer;
    else fill = QColor::fromRgbF(fill.redF() * (1 - layer.alphaF()) + layer.redF() * layer.alphaF(),
                                 fill.greenF() * (1 - layer.alphaF()) + layer.greenF() * layer.alphaF(),
                                 fill.blueF() * (1 - layer.alphaF()) + layer.blueF() * layer.alphaF());
  }
  if (fill.alpha() == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 18, 18);
}

}  // namespace gui
