/*
 * Presents the projects directory, the choice between Git and Mercurial, that family's host and
 * root, an optional Git token and an optional editor command, all filled from the settings record
 * passed in. Nothing is written while the user edits. Typing in a field only hides that field's
 * problem line. The button or Enter in any field runs `_save`, which checks everything first and
 * changes the record only once all checks pass. It then writes the record and calls `onSaved` only
 * if writing succeeded. The fields of the family not chosen stay in the layout, hidden, and keep
 * their text, but `_save` clears that family from the record.
 */
#include "gui/screens/setup_screen.h"

#include "gui/plugins/plugin_registry.h"
#include "gui/services/command_arguments.h"
#include "gui/services/settings_service.h"
#include "gui/theme/theme.h"
#include "gui/widgets/button.h"
#include "gui/widgets/message_bar.h"
#include "gui/widgets/outlined_field.h"
#include "gui/widgets/segmented_button.h"
#include "gui/widgets/terminal_links.h"
#include "gui/widgets/title_bar.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace gui {
namespace {

// Stacks the given fields top to bottom, 16 apart, with no margin of their own, so the group lines
// up with the column's other widgets.
QWidget* fieldGroup(std::initializer_list<QWidget*> fields, QWidget* parent) {
  auto* group = new QWidget(parent);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  for (QWidget* field : fields) column->addWidget(field);
  return group;
}

// A line under a field that says what is wrong with it; hidden until something is.
QLabel* problemLine(QWidget* parent) {
  // Plain text, so a problem message is shown literally and never read as markup.
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  Theme::setTextStyle(label, TextStyle::bodySmall);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::scheme().error);
  label->setPalette(palette);
  label->setContentsMargins(16, 0, 16, 0);
  label->hide();
  return label;
}

// A field with its problem line just under it.
QWidget* withProblem(QWidget* field, QWidget* problem, QWidget* parent) {
  auto* group = new QWidget(parent);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(field);
  column->addWidget(problem);
  return group;
}

}  // namespace

// The family starts as hg only when the record has a Mercurial host and no Git host; a record with
// neither, as on first setup, starts on Git. `_onBack` is copied here, before the body moves
// `onBack` into the title bar, so the member keeps the callback that Esc uses.
SetupScreen::SetupScreen(Settings& settings, std::function<void()> onSaved, std::function<void()> onBack,
                         QWidget* parent)
    : QWidget(parent),
      _settings(settings),
      _onSaved(std::move(onSaved)),
      _vcs(settings.gitHost || !settings.hgHost ? QStringLiteral("git") : QStringLiteral("hg")),
      _dirController(new OutlinedField(QStringLiteral("Projects Directory"), QStringLiteral("~/Projects"))),
      _hgHostController(new OutlinedField(QStringLiteral("Mercurial SSH Host"), QStringLiteral("hg.example.com"))),
      _hgRootController(new OutlinedField(QStringLiteral("Mercurial Root Path"), QStringLiteral("/myrepospath"))),
      _gitHostController(new OutlinedField(QStringLiteral("Git SSH Host"), QStringLiteral("git.example.com"))),
      _gitRootController(new OutlinedField(QStringLiteral("Git Root Path"), QStringLiteral("/myrepospath"))),
      _gitTokenController(new OutlinedField(QStringLiteral("Git Token (optional)"),
                                            QStringLiteral("ghp_xxxxxxxxxxxx — leave blank to use SSH"))),
      _editorController(new OutlinedField(QStringLiteral("Editor Command (optional)"),
                                          TerminalLinks::defaultEditorCommand())),
      _onBack(onBack),
      _dirProblem(new QWidget),
      _dirProblemText(problemLine(nullptr)),
      _gitHostProblem(problemLine(nullptr)),
      _hgHostProblem(problemLine(nullptr)) {
  _dirController->setText(settings.dir.value_or(QString()));
  _hgHostController->setText(settings.hgHost.value_or(QString()));
  _hgRootController->setText(settings.hgRoot.value_or(QString()));
  _gitHostController->setText(settings.gitHost.value_or(QString()));
  _gitRootController->setText(settings.gitRoot.value_or(QString()));
  _gitTokenController->setText(settings.gitToken.value_or(QString()));
  // The token field hides what is typed in it.
  _gitTokenController->setObscured(true);
  _editorController->setText(settings.editor.value_or(QString()));
  connect(_dirController->addTrailingButton(Glyph::folderOpen, tr("Choose folder")), &QToolButton::clicked, this,
          &SetupScreen::_pickDirectory);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  // Once set up, the same screen is the settings page.
  const QString title = onBack ? QStringLiteral("Settings") : QStringLiteral("Setup");
  page->addWidget(new TitleBar(title, {.onBack = std::move(onBack)}, this));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  scroll->setWidget(body);
  page->addWidget(scroll, 1);

  // A column at most 500 wide (plus its margin), centred both ways; narrower windows
  // narrow it, shorter ones scroll it.
  auto* centring = new QHBoxLayout(body);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* columnHolder = new QWidget(body);
  // 548 in all: the 500-wide column plus its 24 margin on each side.
  columnHolder->setMaximumWidth(500 + 2 * 24);
  columnHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centring->addStretch(1);
  // Stretch weights 1, 100, 1: the column takes nearly all the width up to its maximum, and the
  // two stretches share what is left, centring it. The stretches at the top and bottom of the
  // column centre it vertically.
  centring->addWidget(columnHolder, 100);
  centring->addStretch(1);
  auto* column = new QVBoxLayout(columnHolder);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);

  auto* heading = new QLabel(QStringLiteral("Welcome to Velmora Projects"), columnHolder);
  Theme::setTextStyle(heading, TextStyle::headline);
  column->addWidget(heading);
  column->addSpacing(8);
  auto* intro = new QLabel(QStringLiteral("Configure your projects directory and version control server."), columnHolder);
  Theme::setTextStyle(intro, TextStyle::body);
  intro->setWordWrap(true);
  column->addWidget(intro);
  column->addSpacing(28);

  // A folder that is not there is flagged, with the offer to make it.
  auto* dirProblem = new QHBoxLayout(_dirProblem);
  dirProblem->setContentsMargins(0, 0, 0, 0);
  // `problemLine` returns a hidden label, so it is shown here. From then on, whether the message
  // is visible depends only on `_dirProblem`, which holds it beside the Create Folder button.
  _dirProblemText->setParent(_dirProblem);
  _dirProblemText->show();
  dirProblem->addWidget(_dirProblemText, 1);
  QPushButton* create = makeButton(QStringLiteral("Create Folder"), ButtonVariant::text, _dirProblem);
  connect(create, &QPushButton::clicked, this, &SetupScreen::_createDirectory);
  dirProblem->addWidget(create);
  _dirProblem->hide();
  column->addWidget(withProblem(_dirController, _dirProblem, columnHolder));
  // Any edit to the directory hides its problem, which stays hidden until the next check; the host
  // fields below do the same.
  connect(_dirController->lineEdit(), &QLineEdit::textChanged, _dirProblem, &QWidget::hide);
  column->addSpacing(20);
  column->addWidget(new SegmentedButton({{QStringLiteral("git"), QStringLiteral("Git")},
                                         {QStringLiteral("hg"), QStringLiteral("Mercurial")}},
                                        _vcs,
                                        [this](const QString& value) {
                                          _vcs = value;
                                          _showFamily();
                                        },
                                        columnHolder),
                    0, Qt::AlignLeft);
  column->addSpacing(20);
  _gitFields = fieldGroup({withProblem(_gitHostController, _gitHostProblem, columnHolder), _gitRootController,
                          _gitTokenController},
                         columnHolder);
  _hgFields = fieldGroup({withProblem(_hgHostController, _hgHostProblem, columnHolder), _hgRootController},
                        columnHolder);
  connect(_gitHostController->lineEdit(), &QLineEdit::textChanged, _gitHostProblem, &QWidget::hide);
  connect(_hgHostController->lineEdit(), &QLineEdit::textChanged, _hgHostProblem, &QWidget::hide);
  // Enter in any field saves, as the button does.
  for (OutlinedField* field : {_dirController, _hgHostController, _hgRootController, _gitHostController,
                               _gitRootController, _gitTokenController, _editorController})
    connect(field->lineEdit(), &QLineEdit::returnPressed, this, &SetupScreen::_save);
  // Both kinds share one place as tall as the taller, so that switching moves nothing below.
  auto* families = new QGridLayout;
  families->setContentsMargins(0, 0, 0, 0);
  // Both groups sit in the same grid cell. Because the hidden group keeps its size, the cell is
  // always as tall as the taller group.
  for (QWidget* group : {_gitFields, _hgFields}) {
    QSizePolicy policy = group->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    group->setSizePolicy(policy);
    families->addWidget(group, 0, 0, Qt::AlignTop);
  }
  column->addLayout(families);
  column->addSpacing(20);
  // How a path:line in a run's output opens; blank keeps the default shown as the hint.
  column->addWidget(_editorController);
  column->addSpacing(28);

  QPushButton* save = makeButton(QStringLiteral("Save & Continue"), ButtonVariant::filled, columnHolder);
  connect(save, &QPushButton::clicked, this, &SetupScreen::_save);
  column->addWidget(save);
  column->addStretch(1);
  _showFamily();
}

std::optional<QString> SetupScreen::hostProblem(const QString& host) {
  // A name of dot-separated labels (an IPv4 address is one), or an IPv6 address, optionally
  // in brackets; either after an optional user name.
  static const QRegularExpression valid(QStringLiteral(
      R"(^(?:[A-Za-z0-9_][A-Za-z0-9._-]*@)?(?:(?:[A-Za-z0-9_](?:[A-Za-z0-9_-]*[A-Za-z0-9_])?))"
      R"((?:\.[A-Za-z0-9_](?:[A-Za-z0-9_-]*[A-Za-z0-9_])?)*\.?|\[?[0-9A-Fa-f:]*:[0-9A-Fa-f:.]*(?:%[A-Za-z0-9]+)?\]?)$)"));
  if (valid.match(host).hasMatch()) return std::nullopt;
  return QStringLiteral("Not a host name, an address or user@host");
}

bool SetupScreen::_checkDirectory() {
  // The typed text goes into a temporary record so that the folder is resolved by
  // `Settings::resolvedDir` itself. When it resolves to nothing, the message says the folder does
  // not exist.
  const std::optional<QString> dir = Settings{.dir = _dirController->text()}.resolvedDir();
  if (dir && QFileInfo(*dir).isDir()) {
    _dirProblem->hide();
    return true;
  }
  // A path that exists but is a file gets "not a folder"; anything else, including a path that
  // could not be resolved, gets "does not exist".
  _dirProblemText->setText(dir && QFileInfo::exists(*dir) ? QStringLiteral("This is not a folder")
                                                   : QStringLiteral("This folder does not exist"));
  _dirProblem->show();
  return false;
}

void SetupScreen::_createDirectory() {
  const std::optional<QString> dir = Settings{.dir = _dirController->text()}.resolvedDir();
  // `mkpath` also makes any missing parent folders. On failure the problem stays shown with the
  // new text; on success the re-check below hides it.
  if (!dir || !QDir().mkpath(*dir)) {
    _dirProblemText->setText(QStringLiteral("The folder could not be created"));
    return;
  }
  _checkDirectory();
}

void SetupScreen::keyPressEvent(QKeyEvent* event) {
  // Esc leaves only where there is a back callback; otherwise the key goes on to the base class.
  if (event->key() == Qt::Key_Escape && _onBack) return _onBack();
  QWidget::keyPressEvent(event);
}

void SetupScreen::_showFamily() {
  // Any value other than "git" shows the Mercurial fields, so exactly one group is visible.
  _gitFields->setVisible(_vcs == u"git");
  _hgFields->setVisible(_vcs != u"git");
}

void SetupScreen::_pickDirectory() {
  const std::shared_ptr<DirectoryPicker> picker = PluginRegistry::directoryPicker();
  // With no directory picker registered, the folder button does nothing.
  if (!picker) return;
  // The answer may come after this screen is gone; then it is dropped.
  picker->getDirectoryPath(window(), [screen = QPointer<SetupScreen>(this)](std::optional<QString> path) {
    // The guarded pointer is null once the screen has been destroyed. A cancelled pick, which
    // gives no path, leaves the field as it was.
    if (screen && path) screen->_dirController->setText(*path);
  });
}

void SetupScreen::_save() {
  const QString dir = _dirController->text();
  if (dir.isEmpty()) return MessageBar::showMessage(this, QStringLiteral("Projects directory is required"));

  // Checked before anything changes, so that a refused save leaves the record as it was.
  const bool git = _vcs == u"git";
  const QString host = (git ? _gitHostController : _hgHostController)->text();
  const QString root = (git ? _gitRootController : _hgRootController)->text();
  if (host.isEmpty() || root.isEmpty())
    return MessageBar::showMessage(this, git ? QStringLiteral("Git host and root are required")
                                             : QStringLiteral("Mercurial host and root are required"));
  // The host goes to ssh as its destination: a word ssh would read as an option, or that is
  // no host at all, is refused under its field.
  QLabel* hostProblemLine = git ? _gitHostProblem : _hgHostProblem;
  // A bad host is flagged but does not return yet, so the directory below is checked too and both
  // problems show at once.
  if (auto problem = hostProblem(host)) {
    hostProblemLine->setText(*problem);
    hostProblemLine->show();
  }
  const bool dirExists = _checkDirectory();
  // The problem line is also tested while hidden, because one shown by an earlier save stays up
  // until its field is edited.
  if (!hostProblemLine->isHidden() || !dirExists) return;
  const QString editor = _editorController->text().trimmed();
  // An editor command that cannot be split into words, for example one with an unclosed quote, is
  // refused here, before the record changes.
  if (auto problem = splitArguments(editor).problem)
    return MessageBar::showMessage(this, QStringLiteral("Editor command: %1").arg(*problem));

  if (git) {
    const QString token = _gitTokenController->text();
    _settings.gitHost = host;
    _settings.gitRoot = root;
    // A blank token is stored as absent, not as an empty string.
    _settings.gitToken = token.isEmpty() ? std::nullopt : std::optional<QString>(token);
    // Only the chosen family is kept in the record. This is also what makes the next opening of
    // this screen start on that family.
    _settings.hgHost.reset();
    _settings.hgRoot.reset();
  } else {
    _settings.hgHost = host;
    _settings.hgRoot = root;
    _settings.gitHost.reset();
    _settings.gitRoot.reset();
    _settings.gitToken.reset();
  }
  _settings.dir = dir;
  _settings.editor = editor.isEmpty() ? std::nullopt : std::optional<QString>(editor);

  // On failure `_onSaved` is not called, so the screen stays open with the user's input.
  try {
    SettingsService::save(_settings);
  } catch (const std::exception& error) {
    // The screen stays as it is; the record in memory already holds the new values.
    qWarning().noquote() << "Cannot save the settings:" << error.what();
    return;
  }
  if (_onSaved) _onSaved();
}

}  // namespace gui
