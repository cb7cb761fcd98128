#pragma once
// One glyph at a fixed size, in a given colour or the scheme's on-surface colour.

#include "gui/theme/icons.h"

#include <QColor>
#include <QWidget>

namespace gui {

class IconView : public QWidget {
  Q_OBJECT

 public:
  IconView(Glyph glyph, int size, QWidget* parent = nullptr);

  Glyph glyph() const { return _glyph; }
  void setGlyph(Glyph glyph);
  // An invalid colour follows the scheme's on-surface colour.
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Glyph _glyph;
  QColor _color;
};

}  // namespace gui
