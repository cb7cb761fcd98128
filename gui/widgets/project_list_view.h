#pragma once
// The sidebar's list of projects: one dense entry per shown name, with a folder icon (open
// while active, a "?" badge without a `.project` folder), the name cut short with "…" where
// the column is too narrow, and the active project on the primary-container colour. The
// entries are painted, not built as widgets, so that thousands of projects show at once.

#include <QListView>
#include <QPixmap>

namespace gui {

class ProjectListModel;

class ProjectListView : public QListView {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 40;

  explicit ProjectListView(ProjectListModel* model, QWidget* parent = nullptr);

  ProjectListModel* projects() const { return _model; }

  // Marks the current entry also while the focus is elsewhere (in the filter field that
  // moves it).
  void setCurrentShown(bool shown);
  // Whether the current entry carries the focus ring: while the keyboard works the list.
  bool isCurrentMarked() const { return (hasFocus() && _keyboardFocus) || _currentShown; }

  // The entry's name as it fits beside its icon, cut with "…" where it does not.
  QString shownTitle(const QModelIndex& index) const;

  // The leading icon of a project entry: a folder, open while active, with a "?" badge over
  // its corner unless the project has a `.project` folder. The folder's box is 22 by 20 and
  // the badge reaches 2 pixels past its right and bottom edges, so the image is 24 by 22.
  static QPixmap _buildProjectIcon(bool hasDotProject, bool active);

 signals:
  // A tap on an entry, or Enter on the current one.
  void projectChosen(const QString& name);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // The active entry stays in view when the list gets shorter (the console opening below).
  void resizeEvent(QResizeEvent* event) override;

 private:
  ProjectListModel* _model;
  bool _currentShown = false;
  bool _keyboardFocus = false;  // the focus came, or has since been used, by the keyboard
};

}  // namespace gui
