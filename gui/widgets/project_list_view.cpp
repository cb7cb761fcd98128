/*
 * Paints the sidebar's project list. A delegate draws each row as a fixed-height tile from the
 * model's active and `.project` roles, with a cached folder icon and the name elided to the
 * viewport width. The view turns clicks and Enter into projectChosen with the model's name for
 * that row. It shows the focus ring only when the keyboard brought or used the focus, or when the
 * sidebar asks through setCurrentShown. When the list gets shorter, it keeps the active row in
 * view if that row was in view before.
 */
#include "gui/widgets/project_list_view.h"

#include "gui/theme/icons.h"
#include "gui/theme/theme.h"
#include "gui/widgets/list_tile.h"
#include "gui/widgets/project_list_model.h"

#include <QApplication>
#include <QHash>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace gui {
namespace {

constexpr int kIconX = 20;
// 20 + 24 + 14 = 58: the icon's left edge, the icon image's 24-pixel width, then a 14-pixel gap
// before the name.
constexpr int kTitleX = kIconX + 24 + 14;
// Used both for drawing and for measuring in shownTitle, so the elided width matches the rectangle
// the text is drawn in.
constexpr int kTrailing = 16;

// The active project's name stands out in a heavier weight.
QFont titleFont(QFont font, bool active) {
  font.setWeight(active ? QFont::DemiBold : QFont::Normal);
  return font;
}

class ProjectTileDelegate : public QStyledItemDelegate {
 public:
  // The delegate keeps the view to read currentIndex, isCurrentMarked and shownTitle while
  // painting.
  explicit ProjectTileDelegate(ProjectListView* view) : QStyledItemDelegate(view), _view(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Only the height is used: every row is kRowHeight tall, and with uniform item sizes the view
    // takes one row's size for all.
    return {0, ProjectListView::kRowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& s = Theme::scheme();
    const bool active = index.data(ProjectListModel::activeRole).toBool();
    painter->save();
    // "selected" here means the active project, not the view's selection, which the constructor
    // turns off. The focus look needs both the current row and the view's marking rule.
    paintListEntry(*painter, option.rect,
                   {.selected = active,
                    .hovered = bool(option.state & QStyle::State_MouseOver),
                    .focused = index == _view->currentIndex() && _view->isCurrentMarked()});

    const QPixmap icon =
        ProjectListView::_buildProjectIcon(index.data(ProjectListModel::dotProjectRole).toBool(), active);
    // Device-independent size places high-DPI pixmaps in logical pixels: a 22-high icon in a
    // 40-high row starts (40 - 22) / 2 = 9 pixels down.
    const QSize iconSize = icon.deviceIndependentSize().toSize();
    painter->drawPixmap(option.rect.x() + kIconX, option.rect.y() + (option.rect.height() - iconSize.height()) / 2,
                        icon);

    // The same weight that shownTitle measures with, so the cut with "…" lands where the drawn
    // text ends.
    painter->setFont(titleFont(option.font, active));
    painter->setPen(active ? s.onPrimaryContainer : s.onSurface);
    painter->drawText(option.rect.adjusted(kTitleX, 0, -kTrailing, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      _view->shownTitle(index));
    // Restoring keeps this row's font and pen from carrying into the next row's painting.
    painter->restore();
  }

 private:
  ProjectListView* _view;
};

// The "?" over the folder of a project without a `.project` folder: a small circle on the
// surface colour, outlined, with a bold question mark.
void paintBadge(QPainter& painter, const QRectF& circle) {
  const ColorScheme& s = Theme::scheme();
  painter.setPen(QPen(s.outlineVariant, 1));
  painter.setBrush(s.surface);
  // The half-pixel inset keeps the 1-pixel outline inside the circle's box, which reaches the
  // image's edges.
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
  QFont bold = QApplication::font();
  bold.setPixelSize(7);
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(s.onSurface);
  painter.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QPixmap ProjectListView::_buildProjectIcon(bool hasDotProject, bool active) {
  const ColorScheme& s = Theme::scheme();
  const qreal ratio = qApp->devicePixelRatio();
  // Four images per scheme, drawn once.
  static QHash<QString, QPixmap> drawn;
  // For a project with a `.project` folder that is not active, at ratio 2, the key is "10", then
  // the surface colour's name, then "2". A new scheme or screen ratio builds new images, and the
  // old ones stay in the table.
  const QString key = QStringLiteral("%1%2%3%4").arg(int(hasDotProject)).arg(int(active)).arg(s.surface.name()).arg(ratio);
  if (auto found = drawn.constFind(key); found != drawn.cend()) return *found;

  // Logical 24 by 22 times the ratio: at 1.5 the image is 36 by 33 device pixels, while painting
  // below still uses logical coordinates.
  QPixmap image(QSize(22 + 2, 20 + 2) * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paintGlyph(painter, active ? Glyph::folderOpen : Glyph::folder, QRectF(0, 2, 18, 18), s.onSurface);
  // The badge box spans from (14, 12) to (24, 22), the image's bottom-right corner, overlapping
  // the folder drawn in 0..18.
  if (!hasDotProject) paintBadge(painter, QRectF(22 + 2 - 10, 20 + 2 - 10, 10, 10));
  painter.end();
  drawn.insert(key, image);
  return image;
}

ProjectListView::ProjectListView(ProjectListModel* model, QWidget* parent) : QListView(parent), _model(model) {
  setModel(model);
  setItemDelegate(new ProjectTileDelegate(this));
  setUniformItemSizes(true);
  // Nothing is selectable; the highlighted entry comes only from the model's active role.
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Mouse tracking and WA_Hover make the delegate receive State_MouseOver for the hover look.
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Projects"));
  // The entries show on the sidebar's colour.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The index is a shown row, so nameAt maps it through the current filter.
    if (index.isValid()) emit projectChosen(_model->nameAt(index.row()));
  });
}

QString ProjectListView::shownTitle(const QModelIndex& index) const {
  const QFontMetrics metrics(titleFont(font(), index.data(ProjectListModel::activeRole).toBool()));
  // With a 244-pixel viewport, the name gets 244 - 58 - 16 = 170 pixels.
  const int width = viewport()->width() - kTitleX - kTrailing;
  return metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width);
}

void ProjectListView::setCurrentShown(bool shown) {
  // The viewport repaints only on a real change, because the focus ring of the current row depends
  // on this flag.
  if (_currentShown == shown) return;
  _currentShown = shown;
  viewport()->update();
}

void ProjectListView::focusInEvent(QFocusEvent* event) {
  // Arriving with the keyboard, there is always an entry to act on.
  _keyboardFocus = event->reason() != Qt::MouseFocusReason;
  // This sets a current row only when focus came by keyboard, none is set yet, and the list is not
  // empty.
  if (_keyboardFocus && !currentIndex().isValid() && _model->rowCount() > 0) setCurrentIndex(_model->index(0));
  QListView::focusInEvent(event);
}

void ProjectListView::resizeEvent(QResizeEvent* event) {
  const int row = _model->activeRow();
  const QRect active = row >= 0 ? visualRect(_model->index(row)) : QRect();
  // The active row's place is read before the base resize, against the old height; it counts as in
  // view only if it lay fully inside.
  const bool wasInView = active.isValid() && active.top() >= 0 && active.bottom() < event->oldSize().height();
  QListView::resizeEvent(event);
  // This scrolls only when the list shrank; growing never moves the view.
  if (wasInView && event->size().height() < event->oldSize().height()) scrollTo(_model->index(row));
}

void ProjectListView::keyPressEvent(QKeyEvent* event) {
  // Any key marks keyboard use, even after a mouse gave the focus, so the ring appears from the
  // first key press.
  if (!_keyboardFocus) {
    _keyboardFocus = true;
    viewport()->update();
  }
  // Enter is consumed here and never reaches the base class; other keys move the current row as
  // usual.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
    emit projectChosen(_model->nameAt(currentIndex().row()));
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace gui
