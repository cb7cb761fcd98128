/*
 * Keeps the full list of project names and, for the rows that pass the text filter, a list of
 * positions into it; each row lookup goes through those positions. A new list, or a filter that
 * does not narrow the last one, resets the model. The same list with only new marks emits
 * dataChanged for the affected rows instead.
 */
#include "gui/widgets/project_list_model.h"

#include <utility>

namespace gui {

void ProjectListModel::setProjects(const QStringList& projects, const std::optional<QString>& activeProject,
                                   const QSet<QString>& dotProjects) {
  if (projects != _projects) {
    beginResetModel();
    _projects = projects;
    _active = activeProject;
    _dotProjects = dotProjects;
    _refilter();
    endResetModel();
    return;
  }
  // The same names: only the rows whose marks changed are redrawn.
  const std::optional<QString> before = std::exchange(_active, activeProject);
  const bool dotsChanged = dotProjects != _dotProjects;
  _dotProjects = dotProjects;
  if (dotsChanged && !_shown.isEmpty()) {
    emit dataChanged(index(0), index(int(_shown.size()) - 1));
  } else if (before != activeProject) {
    for (const auto& name : {before, activeProject})
      if (name)
        if (int row = rowOf(*name); row >= 0) emit dataChanged(index(row), index(row));
  }
}

void ProjectListModel::setFilter(const QString& text) {
  if (text == _filter) return;
  // Typing on narrows what is shown already; anything else reads the whole list again.
  const bool narrowing = text.contains(_filter, Qt::CaseInsensitive) && !_filter.isEmpty();
  beginResetModel();
  _filter = text;
  if (narrowing) _shown.removeIf([this](int position) { return !_matches(_projects[position]); });
  else _refilter();
  endResetModel();
}

void ProjectListModel::_refilter() {
  _shown.clear();
  _shown.reserve(_projects.size());
  for (int position = 0; position < _projects.size(); ++position)
    if (_filter.isEmpty() || _matches(_projects[position])) _shown.append(position);
}

int ProjectListModel::rowOf(const QString& name) const {
  for (int row = 0; row < _shown.size(); ++row)
    if (_projects[_shown[row]] == name) return row;
  return -1;
}

QString ProjectListModel::nameAt(int row) const {
  // A row out of range gives an empty string.
  return row >= 0 && row < _shown.size() ? _projects[_shown[row]] : QString();
}

int ProjectListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_shown.size()); }

QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _shown.size()) return {};
  const QString& name = _projects[_shown[index.row()]];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return name;
    case activeRole: return _active && *_active == name;
    case dotProjectRole: return _dotProjects.contains(name);
    default: return {};
  }
}

}  // namespace gui
