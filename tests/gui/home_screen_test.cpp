// The home screen against a projects directory on disk, a stand-in for the command-line
// tool, a recorder in place of the terminal window, and the ssh stand-in for the server's
// repository listing.

#include "gui/screens/home_screen.h"
#include "gui/widgets/command_grid.h"
#include "gui/widgets/project_sidebar.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/title_bar.h"
#include "screens_test_support.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace gui {
namespace {

using namespace test;

class HomeScreenTest : public TempHomeTest {
 protected:
  HomeScreenTest() {
    bin_ = mkdir("bin");
    projects_ = mkdir("projects");
    // The tool: its help lists two commands; any other call says what it ran, and where.
    cli_ = bin_ + "/fakecli";
    writeFile(cli_,
              "#!/bin/bash\n"
              "if [ \"$1\" = --help ]; then\n"
              "  printf 'Additional project commands:\\n  build   Builds it\\n  test    Tests it\\n\\n'\n"
              "else echo \"ran $1 in $(basename \"$PWD\")\"; fi\n");
    QFile::setPermissions(cli_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // ghostty is the first terminal looked for.
    makeLoggingRecorder(bin_, "ghostty");
    server_ = mkdir("servers");
  }

  void writeHgSettings(const QByteArray& extra = {}) {
    writeSettings("dir: " + projects_.toUtf8() + "\nhg_host: hg.local\nhg_root: repos\n" + extra);
  }

  void open() {
    settings_ = SettingsService::load();
    screen_ = std::make_unique<HomeScreen>(settings_, [] {});
    screen_->setRefreshDelay(std::chrono::milliseconds(0));
    screen_->resize(1000, 700);
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  }

  QString titleText() { return screen_->findChild<TitleBar*>()->title(); }
  bool placeholderShown() {
    return label(screen_.get(), "Select a project to get started")->isVisibleTo(screen_.get());
  }
  QAbstractItemModel* console() {
    return screen_->findChild<TerminalConsole*>()->findChild<QAbstractItemView*>()->model();
  }
  QStringList consoleRows() {
    QStringList rows;
    for (int i = 0; i < console()->rowCount(); ++i) rows.append(console()->index(i, 0).data().toString());
    return rows;
  }
  bool consoleEndsWith(const QString& last) {
    return runUntil([&] { return !consoleRows().isEmpty() && consoleRows().back() == last; });
  }
  QList<QStringList> terminalStarts() { return recordedStarts(bin_, "ghostty"); }

  QString bin_, projects_, cli_, server_;
  ScopedEnv path_{"PATH", (home() + "/bin:" VELMORA_TEST_SUPPORT_DIR ":" + qgetenv("PATH")).toUtf8()};
  ScopedEnv cliEnv_{"PROJECTS_CLI", (home() + "/bin/fakecli").toUtf8()};
  ScopedEnv sshRoot_{"SSH_SHIM_ROOT", (home() + "/servers").toUtf8()};
  Settings settings_;
  std::unique_ptr<HomeScreen> screen_;
};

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
  EXPECT_NE(chip(screen_.get(), "build"), nullptr);
  EXPECT_NE(chip(screen_.get(), "test"), nullptr);
  EXPECT_NE(button(screen_.get(), "Terminal"), nullptr);

  screen_.reset();
  open();
  EXPECT_EQ(titleText(), "alpha");
  EXPECT_TRUE(projectActive(screen_.get(), "alpha"));
  EXPECT_NE(chip(screen_.get(), "build"), nullptr);
}

TEST_F(HomeScreenTest, TwoSelectedCommandsRunAsOneChainInTheProjectFolder) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  click(chip(screen_.get(), "test"));
  click(chip(screen_.get(), "build"));
  click(button(screen_.get(), "Run Selected (2)"));

  ASSERT_TRUE(consoleEndsWith("Process exited with code 0"));
  EXPECT_EQ(consoleRows(), (QStringList{"$ " + cli_ + " test && " + cli_ + " build", "ran test in alpha",
                                        "ran build in alpha", "Process exited with code 0"}));
}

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

TEST_F(HomeScreenTest, ANewProjectIsCreatedUnderItsNormalisedNameAndSelected) {
  writeHgSettings();
  open();
  click(tile(screen_.get(), "New Project"));
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(field(dialog, "Project name")->lineEdit()->placeholderText(), "myproject");
  click(button(dialog, "Create"));  // empty: nothing happens

  click(tile(screen_.get(), "New Project"));
  dialog = openDialog();
  EXPECT_TRUE(field(dialog, "Project name")->text().isEmpty()) << "each opening starts empty";
  // The field is where typing goes once the dialog is the active window.
  EXPECT_EQ(dialog->focusWidget(), field(dialog, "Project name")->lineEdit());
  mkdir("projects/my_app");  // what the terminal window's create will have made
  type(field(dialog, "Project name"), "My App");
  QTest::keyClick(field(dialog, "Project name")->lineEdit(), Qt::Key_Return);

  ASSERT_TRUE(runUntil([&] { return settings_.active == "my_app"; }));
  settle();
  ASSERT_EQ(terminalStarts().size(), 1);
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " create my_app"));
  EXPECT_EQ(SettingsService::load().active, "my_app");
  EXPECT_TRUE(projectActive(screen_.get(), "my_app"));
}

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
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << typed.toStdString();
    auto* problem = dialog->findChild<QLabel*>("problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), reason);
  }
  field(dialog, "Project name")->setText("fine");
  click(button(dialog, "Create"));
  ASSERT_TRUE(runUntil([&] { return !terminalStarts().isEmpty(); }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(terminalStarts().size(), 1);
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " create fine"));
}

TEST_F(HomeScreenTest, ARepositoryNamedLikeAPathIsNotCloned) {
  mkdir("servers/hg.local/repos/-rf");
  writeHgSettings();
  open();
  click(tile(screen_.get(), "Clone Project"));
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  click(tile(dialog, "-rf"));
  ASSERT_TRUE(runUntil([&] { return message(screen_.get()) == "invalid project name '-rf': it begins with '-'"; }));
  settle();
  EXPECT_TRUE(terminalStarts().isEmpty());
}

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
  dialog->close();  // dismissed: nothing is cloned
  settle();

  click(tile(screen_.get(), "Clone Project"));
  dialog = openDialog();
  QStringList options;
  for (ListTile* option : dialog->findChildren<ListTile*>()) options.append(option->title());
  EXPECT_EQ(options, (QStringList{"alpha", "zeta"}));
  mkdir("projects/zeta");
  click(tile(dialog, "zeta"));

  ASSERT_TRUE(runUntil([&] { return settings_.active == "zeta"; }));
  settle();
  ASSERT_EQ(terminalStarts().size(), 1);
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + heldOpen(cli_ + " clone zeta"));
  EXPECT_TRUE(projectActive(screen_.get(), "zeta"));
}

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
    QApplication::setActiveWindow(c.active ? static_cast<QWidget*>(screen_.get()) : &other);
    ASSERT_TRUE(runUntil([&] { return screen_->isActiveWindow() == c.active; }));
    screen_->setLongRun(c.longRun);
    const qsizetype ended = consoleRows().count("Process exited with code 0");
    click(chip(screen_.get(), "build"));
    click(button(screen_.get(), "Run Selected (1)"));
    ASSERT_TRUE(runUntil([&] { return consoleRows().count("Process exited with code 0") > ended; }));
    settle();
    EXPECT_EQ(attention.size(), c.alerts);
  }
}

TEST_F(HomeScreenTest, TabWalksTheScreenAsItReads) {
  mkdir("projects/alpha");
  writeHgSettings("active: alpha\n");
  open();
  screen_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
  auto* filter = screen_->findChild<ProjectSidebar*>()->filterField();
  filter->setFocus(Qt::TabFocusReason);
  QStringList walk;
  for (int i = 0; i < 12; ++i) {
    QWidget* focused = QApplication::focusWidget();
    if (auto* b = qobject_cast<QAbstractButton*>(focused)) walk.append(shownLabel(b).isEmpty() ? b->accessibleName()
                                                                                              : shownLabel(b));
    else if (auto* c = qobject_cast<FilterChip*>(focused)) walk.append(c->label());
    else walk.append(focused ? focused->accessibleName() : QString());
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  EXPECT_EQ(walk, (QStringList{"Filter projects", "Projects", "New Project", "Clone Project", "Settings", "TortoiseHg",
                               "Sublime Merge", "VSCode", "Files", "Terminal", "build", "test"}));
}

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
