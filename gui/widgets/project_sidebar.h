#pragma once
// The column at the left of the home screen: a filter field, the projects of the projects
// directory, the active one marked and each without a `.project` folder flagged with a "?",
// then the entries New Project, Clone Project and Settings. It only shows what it is given
// and reports taps.

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace gui {

class ListTile;
class ProjectListModel;
class ProjectListView;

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

  QLineEdit* filterField() const { return _filter; }
  ProjectListView* projectList() const { return _list; }
  // The controls a keyboard reaches, top to bottom.
  QList<QWidget*> focusOrder() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _choose(const QString& name);
  // Enter in the filter field: the current entry, else the first one shown.
  void _chooseCurrent();

  Callbacks _callbacks;
  QLineEdit* _filter;
  ProjectListModel* _model;
  ProjectListView* _list;
  QList<ListTile*> _actions;
  std::optional<QString> _shownActive;
  QStringList _shownProjects;
};

}  // namespace gui
