/*
 * Wraps a frameless QLineEdit in a row and paints the outline and floating label around it itself.
 * Focus and clicks on the field go to the line edit. The field repaints when the edit gains or
 * loses focus, since the outline's width and colour and the label's colour follow that focus.
 * Trailing buttons join the same row after the edit.
 */
#include "gui/widgets/outlined_field.h"

#include "gui/theme/theme.h"
#include "gui/widgets/button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace gui {
namespace {

constexpr int kLabelBand = 8;  // the outline starts halfway down the floating label
constexpr int kHeight = 60;
constexpr int kLabelInset = 12;

}  // namespace

OutlinedField::OutlinedField(const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent), _label(label), _edit(new QLineEdit(this)), _row(new QHBoxLayout(this)) {
  // The top margin of kLabelBand keeps the edit below the band where the outline begins.
  _row->setContentsMargins(16, kLabelBand, 8, 0);
  _row->setSpacing(4);
  _row->addWidget(_edit, 1);
  _edit->setPlaceholderText(hint);
  _edit->setMinimumHeight(36);
  _edit->setFrame(false);
  QFont font = _edit->font();
  font.setPixelSize(16);
  _edit->setFont(font);
  // The outline is drawn here; the text sits on whatever is behind the field.
  QPalette palette = _edit->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  _edit->setPalette(palette);
  _edit->installEventFilter(this);
  _edit->setAccessibleName(label);
  // Focus given to the field goes to its line edit, so tab order and setFocus both reach the text.
  setFocusProxy(_edit);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString OutlinedField::text() const { return _edit->text(); }

void OutlinedField::setText(const QString& text) { _edit->setText(text); }

void OutlinedField::setObscured(bool obscured) { _edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal); }

QToolButton* OutlinedField::addTrailingButton(Glyph glyph, const QString& tooltip) {
  QToolButton* button = makeIconButton(glyph, 22, 36, tooltip, this);
  button->setCursor(Qt::PointingHandCursor);
  _row->addWidget(button, 0, Qt::AlignVCenter);
  return button;
}

QSize OutlinedField::sizeHint() const { return {320, kHeight}; }

QFont OutlinedField::labelFont() const {
  QFont font = this->font();
  font.setPixelSize(12);
  return font;
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event) {
  // The edit's focus events are the only trigger for repainting the outline; they still pass on to
  // the edit unchanged.
  if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

void OutlinedField::mousePressEvent(QMouseEvent* event) {
  _edit->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void OutlinedField::paintEvent(QPaintEvent*) {
  const ColorScheme& s = Theme::scheme();
  const bool focused = _edit->hasFocus();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  const QFontMetrics metrics(labelFont());
  // The label box is centred on kLabelBand, the outline's top, and is 8 wider than the text,
  // leaving 4 of gap on each side of the centred label.
  const QRectF labelBox(kLabelInset, kLabelBand - metrics.height() / 2.0, metrics.horizontalAdvance(_label) + 8,
                        metrics.height());
  const qreal penWidth = focused ? 2 : 1;
  // Inset by half the pen on three sides, so that a 1 or 2 wide stroke stays inside the widget;
  // the top starts at kLabelBand.
  const QRectF outline = QRectF(rect()).adjusted(penWidth / 2, kLabelBand, -penWidth / 2, -penWidth / 2);

  // The outline is broken where the label sits on it.
  QPainterPath visible;
  visible.addRect(rect());
  QPainterPath gap;
  gap.addRect(labelBox);
  // Clipping to everything but the label box breaks the outline's top edge where the label sits.
  painter.setClipPath(visible.subtracted(gap));
  painter.setPen(QPen(focused ? s.primary : s.outline, penWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(outline, 4, 4);
  painter.setClipping(false);

  painter.setFont(labelFont());
  painter.setPen(focused ? s.primary : s.onSurfaceVariant);
  painter.drawText(labelBox, Qt::AlignCenter, _label);
}

}  // namespace gui
