/*
 * Draws each glyph as paths on a 24×24 grid that paintGlyph scales to the target box. A glyph is
 * either stroked 2 units wide with round caps and joins, or filled in one colour. glyphIcon
 * renders a glyph into a transparent pixmap at the application's device pixel ratio and wraps it
 * in an icon, so it stays sharp on high-density screens.
 */
#include "gui/theme/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace gui {
namespace {

// Folder outline with its tab at the upper left and corners rounded by 2 units. The closed folder
// fills it and the open folder strokes it.
QPainterPath folderBack() {
  QPainterPath path;
  path.moveTo(2, 6);
  path.quadTo(2, 4, 4, 4);
  path.lineTo(9.5, 4);
  path.lineTo(11.5, 6);
  path.lineTo(20, 6);
  path.quadTo(22, 6, 22, 8);
  path.lineTo(22, 18);
  path.quadTo(22, 20, 20, 20);
  path.lineTo(4, 20);
  path.quadTo(2, 20, 2, 18);
  path.closeSubpath();
  return path;
}

// Eight teeth, one every 45°. Each is a rounded bar above the 6.5-radius body, rotated about the
// centre (12, 12) and united into one path. A hole of radius 3 is then cut so the fill reads as a
// ring.
QPainterPath gear() {
  QPainterPath body;
  body.addEllipse(QPointF(12, 12), 6.5, 6.5);
  for (int tooth = 0; tooth < 8; ++tooth) {
    QPainterPath rect;
    rect.addRoundedRect(QRectF(10.2, 1.8, 3.6, 5), 0.8, 0.8);
    QTransform turn;
    turn.translate(12, 12).rotate(tooth * 45).translate(-12, -12);
    body = body.united(turn.map(rect));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(12, 12), 3, 3);
  return body.subtracted(hole);
}

}  // namespace

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Translating and then scaling maps grid units into the box. A non-square box stretches the
  // glyph, and stroke widths scale too: the 2-unit pen draws 4 pixels in a 48 box.
  painter.translate(box.topLeft());
  painter.scale(box.width() / 24, box.height() / 24);
  QPen stroke(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto strokeOnly = [&] {
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
  };
  auto fillOnly = [&] {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
  };

  switch (glyph) {
    case Glyph::folder:
      fillOnly();
      painter.drawPath(folderBack());
      break;
    case Glyph::folderOpen: {
      strokeOnly();
      // The back outline uses a thinner 1.6 pen, then the front flap is filled over it.
      painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPath(folderBack());
      fillOnly();
      painter.drawPolygon(QPolygonF({{6.5, 10}, {23, 10}, {19.5, 20}, {2.5, 20}}));
      break;
    }
    case Glyph::add:
      strokeOnly();
      painter.drawLine(QPointF(12, 5), QPointF(12, 19));
      painter.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case Glyph::download:
      strokeOnly();
      painter.drawLine(QPointF(12, 4), QPointF(12, 15));
      painter.drawPolyline(QPolygonF({{7, 10.5}, {12, 15.5}, {17, 10.5}}));
      painter.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
      break;
    case Glyph::settings:
      fillOnly();
      painter.drawPath(gear());
      break;
    case Glyph::play:
      fillOnly();
      painter.drawPolygon(QPolygonF({{8, 5}, {19, 12}, {8, 19}}));
      break;
    // Bin body, then lid, then handle, all filled.
    case Glyph::clear: {
      fillOnly();
      QPainterPath body;
      body.moveTo(6, 8);
      body.lineTo(18, 8);
      body.lineTo(17, 20);
      body.quadTo(16.9, 21, 16, 21);
      body.lineTo(8, 21);
      body.quadTo(7.1, 21, 7, 20);
      body.closeSubpath();
      painter.drawPath(body);
      painter.drawRoundedRect(QRectF(4, 5, 16, 2), 1, 1);
      painter.drawRoundedRect(QRectF(9, 3, 6, 3), 1, 1);
      break;
    }
    case Glyph::arrowUp:
      strokeOnly();
      painter.drawPolyline(QPolygonF({{6, 15}, {12, 9}, {18, 15}}));
      break;
    case Glyph::arrowDown:
      strokeOnly();
      painter.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}}));
      break;
    case Glyph::back:
      strokeOnly();
      painter.drawLine(QPointF(5, 12), QPointF(19, 12));
      painter.drawPolyline(QPolygonF({{11, 6}, {5, 12}, {11, 18}}));
      break;
    case Glyph::check:
      strokeOnly();
      painter.drawPolyline(QPolygonF({{5, 12.5}, {10, 17.5}, {19, 7.5}}));
      break;
    case Glyph::stop:
      fillOnly();
      painter.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
      break;
    case Glyph::close:
      strokeOnly();
      painter.drawLine(QPointF(7, 7), QPointF(17, 17));
      painter.drawLine(QPointF(17, 7), QPointF(7, 17));
      break;
  }
  // Restores the caller's transform, pen, brush and hints.
  painter.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor& color, int size) {
  // Without an application object the ratio is 1.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // The pixmap is sized in device pixels. For example, size 24 at ratio 2 gives 48×48, painted in
  // 24 logical units.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's contents are undefined, so it is cleared to transparent first.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintGlyph(painter, glyph, QRectF(0, 0, size, size), color);
  // Painting is finished before the pixmap is handed to QIcon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace gui
