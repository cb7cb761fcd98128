/*
 * A button whose leading widget and title label are children in a horizontal row, while the tile
 * itself paints only the background beneath them through paintListEntry. Selection changes the
 * title's colour and weight as well as the background. Hover comes from the enter and leave
 * events, pressed from the button's own down state. The leading widget sits in a fixed-width slot,
 * which stays hidden while there is none.
 */
#include "gui/widgets/list_tile.h"

#include "gui/theme/theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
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
  // The slot and the title let mouse events through, so a press anywhere on the row reaches the
  // tile as a button press.
  _slot->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* slotLayout = new QHBoxLayout(_slot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  _row->addWidget(_slot, 0, Qt::AlignVCenter);
  // Hidden without a leading widget, so that the title starts at the margin; setLeading shows the
  // slot again.
  _slot->setVisible(leading != nullptr);
  if (leading) setLeading(leading);
  _row->addWidget(_title, 1, Qt::AlignVCenter);
  _title->setTextFormat(Qt::PlainText);
  _title->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(title);
  setToolTip(title);
  setCursor(Qt::PointingHandCursor);
  // A tap does not take the focus, so that a ring marks only where the keyboard stands.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  applyTitleColor();
}

QString ListTile::title() const { return _title->text(); }

void ListTile::setLeading(QWidget* leading) {
  if (_leading) {
    // Hidden at once, since deleteLater keeps the old widget alive until the event loop comes
    // back.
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

// Always 40 high, whatever the title's font; only the width comes from the base class.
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

void ListTile::keyPressEvent(QKeyEvent* event) {
  // Enter acts on the entry the keyboard stands on, as Space does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return click();
  QAbstractButton::keyPressEvent(event);
}

void ListTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only the keyboard moves the focus here, so a focused entry always shows its ring.
  paintListEntry(painter, rect(), {.selected = _selected, .hovered = _hovered, .pressed = isDown(), .focused = hasFocus()});
}

void paintListEntry(QPainter& painter, const QRect& row, const ListEntryState& state) {
  const ColorScheme& s = Theme::scheme();
  QColor fill = state.selected ? s.primaryContainer : QColor(Qt::transparent);
  if (state.hovered || state.pressed) {
    const float a = state.pressed ? 0.12f : 0.08f;
    const QColor layer = s.onSurface;
    // While selected, the hover or press layer is blended by hand into the opaque container
    // colour, so the result stays opaque: with a = 0.08, each channel is 0.92 of the container
    // plus 0.08 of on-surface. Unselected, the fill is on-surface at alpha a over nothing.
    fill = state.selected ? QColor::fromRgbF(fill.redF() * (1 - a) + layer.redF() * a,
                                             fill.greenF() * (1 - a) + layer.greenF() * a,
                                             fill.blueF() * (1 - a) + layer.blueF() * a)
                          : QColor::fromRgbF(layer.redF(), layer.greenF(), layer.blueF(), a);
  }
  // The plain idle entry, with a transparent fill and no ring, draws nothing.
  if (fill.alpha() == 0 && !state.focused) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(state.focused ? QPen(s.primary, 2) : Qt::NoPen);
  painter.setBrush(fill);
  const QRectF shape = QRectF(row).adjusted(8, 2, -8, -2);
  // The 2-wide ring pen is centred on the path, so the shape shrinks by 1 to keep the ring within
  // the inset rect.
  painter.drawRoundedRect(state.focused ? shape.adjusted(1, 1, -1, -1) : shape, 18, 18);
  painter.restore();
}

}  // namespace gui
