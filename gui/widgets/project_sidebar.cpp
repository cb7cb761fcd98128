#include "gui/widgets/project_sidebar.h"

#include "gui/theme/theme.h"
#include "gui/widgets/divider.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/list_tile.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace gui {
namespace {

// The "?" over the folder of a project without a `.project` folder: a small circle on the
// surface colour, outlined, with a bold question mark.
class QuestionBadge : public QLabel {
 public:
  explicit QuestionBadge(QWidget* parent) : QLabel(QStringLiteral("?"), parent) {
    setObjectName(QStringLiteral("badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = Theme::scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(s.outlineVariant, 1));
    painter.setBrush(s.surface);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QFont bold = font();
    bold.setPixelSize(7);
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(s.onSurface);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

ListTile* actionTile(Glyph glyph, const QString& title, const std::function<void()>& action, QWidget* parent) {
  auto* tile = new ListTile(new IconView(glyph, 18), title, parent);
  QObject::connect(tile, &ListTile::clicked, tile, [action] {
    if (action) action();
  });
  return tile;
}

}  // namespace

QWidget* ProjectSidebar::_buildProjectIcon(bool hasDotProject, bool active) {
  auto* folder = new IconView(active ? Glyph::folderOpen : Glyph::folder, 18);
  if (hasDotProject) return folder;

  // The box is 22 by 20; the badge reaches 2 pixels past its right and bottom edges, so the
  // widget is that much larger and nothing of the badge is cut off.
  auto* box = new QWidget;
  box->setFixedSize(22 + 2, 20 + 2);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  folder->setParent(box);
  folder->move(0, (20 - 18) / 2);
  auto* badge = new QuestionBadge(box);
  badge->setGeometry(22 + 2 - 10, 20 + 2 - 10, 10, 10);
  return box;
}

ProjectSidebar::ProjectSidebar(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)), _list(new QWidget), _entries(new QVBoxLayout(_list)) {
  setFixedWidth(kWidth);
  QPalette tinted = palette();
  tinted.setColor(QPalette::Window, Theme::scheme().surfaceContainerHighest);
  setPalette(tinted);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);

  auto* title = new QLabel(QStringLiteral("Projects"), this);
  Theme::setTextStyle(title, TextStyle::titleMedium);
  title->setContentsMargins(12, 12, 12, 12);
  column->addWidget(title);
  column->addWidget(new Divider(Qt::Horizontal, this));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _entries->setContentsMargins(0, 6, 0, 6);
  _entries->setSpacing(0);
  _entries->addStretch(1);
  scroll->setWidget(_list);
  // The list shows on the sidebar's colour (setting the widget turned its filling on).
  _list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  column->addWidget(new Divider(Qt::Horizontal, this));
  column->addSpacing(6);
  column->addWidget(actionTile(Glyph::add, QStringLiteral("New Project"), _callbacks.onNewProject, this));
  column->addWidget(actionTile(Glyph::download, QStringLiteral("Clone Project"), _callbacks.onCloneProject, this));
  column->addSpacing(6);
  column->addWidget(new Divider(Qt::Horizontal, this));
  column->addSpacing(6);
  column->addWidget(actionTile(Glyph::settings, QStringLiteral("Settings"), _callbacks.onOpenSettings, this));
}

void ProjectSidebar::setProjects(const QStringList& projects, const std::optional<QString>& activeProject,
                                 const QSet<QString>& dotProjects) {
  if (projects != _shown) {
    // A tap on an entry may be what led here: old entries go once it has been handled.
    for (ListTile* tile : _tiles) {
      tile->hide();
      tile->deleteLater();
    }
    _tiles.clear();
    _icons.clear();
    for (const QString& name : projects) {
      auto* tile = new ListTile(new QWidget, name, _list);
      connect(tile, &ListTile::clicked, this, [this, name] {
        if (_callbacks.onSelect) _callbacks.onSelect(name);
      });
      _entries->insertWidget(_entries->count() - 1, tile);
      _tiles.append(tile);
      _icons.append(std::nullopt);
    }
    _shown = projects;
  }
  for (qsizetype i = 0; i < _tiles.size(); ++i) {
    const QString& name = projects[i];
    const bool active = activeProject && *activeProject == name;
    const std::pair<bool, bool> icon{dotProjects.contains(name), active};
    _tiles[i]->setSelected(active);
    if (_icons[i] != icon) {
      _tiles[i]->setLeading(_buildProjectIcon(icon.first, icon.second));
      _icons[i] = icon;
    }
  }
}

}  // namespace gui
