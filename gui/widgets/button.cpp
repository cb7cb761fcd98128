#include "gui/widgets/button.h"

#include "gui/theme/app_style.h"
#include "gui/theme/theme.h"

namespace gui {

void setButtonLabel(QAbstractButton* button, const QString& label) {
  button->setText(QString(label).replace(u'&', QLatin1String("&&")));
}

QPushButton* makeButton(const QString& label, ButtonVariant variant, QWidget* parent) {
  auto* button = new QPushButton(parent);
  setButtonLabel(button, label);
  const char* name = variant == ButtonVariant::filled ? "filled" : variant == ButtonVariant::tonal ? "tonal" : "text";
  button->setProperty(kVariantProperty, name);
  button->setCursor(Qt::PointingHandCursor);
  // Enter belongs to the text fields (and to a dialog's own default), never to a button
  // that happened to get the focus last.
  button->setAutoDefault(false);
  return button;
}

QToolButton* makeIconButton(Glyph glyph, int glyphSize, int size, const QString& tooltip, QWidget* parent,
                            const std::optional<QColor>& color) {
  auto* button = new QToolButton(parent);
  button->setProperty(kVariantProperty, "icon");
  button->setIcon(glyphIcon(glyph, color.value_or(Theme::scheme().onSurfaceVariant), glyphSize));
  button->setIconSize(QSize(glyphSize, glyphSize));
  button->setFixedSize(size, size);
  button->setToolTip(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  return button;
}

}  // namespace gui
