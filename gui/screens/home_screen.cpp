#include "gui/screens/home_screen.h"

#include "gui/services/process_service.h"
#include "gui/services/project_service.h"
#include "gui/services/settings_service.h"
#include "gui/theme/theme.h"
#include "gui/widgets/command_grid.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/divider.h"
#include "gui/widgets/message_bar.h"
#include "gui/widgets/project_sidebar.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/title_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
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
      _console(new TerminalConsole(*_terminal, this)) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(_titleBar);
  page->addWidget(new Divider(Qt::Horizontal, this));

  auto* row = new QHBoxLayout;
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
  page->addLayout(row, 1);
  page->addWidget(_console);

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
  _titleBar->setTitle(active.value_or(QString()));
  _sidebar->setProjects(_projects, active, _dotProjects);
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
                             .onRunSingle = [this](const Command& command) { _runSingleCommand(command); }});
    _gridArea->setWidget(_grid);
  }
  _grid->setCommands(ProjectService::getInternalCommands(), _projectCommands);
  _placeholder->hide();
  _gridArea->show();
  _orderTabs();
}

void HomeScreen::_orderTabs() {
  QList<QWidget*> order = _sidebar->focusOrder();
  if (_grid) order += _grid->focusOrder();
  for (QWidget* control : _console->findChildren<QWidget*>())
    if (control->focusPolicy() & Qt::TabFocus) order.append(control);
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void HomeScreen::_refreshProjects() {
  const QString dir = _settings.resolvedDir().value_or(QString());
  try {
    _projects = ProjectService::listProjects(dir);
  } catch (const std::exception& error) {
    // Nothing else is refreshed: without a listing, a stored project is not known to be gone.
    qWarning().noquote() << "Cannot list the projects directory:" << error.what();
    return;
  }
  if (_settings.active && !_projects.contains(*_settings.active)) {
    _settings.active.reset();
    _saveSettings();
  }
  _dotProjects.clear();
  for (const QString& name : _projects)
    if (ProjectService::projectHasDotProject(dir, name)) _dotProjects.insert(name);
  _refreshCommands();
}

void HomeScreen::_refreshCommands() {
  _projectCommands = _settings.active ? ProjectService::getExternalCommands(_projectFolder()) : QList<Command>();
}

void HomeScreen::_selectProject(const QString& name) {
  _settings.active = name;
  // A failed write ends the step: the record keeps the name, the commands are not read.
  if (!_saveSettings()) return;
  _refreshCommands();
  redraw();
}

void HomeScreen::_runSingleCommand(const Command& command) {
  if (!_settings.active) return MessageBar::showMessage(this, QStringLiteral("Select a project first"));
  if (command.name == u"Terminal") return ProcessService::openTerminal(_projectFolder(), QStringLiteral("bash"));
  _run(command.shellCommand);
}

void HomeScreen::_runSelectedCommands(const QList<Command>& commands) {
  if (!_settings.active || commands.isEmpty()) return;
  QStringList lines;
  for (const Command& command : commands) lines.append(command.shellCommand);
  _run(lines.join(QStringLiteral(" && ")));
}

void HomeScreen::_run(const QString& line) {
  // Not awaited: the output streams into the console, and a start failure is reported there.
  auto* watcher = new QFutureWatcher<int>(this);
  QElapsedTimer clock;
  clock.start();
  connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher, clock] {
    watcher->deleteLater();
    if (clock.elapsed() < _longRun.count() || window()->isActiveWindow()) return;
    QApplication::alert(window());
    emit attentionRequested();
  });
  watcher->setFuture(ProcessService::runCaptured(line, _projectFolder(), _terminal));
}

void HomeScreen::_selectAfterDelay(const QString& name) {
  // Tied to this screen: when it is gone by then, nothing happens.
  QTimer::singleShot(_refreshDelay, this, [this, name] {
    _refreshProjects();
    _selectProject(name);
  });
}

void HomeScreen::_cloneProject() {
  if (_cloning) return;
  _cloning = true;
  auto* listing = new QFutureWatcher<QStringList>(this);
  connect(listing, &QFutureWatcher<QStringList>::finished, this, [this, listing] {
    listing->deleteLater();
    QStringList repos;
    try {
      repos = listing->result();
    } catch (const std::exception& error) {
      // The listing failed outright (not merely came back empty): the flow ends quietly.
      qWarning().noquote() << "Cannot list the remote repositories:" << error.what();
      _cloning = false;
      return;
    }
    if (repos.isEmpty()) {
      _cloning = false;
      return MessageBar::showMessage(this, QStringLiteral("No remote repos found"));
    }
    showOptionsDialog(this, QStringLiteral("Clone Project"), repos, [this](std::optional<QString> name) {
      _cloning = false;
      if (!name) return;
      // The names come from the server: one that is no plain folder name is refused here,
      // before any terminal opens, with the tool's own words.
      if (auto problem = ProjectService::nameProblem(*name)) return MessageBar::showMessage(this, *problem);
      try {
        ProjectService::cloneProject(_settings, *name);
      } catch (const std::exception& error) {
        qWarning().noquote() << "Cannot clone" << *name << ":" << error.what();
        return;
      }
      _selectAfterDelay(*name);
    });
  });
  listing->setFuture(ProjectService::listRemoteRepos(_settings));
}

void HomeScreen::_newProject() {
  _showInputDialog([this](std::optional<QString> text) {
    if (!text || text->isEmpty()) return;
    QString name;
    try {
      name = ProjectService::createProject(_settings, *text);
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
                   return ProjectService::nameProblem(ProjectService::normalisedName(text));
                 });
}

}  // namespace gui
