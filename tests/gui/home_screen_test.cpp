// The home screen against a projects directory on disk, a stand-in for the command-line
// tool, a recorder in place of the terminal window, and the ssh stand-in for the server's
// repository listing.

#include "gui/screens/home_screen.h"
#include "gui/widgets/title_bar.h"
#include "screens_test_support.h"

#include <QAbstractItemView>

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
  QAbstractItemModel* console() { return screen_->findChild<QAbstractItemView*>()->model(); }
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
  EXPECT_NE(tile(screen_.get(), "alpha"), nullptr);
}

TEST_F(HomeScreenTest, SelectingAProjectWritesItAndShowsItsCommandsAlsoAfterARestart) {
  mkdir("projects/alpha/.project");
  mkdir("projects/beta");
  writeHgSettings();
  open();
  EXPECT_TRUE(placeholderShown());

  click(tile(screen_.get(), "alpha"));
  EXPECT_EQ(SettingsService::load().active, "alpha");
  EXPECT_EQ(titleText(), "alpha");
  EXPECT_FALSE(placeholderShown());
  EXPECT_NE(chip(screen_.get(), "build"), nullptr);
  EXPECT_NE(chip(screen_.get(), "test"), nullptr);
  EXPECT_NE(button(screen_.get(), "Terminal"), nullptr);

  screen_.reset();
  open();
  EXPECT_EQ(titleText(), "alpha");
  EXPECT_TRUE(tile(screen_.get(), "alpha")->isSelected());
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
            (QStringList{"-e", "bash", "-c", "cd '" + projects_ + "/alpha' ; bash"}));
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
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + cli_ + " create my_app");
  EXPECT_EQ(SettingsService::load().active, "my_app");
  ASSERT_NE(tile(screen_.get(), "my_app"), nullptr);
  EXPECT_TRUE(tile(screen_.get(), "my_app")->isSelected());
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
  EXPECT_EQ(terminalStarts().front().back(), "cd '" + projects_ + "' ; " + cli_ + " clone zeta");
  ASSERT_NE(tile(screen_.get(), "zeta"), nullptr);
  EXPECT_TRUE(tile(screen_.get(), "zeta")->isSelected());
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

}  // namespace
}  // namespace gui
