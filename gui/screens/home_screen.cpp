#include "gui/screens/home_screen.h"

#include "gui/services/desktop_notice.h"
#include "gui/services/output_file.h"
#include "gui/services/process_service.h"
#include "gui/services/project_service.h"
#include "gui/services/settings_service.h"
#include "gui/theme/theme.h"
#include "gui/widgets/clone_dialog.h"
#include "gui/widgets/command_grid.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/divider.h"
#include "gui/widgets/message_bar.h"
#include "gui/widgets/project_sidebar.h"
#include "gui/widgets/push_panel.h"
#include "gui/widgets/quit_guard.h"
#include "gui/widgets/run_history_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/title_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace gui {
namespace {

constexpr int kBrandWidth = 180;

// The icon and the name of the application, in the title bar's leading slot.
QWidget* brand() {
  auto* slot = new QWidget;
  auto* row = new QHBoxLayout(slot);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* icon = new QLabel(slot);
  const qreal ratio = qApp->devicePixelRatio();
  QPixmap image = QPixmap(QStringLiteral(":/assets/icon.png"))
                      .scaled(QSize(28, 28) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(ratio);
  icon->setPixmap(image);
  icon->setContentsMargins(8, 8, 8, 8);
  row->addWidget(icon);
  row->addSpacing(2);
  auto* name = new QLabel(QStringLiteral("Velmora Projects"), slot);
  QFont font = name->font();
  font.setPixelSize(16);
  font.setWeight(QFont::DemiBold);
  name->setFont(font);
  row->addWidget(name, 1);
  return slot;
}

}  // namespace

HomeScreen::HomeScreen(Settings& settings, std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent),
      _settings(settings),
      _onOpenSettings(std::move(onOpenSettings)),
      _terminal(std::make_shared<TerminalController>()),
      _titleBar(new TitleBar(QString(), {.leading = brand(), .leadingWidth = kBrandWidth, .centerTitle = true}, this)),
      _sidebar(new ProjectSidebar({.onSelect = [this](const QString& name) { _selectProject(name); },
                                   .onNewProject = [this] { _newProject(); },
                                   .onCloneProject = [this] { _cloneProject(); },
                                   .onOpenSettings = [this] {
                                     if (_onOpenSettings) _onOpenSettings();
                                   }},
                                  this)),
      _placeholder(new QLabel(QStringLiteral("Select a project to get started"), this)),
      _gridArea(new QScrollArea(this)),
      _console(new TerminalConsole(*_terminal, this)),
      _historyView(new RunHistoryView) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(_titleBar);
  page->addWidget(new Divider(Qt::Horizontal, this));

  // Everything above the console, which a maximised console covers.
  auto* body = new QWidget(this);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(_sidebar);
  row->addWidget(new Divider(Qt::Vertical, this));
  auto* main = new QVBoxLayout;
  main->setContentsMargins(0, 0, 0, 0);
  Theme::setTextStyle(_placeholder, TextStyle::body);
  _placeholder->setAlignment(Qt::AlignCenter);
  main->addWidget(_placeholder, 1);
  _gridArea->setWidgetResizable(true);
  _gridArea->setFrameShape(QFrame::NoFrame);
  _gridArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  main->addWidget(_gridArea, 1);
  row->addLayout(main, 1);
  page->addWidget(body, 1);
  page->addWidget(_console);
  connect(_console, &TerminalConsole::maximisedChanged, body, [body](bool maximised) { body->setHidden(maximised); });
  new QuitGuard(this, *_terminal);
  // The console opens as high as it was last dragged, also after a restart.
  if (const std::optional<int> height = SettingsService::loadConsoleHeight()) TerminalConsole::setOpenHeight(*height);
  connect(_console, &TerminalConsole::openHeightDragged, this, [](int height) {
    try {
      SettingsService::saveConsoleHeight(height);
    } catch (const std::exception& error) {
      qWarning().noquote() << "Cannot remember the console's height:" << error.what();
    }
  });
  _console->setSidePanel(_historyView);
  connect(_historyView, &RunHistoryView::chosen, this, &HomeScreen::_showRun);
  connect(_historyView, &RunHistoryView::runAgain, this, &HomeScreen::_runAgain);
  connect(_historyView, &RunHistoryView::clearRequested, this, &HomeScreen::_clearHistory);
  auto shortcut = [this](const QKeySequence& keys, const std::function<void()>& act) {
    auto* action = new QAction(this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, act);
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
    if (_history && !_history->entries().isEmpty()) _runAgain(_history->entries().front().id);
  });
  shortcut(QKeySequence::Save, [this] { _saveOutput(); });

  // The list follows the projects folder: folders made or removed outside the window show
  // within a moment (a burst of changes is listed once).
  _folderSettle.setSingleShot(true);
  _folderSettle.setInterval(kFolderSettle);
  _folderSettle.callOnTimeout(this, &HomeScreen::_folderChanged);
  connect(&_folderWatcher, &QFileSystemWatcher::directoryChanged, &_folderSettle, qOverload<>(&QTimer::start));
  _watchProjectsFolder();

  _refreshProjects();
  redraw();
}

HomeScreen::~HomeScreen() {
  // The console listens to the terminal model, which may go with this screen: it goes first.
  delete _console;
}

QString HomeScreen::_projectFolder() const {
  return _settings.resolvedDir().value_or(QString()) + QDir::separator() + _settings.active.value_or(QString());
}

bool HomeScreen::_saveSettings() {
  try {
    SettingsService::save(_settings);
    return true;
  } catch (const std::exception& error) {
    qWarning().noquote() << "Cannot save the settings:" << error.what();
    return false;
  }
}

void HomeScreen::redraw() {
  const std::optional<QString>& active = _settings.active;
  _openHistory();
  _titleBar->setTitle(active.value_or(QString()));
  _sidebar->setProjects(_projects, active, _dotProjects);
  _console->setLinkContext(active ? _projectFolder() : QString(), _settings.editor.value_or(QString()));
  if (!active) {
    // The grid and its selection go with the active project.
    if (_grid) {
      _gridArea->takeWidget();
      _grid->hide();
      _grid->deleteLater();
      _grid = nullptr;
    }
    _gridArea->hide();
    _placeholder->show();
    _orderTabs();
    return;
  }
  if (!_grid) {
    _grid = new CommandGrid({.onRunSelected = [this](const QList<Command>& chain) { _runSelectedCommands(chain); },
                             .onRunSingle = [this](const Command& command) { _runSingleCommand(command); },
                             .onPush = [this] { (new PushPanel(*_settings.active, _projectFolder(), this))->open(); }});
    _gridArea->setWidget(_grid);
  }
  _grid->setCommands(ProjectService::getInternalCommands(), _projectCommands);
  _placeholder->hide();
  _gridArea->show();
  _orderTabs();
}

void HomeScreen::reload() {
  _watchProjectsFolder();
  _refreshProjects();
  redraw();
}

void HomeScreen::_orderTabs() {
  QList<QWidget*> order = _sidebar->focusOrder();
  if (_grid) order += _grid->focusOrder();
  for (QWidget* control : _console->findChildren<QWidget*>())
    if (control->focusPolicy() & Qt::TabFocus) order.append(control);
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void HomeScreen::_refreshProjects() {
  if (_listProjects()) _refreshCommands();
}

bool HomeScreen::_listProjects() {
  const QString dir = _settings.resolvedDir().value_or(QString());
  try {
    _projects = ProjectService::listProjects(dir);
  } catch (const std::exception& error) {
    // Nothing else is refreshed: without a listing, a stored project is not known to be gone.
    qWarning().noquote() << "Cannot list the projects directory:" << error.what();
    return false;
  }
  if (_settings.active && !_projects.contains(*_settings.active)) {
    _settings.active.reset();
    _saveSettings();
  }
  _dotProjects.clear();
  for (const QString& name : _projects)
    if (ProjectService::projectHasDotProject(dir, name)) _dotProjects.insert(name);
  return true;
}

void HomeScreen::_watchProjectsFolder() {
  if (!_folderWatcher.directories().isEmpty()) _folderWatcher.removePaths(_folderWatcher.directories());
  const QString dir = _settings.resolvedDir().value_or(QString());
  if (QFileInfo(dir).isDir()) _folderWatcher.addPath(dir);
}

void HomeScreen::_folderChanged() {
  const std::optional<QString> active = _settings.active;
  if (!_listProjects()) return;
  // The commands are read again only when the active project went with its folder.
  if (_settings.active != active) _refreshCommands();
  redraw();
}

void HomeScreen::_refreshCommands() {
  const std::optional<QString> project = _settings.active;
  const int reading = ++_commandReads;
  if (!project) {
    _projectCommands.clear();
    return;
  }
  // The tool's help is read without holding the window; only the latest reading, for the
  // project still active, is shown.
  auto* watcher = new QFutureWatcher<QList<Command>>(this);
  connect(watcher, &QFutureWatcher<QList<Command>>::finished, this, [this, watcher, project, reading] {
    watcher->deleteLater();
    if (reading != _commandReads || _settings.active != project) return;
    _projectCommands = watcher->result();
    redraw();
  });
  watcher->setFuture(ProjectService::getExternalCommands(_projectFolder()));
}

void HomeScreen::_selectProject(const QString& name) {
  // What was chosen, and what could be chosen, belong to the project it was chosen in.
  if (_settings.active != name) {
    if (_grid) _grid->clearSelection();
    _projectCommands.clear();
  }
  _settings.active = name;
  // A failed write ends the step: the record keeps the name, the commands are not read.
  if (!_saveSettings()) return;
  _refreshCommands();
  redraw();
}

void HomeScreen::_runSingleCommand(const Command& command) {
  if (!_settings.active) return MessageBar::showMessage(this, QStringLiteral("Select a project first"));
  if (command.name == u"Terminal") return ProcessService::openTerminal(_projectFolder(), QStringLiteral("bash"));
  // A tool shortcut whose program is not installed says so where the user looks: the
  // console may well be closed.
  const bool tool = ProjectService::getInternalCommands().contains(command);
  _run(command.shellCommand, [this, tool, name = command.name](int code) {
    if (tool && code == ProcessService::kCannotStart)
      MessageBar::showMessage(this, QStringLiteral("%1 could not be started").arg(name));
  });
}

void HomeScreen::_runSelectedCommands(const QList<Command>& commands) {
  if (!_settings.active || commands.isEmpty()) return;
  QStringList lines;
  for (const Command& command : commands) lines.append(command.shellCommand);
  _run(lines.join(QStringLiteral(" && ")));
}

void HomeScreen::_run(const QString& line, std::function<void(int)> ended) {
  // A console that shows a kept run shows the new one instead.
  if (std::exchange(_shownRun, std::nullopt)) _terminal->clear();
  // The run's own lines, apart from other runs that write into the console meanwhile: what
  // its history entry keeps.
  auto record = std::make_shared<TerminalController>();
  const std::shared_ptr<RunHistory> history = _history;
  const QString id = history ? history->begin(line, record) : QString();
  // Not awaited: the output streams into the console, and a start failure is reported there.
  auto* watcher = new QFutureWatcher<int>(this);
  auto stopped = std::make_shared<bool>(false);
  connect(_terminal.get(), &TerminalController::stopRequested, watcher, [stopped] { *stopped = true; });
  QElapsedTimer clock;
  clock.start();
  connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher, clock, ended, history, id, stopped] {
    watcher->deleteLater();
    const int code = watcher->result();
    if (history) history->finish(id, code, *stopped);
    if (ended) ended(code);
    if (clock.elapsed() < _longRun.count() || window()->isActiveWindow()) return;
    QApplication::alert(window());
    emit attentionRequested();
    if (const RunEntry* run = history ? history->entry(id) : nullptr) _noticeRunEnd(*run);
  });
  watcher->setFuture(ProcessService::runCaptured(line, _projectFolder(), _terminal, record));
}

void HomeScreen::_noticeRunEnd(const RunEntry& run) {
  showDesktopNotice(RunHistoryView::shownCommand(run.command), RunHistoryView::resultText(run) + QStringLiteral(" after ") +
                                     RunHistoryView::durationText(run.durationMs));
}

void HomeScreen::_openHistory() {
  const QString folder = _settings.active ? SettingsService::dataDir() + QStringLiteral("/history/") +
                                                RunHistory::folderFor(_projectFolder())
                                          : QString();
  if ((_history ? _history->folder() : QString()) == folder) return;
  // Runs of the project left may still end: they finish in its history, out of sight.
  if (_history) _history->disconnect(this);
  if (std::exchange(_shownRun, std::nullopt)) _terminal->clear();
  _history = folder.isEmpty() ? nullptr : std::make_shared<RunHistory>(folder);
  if (_history) connect(_history.get(), &RunHistory::changed, this, &HomeScreen::_showHistory);
  _showHistory();
}

void HomeScreen::_showHistory() {
  if (!_history) return _historyView->setEntries({}, std::nullopt);
  const QList<RunEntry>& entries = _history->entries();
  std::optional<QString> current = _shownRun;
  if (!current && !entries.isEmpty()) current = entries.front().id;
  _historyView->setEntries(entries, current);
}

void HomeScreen::_showRun(const QString& id) {
  const RunEntry* run = _history ? _history->entry(id) : nullptr;
  if (!run || run->running() || _shownRun == id) return;
  // The running command writes into the console: another run's lines would mix with it.
  if (_terminal->isRunning()) {
    MessageBar::showMessage(this, QStringLiteral("The console shows the running command until it ends"));
    // The list marks again what the console shows, once it has finished with this choice.
    QTimer::singleShot(0, this, &HomeScreen::_showHistory);
    return;
  }
  _terminal->clear();
  _history->load(id, *_terminal);
  _shownRun = id;
}

void HomeScreen::_runAgain(const QString& id) {
  const RunEntry* run = _history ? _history->entry(id) : nullptr;
  // A copy: the new run's entry moves the entries, and with them this one's command.
  if (run) _run(QString(run->command));
}

void HomeScreen::_clearHistory() {
  if (!_history) return;
  if (std::exchange(_shownRun, std::nullopt)) _terminal->clear();
  _history->clear();
}

void HomeScreen::_saveOutput() {
  if (_terminal->lineCount() == 0) return MessageBar::showMessage(this, QStringLiteral("No output to save"));
  auto* dialog = new QFileDialog(this, QStringLiteral("Save output"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDirectory(_settings.active ? _projectFolder() : QDir::homePath());
  dialog->selectFile(_settings.active.value_or(QStringLiteral("output")) + QStringLiteral("-output.txt"));
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
    try {
      saveOutput(*_terminal, path);
      MessageBar::showMessage(this, QStringLiteral("Output saved to %1").arg(path));
    } catch (const std::exception& error) {
      MessageBar::showMessage(this, QStringLiteral("Cannot save the output: %1").arg(error.what()));
    }
  });
  dialog->open();
}

void HomeScreen::_selectAfterDelay(const QString& name) {
  // The terminal window's command may fail, or take longer than the wait (a large clone): the
  // project is selected only once its folder is there, looked for every so often. A project
  // the user selected meanwhile stays selected.
  const std::optional<QString> before = _settings.active;
  auto tries = std::make_shared<int>(0);
  auto look = std::make_shared<std::function<void()>>();
  *look = [this, name, before, tries, weak = std::weak_ptr<std::function<void()>>(look)] {
    _refreshProjects();
    redraw();
    if (_settings.active != before && _settings.active != name) return;
    if (_projects.contains(name)) return _selectProject(name);
    if (++*tries > kLookForProject) return;
    if (auto again = weak.lock()) QTimer::singleShot(kLookEvery, this, [again] { (*again)(); });
  };
  // Tied to this screen: when it is gone by then, nothing happens.
  QTimer::singleShot(_refreshDelay, this, [look] { (*look)(); });
}

void HomeScreen::_cloneProject() {
  if (_cloning) return;
  _cloning = true;
  // The dialog opens at once and waits with the user; Cancel ends the listing.
  auto* dialog = new CloneDialog(this);
  QPointer<CloneDialog> open(dialog);
  QFuture<QStringList> listing = ProjectService::listRemoteRepos(_settings);
  auto* watcher = new QFutureWatcher<QStringList>(this);
  connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, open] {
    watcher->deleteLater();
    // Closed meanwhile (Cancel): the listing was ended and nobody waits for it. A failed
    // listing also reads as cancelled, so the dialog's own state decides.
    if (!open || open->isHidden()) return;
    QStringList repos;
    try {
      repos = watcher->result();
    } catch (const std::exception& error) {
      // The listing failed outright (not merely came back empty): the flow ends quietly.
      qWarning().noquote() << "Cannot list the remote repositories:" << error.what();
      open->reject();
      return;
    }
    if (repos.isEmpty()) {
      open->reject();
      return MessageBar::showMessage(this, QStringLiteral("No remote repos found"));
    }
    QList<CloneDialog::Option> options;
    for (const QString& name : repos)
      // The names come from the server: one that is no plain folder name is refused here,
      // before any terminal opens, with the tool's own words.
      options.append({name, ProjectService::nameProblem(name), _projects.contains(name)});
    open->setOptions(options);
  });
  connect(dialog, &QDialog::finished, this, [this, dialog, listing]() mutable {
    _cloning = false;
    if (!listing.isFinished()) listing.cancel();
    if (!dialog->choice()) return;
    const CloneDialog::Option choice = *dialog->choice();
    // A repository that is already here is selected, not cloned over.
    if (choice.cloned) return _selectProject(choice.name);
    try {
      ProjectService::cloneProject(_settings, choice.name);
    } catch (const std::exception& error) {
      qWarning().noquote() << "Cannot clone" << choice.name << ":" << error.what();
      return;
    }
    _selectAfterDelay(choice.name);
  });
  watcher->setFuture(listing);
  dialog->open();
}

void HomeScreen::_newProject() {
  _showInputDialog([this](std::optional<QString> text) {
    if (!text || text->isEmpty()) return;
    QString name;
    try {
      // Spaces around the name are no part of it (they would become underscores).
      name = ProjectService::createProject(_settings, text->trimmed());
    } catch (const std::exception& error) {
      qWarning().noquote() << "Cannot create" << *text << ":" << error.what();
      return;
    }
    _selectAfterDelay(name);
  });
}

void HomeScreen::_showInputDialog(std::function<void(std::optional<QString>)> done) {
  showTextDialog(this,
                 {.title = QStringLiteral("New Project"),
                  .fieldLabel = QStringLiteral("Project name"),
                  .hint = QStringLiteral("myproject"),
                  .cancel = QStringLiteral("Cancel"),
                  .confirm = QStringLiteral("Create")},
                 std::move(done), [](const QString& text) -> std::optional<QString> {
                   // An empty field closes the dialog without creating anything.
                   if (text.isEmpty()) return std::nullopt;
                   // Spaces alone would make a name of underscores alone.
                   const QString name = ProjectService::normalisedName(text.trimmed());
                   if (name.isEmpty() || name.count(u'_') == name.size())
                     return QStringLiteral("A project name needs more than spaces and underscores");
                   return ProjectService::nameProblem(name);
                 });
}

}  // namespace gui
