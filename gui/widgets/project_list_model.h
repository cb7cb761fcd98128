#pragma once
// The sidebar's project entries as a list model: every name of the projects directory, or
// only those holding the filter text, with whether each is active and has a `.project`
// folder. Built for thousands of names: a change of the filter or of the active project
// touches only the rows it must.

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

#include <optional>

namespace gui {

class ProjectListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { activeRole = Qt::UserRole + 1, dotProjectRole };

  using QAbstractListModel::QAbstractListModel;

  void setProjects(const QStringList& projects, const std::optional<QString>& activeProject,
                   const QSet<QString>& dotProjects);

  // Shows only the names that hold `text`, whatever its case; an empty text shows them all.
  void setFilter(const QString& text);
  QString filter() const { return _filter; }

  // The shown row of `name`, or -1.
  int rowOf(const QString& name) const;
  // The shown row of the active project, or -1.
  int activeRow() const { return _active ? rowOf(*_active) : -1; }
  QString nameAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool _matches(const QString& name) const { return name.contains(_filter, Qt::CaseInsensitive); }
  void _refilter();

  QStringList _projects;
  std::optional<QString> _active;
  QSet<QString> _dotProjects;
  QString _filter;
  QList<int> _shown;  // positions in _projects, in order
};

}  // namespace gui
