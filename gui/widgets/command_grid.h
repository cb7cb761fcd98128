#pragma once
// The main area of the home screen while a project is active: the tool shortcuts and the
// project's own commands as buttons, and chips that pick project commands in order, with a
// numbered badge each, for one chained run.

#include "gui/models/command.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace gui {

class FilterChip;
class FlowLayout;

class CommandGrid : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const QList<Command>&)> onRunSelected;
    std::function<void(const Command&)> onRunSingle;
    // Shows a "Push" button among the tools when set.
    std::function<void()> onPush;
  };

  explicit CommandGrid(Callbacks callbacks, QWidget* parent = nullptr);

  // What to show, replaced on every redraw of the home screen. The selection is kept while
  // every chosen command stands where it stood; otherwise it is emptied.
  void setCommands(const QList<Command>& tools, const QList<Command>& projectCommands);
  // Empties the selection (another project became active).
  void clearSelection();

  // The controls a keyboard reaches, in the order they stand on the screen.
  QList<QWidget*> focusOrder() const;

 protected:
  // Enter runs the selection (on a button, that button); Ctrl+Enter on a chip runs its
  // command alone and leaves the selection as it is; Shift+Enter on a project command asks
  // for arguments and runs it with them alone.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // 1-based place of `position` in the selection, or nothing when it is not selected.
  std::optional<int> _selectionIndex(int position) const;
  void _toggle(int position);
  // The project command at `position` with the variant chosen for it.
  Command _chosen(int position) const;
  void _openMenu(int position, const QPoint& at);
  void _runWithArguments(int position);
  void _runSelection();
  void _redraw();

  Callbacks _callbacks;
  QList<Command> _tools;
  QList<Command> _projectCommands;
  QList<int> _selection;

  FlowLayout* _toolRow;
  FlowLayout* _commandRow;
  QList<QWidget*> _toolItems;
  QList<QWidget*> _commandItems;  // a chip or a button for each project command
  // The menu button beside each project command that has variants, else null.
  QList<QToolButton*> _variantButtons;
  // The variant chosen on a command's menu, by the command's name; none means the default.
  QHash<QString, QString> _chosenVariants;
  QWidget* _runRow;
  QPushButton* _runButton;
  QLabel* _summary;
};

}  // namespace gui
