#pragma once
// The column at the left of the home screen: the projects of the projects directory, the
// active one marked and each without a `.project` folder flagged with a "?", then the entries
// New Project, Clone Project and Settings. It only shows what it is given and reports taps.

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace gui {

class ListTile;

class ProjectSidebar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 260;

  struct Callbacks {
    std::function<void(const QString&)> onSelect;
    std::function<void()> onNewProject;
    std::function<void()> onCloneProject;
    std::function<void()> onOpenSettings;
  };

  explicit ProjectSidebar(Callbacks callbacks, QWidget* parent = nullptr);

  // What to show, replaced on every redraw of the home screen.
  void setProjects(const QStringList& projects, const std::optional<QString>& activeProject,
                   const QSet<QString>& dotProjects);

 private:
  // The leading icon of a project entry: a folder, open while active, with a "?" badge over
  // its corner unless the project has a `.project` folder.
  static QWidget* _buildProjectIcon(bool hasDotProject, bool active);

  Callbacks _callbacks;
  QWidget* _list;
  QVBoxLayout* _entries;
  QList<ListTile*> _tiles;
  QStringList _shown;
  // (has .project, active) that each entry's icon shows; nothing before the first.
  QList<std::optional<std::pair<bool, bool>>> _icons;
};

}  // namespace gui
