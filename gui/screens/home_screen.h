#pragma once
// The working screen: the projects of the projects directory in the sidebar, the active
// project's tools and commands in the grid, and the terminal console that every run writes
// into. It owns the project list, the commands and the terminal model, and every action
// that changes them.

#include "gui/models/command.h"
#include "gui/models/settings.h"
#include "gui/services/run_history.h"
#include "gui/services/terminal_controller.h"

#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace gui {

class CommandGrid;
class ProjectSidebar;
class RunHistoryView;
class TerminalConsole;
class TitleBar;

class HomeScreen : public QWidget {
  Q_OBJECT

 public:
  // How long clone and create wait for the terminal window's command before the new project
  // is selected. They do not watch that command; they give it this long.
  static constexpr std::chrono::milliseconds kRefreshDelay{3000};
  // After that wait, how often and how many more times the new project's folder is looked
  // for before it is given up: a failed create or clone never makes one.
  static constexpr std::chrono::milliseconds kLookEvery{1000};
  static constexpr int kLookForProject = 300;
  // A run at least this long asks for the user's attention when it ends while the window is
  // in the background.
  static constexpr std::chrono::milliseconds kLongRun{10000};
  // How long the projects folder must be still before a change in it is listed.
  static constexpr std::chrono::milliseconds kFolderSettle{200};

  // `settings` is read and its `active` changed in place (and written) on every selection.
  HomeScreen(Settings& settings, std::function<void()> onOpenSettings, QWidget* parent = nullptr);
  ~HomeScreen() override;

  // Shows the state and the settings record anew, without reading anything again.
  void redraw();
  // Lists the projects and reads the active project's commands again, then redraws (the
  // settings, and with them the projects folder, may have changed).
  void reload();

  // Replaces kRefreshDelay (tests do not wait three seconds).
  void setRefreshDelay(std::chrono::milliseconds delay) { _refreshDelay = delay; }
  // Replaces kLongRun.
  void setLongRun(std::chrono::milliseconds length) { _longRun = length; }

 signals:
  // A long run ended while the window was not active; the window has been alerted.
  void attentionRequested();

 private:
  void _refreshProjects();
  // Lists the projects (clearing an active one that is gone); false when the folder cannot
  // be listed.
  bool _listProjects();
  void _watchProjectsFolder();
  void _folderChanged();
  void _selectProject(const QString& name);
  void _refreshCommands();
  void _runSingleCommand(const Command& command);
  void _runSelectedCommands(const QList<Command>& commands);
  void _cloneProject();
  void _newProject();
  void _showInputDialog(std::function<void(std::optional<QString>)> done);

  // Writes the settings; false when that failed (the reason goes to standard error).
  bool _saveSettings();
  QString _projectFolder() const;
  // After the wait of clone and create: lists the projects again and selects `name`.
  void _selectAfterDelay(const QString& name);
  // Starts `line` in the active project's folder, into the console; `ended` gets its exit
  // code.
  void _run(const QString& line, std::function<void(int)> ended = {});
  // Tab walks the screen as it reads: sidebar, grid, console.
  void _orderTabs();
  // The history of the active project, read when the project becomes active.
  void _openHistory();
  void _showHistory();
  // Shows the kept output of run `id` in the console in place of what it shows.
  void _showRun(const QString& id);
  void _runAgain(const QString& id);
  void _clearHistory();
  // Saves the lines the console shows, as plain text, where the user chooses.
  void _saveOutput();
  // A long run ended out of sight: the desktop says how it went.
  void _noticeRunEnd(const RunEntry& run);

  Settings& _settings;
  std::function<void()> _onOpenSettings;

  QStringList _projects;
  QSet<QString> _dotProjects;
  QList<Command> _projectCommands;
  std::shared_ptr<TerminalController> _terminal;
  // Runs that are going on hold their project's history until they end.
  std::shared_ptr<RunHistory> _history;
  // The kept run that the console shows, in place of the runs of this session.
  std::optional<QString> _shownRun;
  std::chrono::milliseconds _refreshDelay = kRefreshDelay;
  std::chrono::milliseconds _longRun = kLongRun;
  // The clone flow is between its press and its end (listing or dialog open): a second
  // press is ignored.
  bool _cloning = false;
  // Counts the readings of the commands, so that a slow one never overwrites a later one.
  int _commandReads = 0;
  QFileSystemWatcher _folderWatcher;
  QTimer _folderSettle;

  TitleBar* _titleBar;
  ProjectSidebar* _sidebar;
  QLabel* _placeholder;
  QScrollArea* _gridArea;
  CommandGrid* _grid = nullptr;
  TerminalConsole* _console;
  RunHistoryView* _historyView;
};

}  // namespace gui
