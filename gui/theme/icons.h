#pragma once
// The few icons the screens show, drawn as vector shapes on a 24-unit grid so that they are
// sharp at any size and take the colour of the role they stand for.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace gui {

enum class Glyph {
  folder,
  folderOpen,
  add,
  download,
  settings,
  play,
  clear,
  arrowUp,
  arrowDown,
  back,
  check,
  stop,
  close,
};

// Draws `glyph` filling the square `box`.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

// The glyph as an icon for a button, `size` logical pixels square.
QIcon glyphIcon(Glyph glyph, const QColor& color, int size);

}  // namespace gui
