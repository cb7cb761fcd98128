#pragma once
// A single-line text field with an outline, its label set into the top edge of the outline,
// a hint while empty and an optional button at its trailing end.

#include "gui/theme/icons.h"

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace gui {

class OutlinedField : public QWidget {
  Q_OBJECT

 public:
  OutlinedField(const QString& label, const QString& hint, QWidget* parent = nullptr);

  QString label() const { return _label; }
  QLineEdit* lineEdit() const { return _edit; }
  QString text() const;
  void setText(const QString& text);

  // Shows dots in place of what is typed.
  void setObscured(bool obscured);

  // Adds a round icon button after the text.
  QToolButton* addTrailingButton(Glyph glyph, const QString& tooltip);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QFont labelFont() const;

  QString _label;
  QLineEdit* _edit;
  QHBoxLayout* _row;
};

}  // namespace gui
