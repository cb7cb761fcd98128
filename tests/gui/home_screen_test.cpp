// The home screen against a projects directory on disk, a stand-in for the command-line
// tool, a recorder in place of the terminal window, and the ssh stand-in for the server's
// repository listing.

#include "gui/screens/home_screen.h"
#include "gui/widgets/clone_dialog.h"
#include "gui/widgets/command_grid.h"
#include "gui/widgets/project_sidebar.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/title_bar.h"
#include "screens_test_support.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace gui {
namespace {

using namespace test;

// The fixture builds bin, projects and servers directories under the temporary home. The ScopedEnv
// members, set up before the constructor body runs, put home/bin first on PATH, so the fake tool
// and recorders come before real programs. They restore the environment once the test ends.
class HomeScreenTest : public TempHomeTest {
 protected:
  HomeScreenTest() {
    bin_ = mkdir("bin");
    projects_ = mkdir("projects");
    // The tool: its help lists two commands; any other call says what it ran, and where.
    cli_ = bin_ + "/fakecli";
    // Answers --help with two commands in a listing the screen reads. Any other call prints "ran
    // <first argument> in <folder>", which shows in the console both what ran and in which
    // directory.
    writeFile(cli_,
              "#!/bin/bash\n"
              "if [ \"$1\" = --help ]; then\n"
              "  printf 'Additional project commands:\\n  build   Builds it\\n  test    Tests it\\n\\n'\n"
              "else echo \"ran $1 in $(basename \"$PWD\")\"; fi\n");
    // Owner-only permissions with the execute bit, so the script can be run by path.
    QFile::setPermissions(cli_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // ghostty is the first terminal looked for.
    makeLoggingRecorder(bin_, "ghostty");
    server_ = mkdir("servers");
  }

  // The projects dir and hg host and root; extra is appended as is, for example "active: alpha\n".
  void writeHgSettings(const QByteArray& extra = {}) {
    writeSettings("dir: " + projects_.toUtf8() + "\nhg_host: hg.local\nhg_root: repos\n" + extra);
  }

  // Settings are read from disk on each call, so reset() followed by open() acts as a restart. A
  // refresh delay of zero makes changes driven by the folder happen at once.
  void open() {
    settings_ = SettingsService::load();
    screen_ = std::make_unique<HomeScreen>(settings_, [] {});
    screen_->setRefreshDelay(std::chrono::milliseconds(0));
    screen_->resize(1000, 700);
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  }

  // title() is the full text; the elided form is shownTitle(), checked in the last test.
  QString titleText() { return screen_->findChild<TitleBar*>()->title(); }
  bool placeholderShown() {
    return label(screen_.get(), "Select a project to get started")->isVisibleTo(screen_.get());
  }
  QStringList consoleRows() { return test::consoleRows(screen_.get()); }
  // Waits until the last console row equals `last`, within runUntil's limit.
  bool consoleEndsWith(const QString& last) {
    return runUntil([&] { return !consoleRows().isEmpty() && consoleRows().back() == last; });
  }
  // One argument list per start of the ghostty recorder, in the order they were recorded.
  QList<QStringList> terminalStarts() { return recordedStarts(bin_, "ghostty"); }

  QString bin_, projects_, cli_, server_;
  // home/bin comes first, then the test support directory, then the inherited PATH.
  ScopedEnv path_{"PATH", (home() + "/bin:" VELMORA_TEST_SUPPORT_DIR ":" + qgetenv("PATH")).toUtf8()};
  ScopedEnv cliEnv_{"PROJECTS_CLI", (home() + "/bin/fakecli").toUtf8()};
  // Folders created under servers/hg.local/repos are what the listing offers as the server's
  // repositories in the clone tests.
  ScopedEnv sshRoot_{"SSH_SHIM_ROOT", (home() + "/servers").toUtf8()};
  // The same object is handed to HomeScreen, so the tests read settings_.active to see what the
  // screen chose.
  Settings settings_;
  // Held by pointer so a test can destroy the screen and open a new one.
  std::unique_ptr<HomeScreen> screen_;
};

// An active project with no folder is cleared both in memory and in the file, and the screen shows
// the placeholder with an empty title.
TEST_F(HomeScreenTest, AStoredProjectThatIsGoneIsClearedAndWrittenBack) {
  mkdir("projects/alpha");
  writeHgSettings("active: vanished\n");
  open();
  EXPECT_EQ(settings_.active, std::nullopt);
  EXPECT_EQ(SettingsService::load().active, std::nullopt);
  EXPECT_TRUE(placeholderShown());
  EXPECT_EQ(titleText(), "");
  EXPECT_TRUE(projectShown(screen_.get(), "alpha"));
}

// The selection is written to disk at once and, after a reset and reopen, comes back with its
// title, active entry and commands.
TEST_F(HomeScreenTest, SelectingAProjectWritesItAndShowsItsCommandsAlsoAfterARestart) {
  mkdir("projects/alpha/.project");
  mkdir("projects/beta");
  writeHgSettings();
  open();
  EXPECT_TRUE(placeholderShown());

  clickProject(screen_.get(), "alpha");
  EXPECT_EQ(SettingsService::load().active, "alpha");
  EXPECT_EQ(titleText(), "alpha");
  EXPECT_FALSE(placeholderShown());
  EXPECT_NE(commandChip(screen_.get(), "build"), nullptr);
  EXPECT_NE(commandChip(screen_.get(), "test"), nullptr);
  EXPECT_NE(button(screen_.get(), "Terminal"), nullptr);

  screen_.reset();
  open();
  EXPECT_EQ(titleText(), "alpha");
  EXPECT_TRUE(projectActive(screen_.get(), "alpha"));
  EXPECT_NE(commandChip(screen_.get(), "build"), nullptr);
}

// Chosen "test" then "build", the chain runs as "cli test && cli build" in press order, and each
// step runs in the project folder alpha.
TEST_F(HomeScreenTest, TwoSelectedCommandsRunAsOneChainInTheProjectFolder) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  click(commandChip(screen_.get(), "test"));
  click(commandChip(screen_.get(), "build"));
  click(button(screen_.get(), "Run Selected (2)"));

  ASSERT_TRUE(consoleEndsWith("Process exited with code 0"));
  EXPECT_EQ(consoleRows(), (QStringList{"$ " + cli_ + " test && " + cli_ + " build", "ran test in alpha",
                                        "ran build in alpha", "Process exited with code 0"}));
}

// The terminal starts with -e bash -c and a command that changes into the quoted project folder
// and runs bash through heldOpen. Nothing is written to the console.
TEST_F(HomeScreenTest, TheTerminalToolOpensAWindowInTheProjectAndWritesNothingToTheConsole) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  click(button(screen_.get(), "Terminal"));
  ASSERT_TRUE(runUntil([&] { return !terminalStarts().isEmpty(); }));
  EXPECT_EQ(terminalStarts().front(),
            (QStringList{"-e", "bash", "-c", "cd '" + projects_ + "/alpha' ; " + heldOpen("bash")}));
  EXPECT_TRUE(consoleRows().isEmpty());
}

// "My App" is made lower case, with the blank turned into an underscore, before being handed to
// "create". The folder is made in advance because the recorder creates nothing, and the screen
// selects the project once that folder exists.
TEST_F(HomeScreenTest, ANewProjectIsCreatedUnderItsNormalisedNameAndSelected) {
  writeHgSettings();
  open();
  click(tile(screen_.get(), "New Project"));
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(field(dialog, "Project name")->lineEdit()->placeholderText(), "myproject");
  // With the field empty, Create does nothing.
  click(button(dialog, "Create"));  // empty: nothing happens

  click(tile(screen_.get(), "New Project"));
  dialog = openDialog();
  EXPECT_TRUE(field(dialog, "Project name")->text().isEmpty()) << "each opening starts empty";
  // The field is where typing goes once the dialog is the active window.
  EXPECT_EQ(dialog->focusWidget(), field(dialog, "Project name")->lineEdit());
  // Made before the dialog is confirmed, so the folder is already there when the screen looks for
  // it.
  mkdir("projects/my_app");  // what the terminal window's create will have made
  type(field(dialog, "Project name"), "My App");
  QTest::keyClick(field(dialog, "Project name")->lineEdit(), Qt::Key_Return);

  ASSERT_TRUE(runUntil([&] { return settings_.active == "my_app"; }));
  settle();
  ASSERT_EQ(terminalStarts().size(), 1);
  // Create runs from the projects folder, not inside the new project.
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " create my_app"));
  EXPECT_EQ(SettingsService::load().active, "my_app");
  EXPECT_TRUE(projectActive(screen_.get(), "my_app"));
}

// Cancel closes the dialog and starts no terminal.
TEST_F(HomeScreenTest, CancellingTheNewProjectDialogDoesNothing) {
  writeHgSettings();
  open();
  click(tile(screen_.get(), "New Project"));
  QWidget* dialog = openDialog();
  type(field(dialog, "Project name"), "kept out");
  click(button(dialog, "Cancel"));
  settle();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(terminalStarts().isEmpty());
}

// Each name is shown lower case in its reason, so "A\x1b" is reported as 'a?' and ".GIT" as
// '.git'. A control character is printed as '?'.
TEST_F(HomeScreenTest, ANameThatIsNoPlainFolderNameKeepsTheDialogOpenWithTheReason) {
  writeHgSettings();
  open();
  click(tile(screen_.get(), "New Project"));
  QWidget* dialog = openDialog();
  const std::pair<QString, QString> cases[] = {
      {"..", "invalid project name '..': '..' is not a folder of its own"},
      {"../x", "invalid project name '../x': it contains '/'"},
      {"-rf", "invalid project name '-rf': it begins with '-'"},
      {"A\x1b", "invalid project name 'a?': it contains a control character"},
      {".GIT", "invalid project name '.git': '.git' is the folder of a repository's own data"},
      {"a#default", "invalid project name 'a#default': it contains '#'"},
      {"a?b", "invalid project name 'a?b': it contains '?'"},
      {"a%2fb", "invalid project name 'a%2fb': it contains '%'"},
  };
  for (const auto& [typed, reason] : cases) {
    field(dialog, "Project name")->setText(typed);
    click(button(dialog, "Create"));
    settle();
    // The dialog stays the active modal widget, and the reason is visible, for every refused name.
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << typed.toStdString();
    auto* problem = dialog->findChild<QLabel*>("problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), reason);
  }
  // A valid name then goes through: the dialog closes and exactly one create starts.
  field(dialog, "Project name")->setText("fine");
  click(button(dialog, "Create"));
  ASSERT_TRUE(runUntil([&] { return !terminalStarts().isEmpty(); }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(terminalStarts().size(), 1);
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " create fine"));
}

TEST_F(HomeScreenTest, TheCloneDialogFiltersDisablesNamesItCannotTakeAndSelectsWhatIsAlreadyHere) {
  // "-rf" is among the repositories on the fake server, which makes the refused-name case
  // checkable.
  for (const char* repo : {"-rf", "..x", "alpha", "beta", "gamma", "delta"}) mkdir(QString("servers/hg.local/repos/") + repo);
  // A local folder of the same name marks "beta" as already cloned.
  mkdir("projects/beta");  // cloned before
  writeHgSettings();
  open();
  click(tile(screen_.get(), "Clone Project"));
  auto* dialog = qobject_cast<CloneDialog*>(openDialog());
  ASSERT_NE(dialog, nullptr);
  // The list is filled only when the listing has answered.
  ASSERT_TRUE(runUntil([&] { return !dialog->isWaiting(); }));
  settle();

  // A name the project-name check refuses is there, disabled, with the check's reason.
  ListTile* refused = tile(dialog, "-rf");
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(refused->isEnabled());
  EXPECT_EQ(refused->toolTip(), "invalid project name '-rf': it begins with '-'");
  EXPECT_NE(label(dialog, "it begins with '-'"), nullptr);
  EXPECT_NE(label(dialog, "cloned"), nullptr);

  // Typing goes to the filter, wherever the focus is in the dialog.
  auto* filter = dialog->findChild<QLineEdit*>();
  // The filter holds the focus from the start.
  ASSERT_EQ(dialog->focusWidget(), filter);
  // "ta" matches "beta" and "delta" only, because the filter keeps names that contain the typed
  // text.
  QTest::keyClicks(filter, "ta");
  settle();
  QStringList shown;
  for (ListTile* option : dialog->findChildren<ListTile*>())
    if (option->isVisibleTo(dialog)) shown.append(option->title());
  EXPECT_EQ(shown, (QStringList{"beta", "delta"}));
  // End reaches the last name left (Home the first), from the list.
  tile(dialog, "beta")->setFocus();
  // End and Home move only among the options still shown.
  QTest::keyClick(tile(dialog, "beta"), Qt::Key_End);
  EXPECT_EQ(dialog->focusWidget(), tile(dialog, "delta"));
  QTest::keyClick(tile(dialog, "delta"), Qt::Key_Home);
  EXPECT_EQ(dialog->focusWidget(), tile(dialog, "beta"));
  QTest::keyClicks(tile(dialog, "beta"), "x");
  EXPECT_EQ(filter->text(), "tax") << "typing in the list goes to the filter";

  // Choosing a repository that is already here selects it and clones nothing.
  filter->clear();
  // "beta" is already here, so it is selected without any terminal start.
  click(tile(dialog, "beta"));
  ASSERT_TRUE(runUntil([&] { return settings_.active == "beta"; }));
  settle();
  EXPECT_TRUE(terminalStarts().isEmpty());
}

// The fake ssh writes its pid and then sleeps. Cancel must close the dialog and end that process,
// which is checked through /proc.
TEST_F(HomeScreenTest, ASlowListingWaitsInTheOpenDialogAndCancelEndsIt) {
  // A server that takes its time to answer.
  writeFile(bin_ + "/ssh", "#!/bin/bash\necho $$ > \"$HOME/ssh.pid\"\nsleep 30\necho late\n");
  QFile::setPermissions(bin_ + "/ssh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  writeHgSettings();
  open();
  click(tile(screen_.get(), "Clone Project"));
  auto* dialog = qobject_cast<CloneDialog*>(openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isWaiting());
  EXPECT_NE(label(dialog, "Listing the server's repositories…"), nullptr);
  ASSERT_TRUE(runUntil([&] { return QFile::exists(home() + "/ssh.pid"); }));
  // The event loop goes on meanwhile: what is queued now is handled while the listing waits.
  bool handled = false;
  // The queued call running proves the wait does not block the event loop.
  QTimer::singleShot(0, dialog, [&] { handled = true; });
  ASSERT_TRUE(runUntil([&] { return handled; }));
  EXPECT_TRUE(dialog->isWaiting());
  click(button(dialog, "Cancel"));
  settle();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  const qint64 pid = readFile(home() + "/ssh.pid").trimmed().toLongLong();
  // A zombie counts as ended: the state after the ") " in /proc/<pid>/stat is Z once the process
  // has exited but has not yet been reaped.
  EXPECT_TRUE(runUntil([&] { return !QFile::exists(QString("/proc/%1").arg(pid)) ||
                                    readFile(QString("/proc/%1/stat").arg(pid)).contains(") Z"); }, 5000))
      << "the listing was ended";
  // The flow is over: the entry opens a fresh dialog.
  click(tile(screen_.get(), "Clone Project"));
  // A fresh dialog opens, which shows the cancelled flow left nothing behind.
  EXPECT_NE(openDialog(), nullptr);
  QApplication::activeModalWidget()->close();
  settle();
}

// An empty repositories folder gives a message in the bar and no dialog.
TEST_F(HomeScreenTest, AnEmptyRepositoryListShowsAMessageAndNoDialog) {
  mkdir("servers/hg.local/repos");
  writeHgSettings();
  open();
  click(tile(screen_.get(), "Clone Project"));
  ASSERT_TRUE(runUntil([&] { return message(screen_.get()) == "No remote repos found"; }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HomeScreenTest, CloningOffersTheServersRepositoriesAndSelectsTheChosenOne) {
  mkdir("servers/hg.local/repos/zeta");
  mkdir("servers/hg.local/repos/alpha");
  writeHgSettings();
  open();

  click(tile(screen_.get(), "Clone Project"));
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Clone Project");
  // Closing the dialog clones nothing, and the next press still opens one.
  dialog->close();  // dismissed: nothing is cloned
  settle();

  click(tile(screen_.get(), "Clone Project"));
  dialog = openDialog();
  ASSERT_TRUE(runUntil([&] { return !qobject_cast<CloneDialog*>(dialog)->isWaiting(); }));
  QStringList options;
  for (ListTile* option : dialog->findChildren<ListTile*>()) options.append(option->title());
  // The names come sorted, though "zeta" was created first.
  EXPECT_EQ(options, (QStringList{"alpha", "zeta"}));
  // Stands for the folder that the terminal's clone would have made.
  mkdir("projects/zeta");
  click(tile(dialog, "zeta"));

  ASSERT_TRUE(runUntil([&] { return settings_.active == "zeta"; }));
  settle();
  ASSERT_EQ(terminalStarts().size(), 1);
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " clone zeta"));
  EXPECT_TRUE(projectActive(screen_.get(), "zeta"));
}

// Switching projects drops the selection; the run button is then either absent or hidden.
TEST_F(HomeScreenTest, SwitchingProjectsEmptiesTheSelection) {
  mkdir("projects/alpha");
  mkdir("projects/beta");
  writeHgSettings("active: alpha\n");
  open();
  click(commandChip(screen_.get(), "test"));
  EXPECT_NE(button(screen_.get(), "Run Selected (1)"), nullptr);
  clickProject(screen_.get(), "beta");
  ASSERT_NE(commandChip(screen_.get(), "test"), nullptr);
  settle();
  EXPECT_FALSE(commandChip(screen_.get(), "test")->isSelected());
  EXPECT_EQ(commandChip(screen_.get(), "test")->badge(), std::nullopt);
  auto* run = findOne<QPushButton>(screen_.get(), [](QPushButton* b) { return shownLabel(b).startsWith("Run Selected"); });
  EXPECT_TRUE(!run || !run->isVisibleTo(screen_.get()));
}

// Names of only spaces and underscores are refused. Blanks around a name are trimmed before it is
// normalised. A create whose folder never appears selects nothing.
TEST_F(HomeScreenTest, ANameOfSpacesIsRefusedAndACreateThatMadeNothingSelectsNothing) {
  writeHgSettings();
  open();
  click(tile(screen_.get(), "New Project"));
  QWidget* dialog = openDialog();
  for (const char* typed : {"  ", " _ "}) {
    field(dialog, "Project name")->setText(typed);
    click(button(dialog, "Create"));
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << typed;
    EXPECT_EQ(dialog->findChild<QLabel*>("problem")->text(), "A project name needs more than spaces and underscores");
  }
  // Spaces around a name are no part of it.
  field(dialog, "Project name")->setText("  never made ");
  click(button(dialog, "Create"));
  ASSERT_TRUE(runUntil([&] { return !terminalStarts().isEmpty(); }));
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " create never_made"));
  // Gives the screen time to look for the folder; nothing may be selected afterwards.
  QTest::qWait(300);
  EXPECT_EQ(settings_.active, std::nullopt) << "the create failed: its folder never came";
  EXPECT_FALSE(projectShown(screen_.get(), "never_made"));
}

// The sidebar follows folders added and removed on disk. Removing the active project's folder also
// clears the active entry in memory and in the file.
TEST_F(HomeScreenTest, TheListFollowsTheProjectsFolder) {
  mkdir("projects/alpha");
  mkdir("projects/beta");
  writeHgSettings("active: beta\n");
  open();
  mkdir("projects/gamma");
  EXPECT_TRUE(runUntil([&] { return projectShown(screen_.get(), "gamma"); }, 5000));
  QDir(projects_ + "/beta").removeRecursively();
  EXPECT_TRUE(runUntil([&] { return !projectShown(screen_.get(), "beta"); }, 5000));
  // The active project went with its folder: as at a start without it.
  EXPECT_EQ(settings_.active, std::nullopt);
  EXPECT_EQ(SettingsService::load().active, std::nullopt);
  EXPECT_TRUE(placeholderShown());
}

TEST_F(HomeScreenTest, AToolShortcutThatCannotStartSaysSoInTheMessageBar) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  // PATH is narrowed after open() so the VSCode program cannot be found when the button is
  // pressed.
  ScopedEnv path("PATH", (bin_ + ":/usr/bin:/bin").toUtf8());  // no code on it
  click(button(screen_.get(), "VSCode"));
  EXPECT_TRUE(runUntil([&] { return message(screen_.get()) == "VSCode could not be started"; }));
}

// The screen is destroyed within the 50 ms refresh delay; after the wait, no project may have been
// written as active.
TEST_F(HomeScreenTest, AScreenRemovedDuringTheWaitIsLeftAlone) {
  writeHgSettings();
  open();
  screen_->setRefreshDelay(std::chrono::milliseconds(50));
  click(tile(screen_.get(), "New Project"));
  type(field(openDialog(), "Project name"), "late");
  click(button(QApplication::activeModalWidget(), "Create"));
  screen_.reset();
  QTest::qWait(200);  // past the wait
  EXPECT_EQ(SettingsService::load().active, std::nullopt);
}

// Repeated presses during the listing and while the dialog is open leave exactly one QDialog; once
// it closes, the entry works again.
TEST_F(HomeScreenTest, ASecondPressOfCloneWhileItsFlowIsOpenIsIgnored) {
  mkdir("servers/hg.local/repos/zeta");
  writeHgSettings();
  open();
  // Pressed twice before the listing answers, and again while its dialog is open.
  click(tile(screen_.get(), "Clone Project"));
  click(tile(screen_.get(), "Clone Project"));
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  click(tile(screen_.get(), "Clone Project"));
  QTest::qWait(300);
  settle();
  EXPECT_EQ(screen_->findChildren<QDialog*>().size(), 1) << "dialogs stacked";
  dialog->close();
  settle();
  // Once the flow has ended, the entry works again.
  click(tile(screen_.get(), "Clone Project"));
  EXPECT_NE(openDialog(), nullptr);
  QApplication::activeModalWidget()->close();
}

// A zero long-run threshold makes every run long, and an hour makes none long. Attention is
// requested only for a long run that ends while the screen is not the active window.
TEST_F(HomeScreenTest, ALongRunEndingInTheBackgroundAsksForAttention) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  QSignalSpy attention(screen_.get(), &HomeScreen::attentionRequested);
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

  const struct {
    const char* label;
    std::chrono::milliseconds longRun;
    bool active;
    int alerts;
  } cases[] = {
      {"long, in the background", std::chrono::milliseconds(0), false, 1},
      {"long, in front", std::chrono::milliseconds(0), true, 0},
      {"short, in the background", std::chrono::hours(1), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    attention.clear();
    // The window is activated and the test waits until the screen reports that state, since
    // activation takes effect on the event loop.
    QApplication::setActiveWindow(c.active ? static_cast<QWidget*>(screen_.get()) : &other);
    ASSERT_TRUE(runUntil([&] { return screen_->isActiveWindow() == c.active; }));
    screen_->setLongRun(c.longRun);
    // Counting the exit rows beforehand lets each case wait for its own run's end.
    const qsizetype ended = consoleRows().count("Process exited with code 0");
    click(commandChip(screen_.get(), "build"));
    click(button(screen_.get(), "Run Selected (1)"));
    ASSERT_TRUE(runUntil([&] { return consoleRows().count("Process exited with code 0") > ended; }));
    settle();
    EXPECT_EQ(attention.size(), c.alerts);
  }
}

// Without a run, Ctrl+Q quits at once. During a run, Ctrl+Q and closing the window both ask once,
// and Cancel leaves the run going. Quit hides the screen and stops the run.
TEST_F(HomeScreenTest, QuittingWhileARunGoesOnAsksFirstByCtrlQAndByClosingAlike) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  // "build" goes on until it is stopped.
  writeFile(cli_,
            "#!/bin/bash\n"
            "if [ \"$1\" = --help ]; then printf 'Additional project commands:\\n  build   Builds it\\n\\n'\n"
            "elif [ \"$1\" != __commands ]; then echo started; sleep 100; fi\n");
  open();
  ASSERT_TRUE(runUntil([&] { return commandChip(screen_.get(), "build") != nullptr; }));
  auto activate = [&] {
    screen_->show();
    screen_->activateWindow();
    return QTest::qWaitForWindowActive(screen_.get());
  };
  auto ctrlQ = [&] { QTest::keyClick(screen_.get(), Qt::Key_Q, Qt::ControlModifier); };
  ASSERT_TRUE(activate());
  ctrlQ();
  EXPECT_TRUE(runUntil([&] { return !screen_->isVisible(); })) << "nothing runs: it quits at once";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Quitting only hid the screen, so it is shown and activated again for the next part.
  ASSERT_TRUE(activate());

  click(commandChip(screen_.get(), "build"));
  click(button(screen_.get(), "Run Selected (1)"));
  ASSERT_TRUE(runUntil([&] { return consoleRows().contains("started"); }));
  const struct {
    const char* label;
    std::function<void()> quit;
  } ways[] = {{"Ctrl+Q", ctrlQ}, {"closing the window", [&] { screen_->close(); }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.label);
    way.quit();
    QWidget* question = openDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(label(question, "A command is still running. Quitting stops it."), nullptr);
    EXPECT_TRUE(screen_->isVisible());
    // A second quit while the question is open neither stacks another question nor quits.
    way.quit();  // asked once, however often it is pressed
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), question);
    click(button(question, "Cancel"));
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(screen_->isVisible());
    ASSERT_TRUE(activate());
    EXPECT_EQ(consoleRows().back(), "started") << "the run goes on";
  }

  ctrlQ();
  QWidget* question = openDialog();
  ASSERT_NE(question, nullptr);
  click(button(question, "Quit"));
  EXPECT_TRUE(runUntil([&] { return !screen_->isVisible(); }, 10000));
  // Confirming stops the running command, which the console reports as "Process stopped".
  EXPECT_TRUE(runUntil([&] { return consoleRows().back() == "Process stopped"; }))
      << consoleRows().join('|').toStdString();
}

TEST_F(HomeScreenTest, TheConsoleOpensAsHighAsItWasLastDraggedAlsoAfterARestart) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  auto openConsole = [&] {
    auto* console = screen_->findChild<TerminalConsole*>();
    // Clicks the console's header, the parent of its IconView, to open it.
    QTest::mouseClick(console->findChild<IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(200, 16));
    EXPECT_TRUE(runUntil([&] { return console->height() == TerminalConsole::openHeight(); }));
    settle();
    return console;
  };
  // Every test starts as a new process would.
  struct FreshSession {
    // The open height is process-wide, so it is put back to kOpenHeight when the test ends.
    ~FreshSession() { TerminalConsole::setOpenHeight(TerminalConsole::kOpenHeight); }
  } fresh;
  open();
  TerminalConsole* console = openConsole();
  ASSERT_EQ(console->height(), TerminalConsole::kOpenHeight);
  QWidget* grip = findOne<QWidget>(console, [](QWidget* w) { return w->toolTip() == "Drag to resize"; });
  ASSERT_NE(grip, nullptr);
  // The events are sent straight to the grip. y is 2 - up, so a larger `up` moves the pointer
  // higher above the grip.
  auto mouse = [&](QEvent::Type type, int up, Qt::MouseButtons buttons) {
    const QPoint at(20, 2 - up);
    QMouseEvent event(type, at, grip->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(grip, &event);
  };
  mouse(QEvent::MouseButtonPress, 0, Qt::LeftButton);
  mouse(QEvent::MouseMove, 40, Qt::LeftButton);
  mouse(QEvent::MouseMove, 80, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 80, Qt::NoButton);
  // Dragged 80 up, the console grows by 80. The file check below pins kOpenHeight + 80 at 300.
  ASSERT_EQ(console->height(), TerminalConsole::kOpenHeight + 80);
  EXPECT_EQ(readFile(home() + "/.projects/gui-state.yml"), "console_height: 300\n");
  // Only the two files are left, so the state was written in place, with no temporary file beside
  // it.
  EXPECT_EQ(QDir(home() + "/.projects").entryList(QDir::Files), (QStringList{"gui-state.yml", "projects.yml"}))
      << "written in place, no file left beside it";
  // The drag writes gui-state.yml only; projects.yml reads back equal to settings_.
  EXPECT_EQ(SettingsService::load(), settings_) << "the shared settings file is left alone";

  // A stored height comes back as it is. One too low is raised to kMinOpenHeight. A broken text, a
  // list, or input the parser cannot finish gives kOpenHeight.
  const struct {
    const char* label;
    QByteArray stored;
    int height;
  } restarts[] = {
      {"as dragged", "console_height: 300\n", 300},
      {"too low for a console", "console_height: 3\n", TerminalConsole::kMinOpenHeight},
      {"not a height", "console_height: [high\n", TerminalConsole::kOpenHeight},
      {"not the window's file", "- a\n- b\n", TerminalConsole::kOpenHeight},
      {"a text the parser would build on without end", ",\n{", TerminalConsole::kOpenHeight},
  };
  for (const auto& restart : restarts) {
    SCOPED_TRACE(restart.label);
    writeFile(home() + "/.projects/gui-state.yml", restart.stored);
    screen_.reset();
    // Resets the in-memory height so the value must come from the file and not from the previous
    // session.
    TerminalConsole::setOpenHeight(TerminalConsole::kOpenHeight);
    open();
    EXPECT_EQ(openConsole()->height(), restart.height);
  }
}

TEST_F(HomeScreenTest, TabWalksTheScreenAsItReads) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  ASSERT_NE(commandChip(screen_.get(), "test"), nullptr);
  screen_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
  auto* filter = screen_->findChild<ProjectSidebar*>()->filterField();
  filter->setFocus(Qt::TabFocusReason);
  QStringList walk;
  for (int i = 0; i < 13; ++i) {
    QWidget* focused = QApplication::focusWidget();
    // Buttons are named by their shown label, or by their accessible name when they have no label.
    // Chips go by their label and anything else by its accessible name.
    if (auto* b = qobject_cast<QAbstractButton*>(focused)) walk.append(shownLabel(b).isEmpty() ? b->accessibleName()
                                                                                              : shownLabel(b));
    else if (auto* c = qobject_cast<FilterChip*>(focused)) walk.append(c->label());
    else walk.append(focused ? focused->accessibleName() : QString());
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  EXPECT_EQ(walk, (QStringList{"Filter projects", "Projects", "New Project", "Clone Project", "Settings", "TortoiseHg",
                               "Sublime Merge", "VSCode", "Files", "Terminal", "Push", "build", "test"}));
}

// At 800 wide the long name is cut with '…' in the title bar, while title() and the tooltip keep
// it whole.
TEST_F(HomeScreenTest, ALongProjectNameIsCutInTheTitleAndShownWholeAsItsTooltip) {
  const QString name = "a-project-whose-name-goes-on-and-on-far-past-the-middle-of-the-title-bar-and-beyond";
  mkdir("projects/" + name);
  writeHgSettings("active: " + name.toUtf8() + "\n");
  open();
  screen_->resize(800, 600);
  settle();
  auto* bar = screen_->findChild<TitleBar*>();
  EXPECT_EQ(bar->title(), name);
  EXPECT_TRUE(bar->shownTitle().endsWith(u'…')) << bar->shownTitle().toStdString();
  EXPECT_EQ(bar->findChild<ElidedLabel*>()->toolTip(), name);
}

}  // namespace
}  // namespace gui
