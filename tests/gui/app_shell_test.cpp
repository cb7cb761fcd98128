// The application shell: the first page chosen from the settings file, the switch to the
// home screen after setup, the settings page pushed and popped, and the start-up's plug-in
// registration.

#include "gui/main.h"
#include "gui/plugins/plugin_registry.h"
#include "gui/screens/home_screen.h"
#include "gui/screens/setup_screen.h"
#include "screens_test_support.h"

#include <QStackedWidget>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

// Each test writes the settings file and folders with the inherited helpers first, then builds the
// window through start(), so that the window reads what the case prepared.
class AppShellTest : public TempHomeTest {
 protected:
  // Replaces any earlier window, so a loop of cases can call it once per case; a failed ASSERT
  // here returns only from start(), and the calling test goes on to its checks.
  void start() {
    app_ = std::make_unique<VelmoraProjectsApp>();
    app_->resize(1000, 700);
    app_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_.get()));
  }
  // top() is the page on show; first() is the bottom of the navigator's stack, which stays in
  // place while the settings page is pushed over it.
  QWidget* top() const { return app_->navigator()->currentWidget(); }
  QWidget* first() const { return app_->navigator()->widget(0); }

  std::unique_ptr<VelmoraProjectsApp> app_;
};

TEST_F(AppShellTest, TheFirstPageFollowsTheSettingsFile) {
  struct Case {
    const char* name;
    std::optional<QByteArray> file;
    bool home;
  };
  // Home needs a directory and one system's host together with its root: keys that are present
  // with empty text count as set, while a missing file or a list leads to setup.
  const Case cases[] = {
      {"no file", std::nullopt, false},
      {"Mercurial only", "dir: ~/P\nhg_host: h\nhg_root: /r\n", true},
      {"Git only", "dir: /p\ngit_host: g\ngit_root: /r\n", true},
      {"hosts without roots", "dir: /p\ngit_host: g\nhg_host: h\n", false},
      {"no directory", "git_host: g\ngit_root: /r\n", false},
      {"empty texts are present", "dir: ''\ngit_host: ''\ngit_root: ''\n", true},
      {"not a mapping", "- a\n- b\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file first means a case without a file sees none, whatever an earlier case
    // wrote.
    QFile::remove(settingsPath());
    if (c.file) writeSettings(*c.file);
    start();
    EXPECT_EQ(qobject_cast<HomeScreen*>(first()) != nullptr, c.home);
    EXPECT_EQ(qobject_cast<SetupScreen*>(first()) != nullptr, !c.home);
    if (!c.home) {
      EXPECT_TRUE(field(first(), "Git SSH Host")->isVisibleTo(first()));
    }
    // Start-up stacks a single page, whichever one it chose.
    EXPECT_EQ(app_->navigator()->count(), 1);
  }
}

// Saving the setup page puts home at the bottom in place of setup rather than pushing it, so the
// stack still holds one page.
TEST_F(AppShellTest, ASuccessfulSetupReloadsAndShowsTheHomeScreen) {
  mkdir("projects");
  start();
  type(field(first(), "Projects Directory"), home() + "/projects");
  type(field(first(), "Git SSH Host"), "git.local");
  type(field(first(), "Git Root Path"), "/g");
  click(button(first(), "Save & Continue"));
  settle();

  ASSERT_NE(qobject_cast<HomeScreen*>(first()), nullptr);
  EXPECT_EQ(top(), first());
  EXPECT_EQ(app_->navigator()->count(), 1);
  EXPECT_EQ(SettingsService::load().gitHost, "git.local");
}

TEST_F(AppShellTest, GoingBackFromTheSettingsPageSavesNothing) {
  mkdir("projects/alpha");
  // The exact bytes are kept, because the later check compares the file byte for byte.
  const QByteArray file = "dir: " + home().toUtf8() + "/projects\ngit_host: g\ngit_root: /r\nactive: alpha\n";
  writeSettings(file);
  start();
  QWidget* home = first();

  click(tile(home, "Settings"));
  ASSERT_EQ(app_->navigator()->count(), 2);
  QWidget* page = top();
  ASSERT_NE(qobject_cast<SetupScreen*>(page), nullptr);
  EXPECT_EQ(field(page, "Git SSH Host")->text(), "g");
  type(field(page, "Git SSH Host"), "changed");
  click(page->findChild<QToolButton*>("back"));
  settle();

  EXPECT_EQ(app_->navigator()->count(), 1);
  EXPECT_EQ(top(), home);
  // A byte match shows the file was not written at all, not even with the same values in another
  // layout.
  EXPECT_EQ(readFile(settingsPath()), file);
}

TEST_F(AppShellTest, SavingTheSettingsPageReloadsKeepsTheHomeScreenAndCloses) {
  mkdir("projects/alpha");
  writeSettings("dir: " + home().toUtf8() + "/projects\ngit_host: g\ngit_root: /r\nactive: alpha\n");
  start();
  // The pointer is held so the later checks can show that saving keeps this very home screen
  // rather than building a new one.
  QWidget* home = first();

  click(tile(home, "Settings"));
  QWidget* page = top();
  type(field(page, "Git Root Path"), "/elsewhere");
  click(button(page, "Save & Continue"));
  settle();

  EXPECT_EQ(app_->navigator()->count(), 1);
  EXPECT_EQ(first(), home);
  EXPECT_EQ(SettingsService::load().gitRoot, "/elsewhere");
  EXPECT_EQ(SettingsService::load().active, "alpha");

  // Another projects folder shows at once.
  mkdir("other/omega");
  click(tile(home, "Settings"));
  page = top();
  // this-> is needed because the local `home` hides the fixture's home().
  type(field(page, "Projects Directory"), this->home() + "/other");
  click(button(page, "Save & Continue"));
  settle();
  EXPECT_TRUE(projectShown(home, "omega"));
  EXPECT_FALSE(projectShown(home, "alpha"));
}

// A throwing registration returns false and prints one line that names the plug-in and gives the
// message; the next registration still succeeds.
TEST(PluginRegistryTest, AFailingRegistrationIsReportedOnOneLineAndTheRestGoesOn) {
  CapturedStdout out;
  EXPECT_FALSE(PluginRegistry::registerPlugin("broken_picker", [] { throw std::runtime_error("no display"); }));
  EXPECT_TRUE(PluginRegistry::registerPlugin("fine", [] {}));
  EXPECT_EQ(out.text(),
            "`broken_picker` threw an error: no display. The app may not function as expected until you remove "
            "this plugin from host/CMakeLists.txt\n");
}

TEST(StartAppTest, RegistersQtsFolderDialogAndShowsTheIcon) {
  // Cleared before and after, so the picker seen below is the one startApp registered and it does
  // not reach other tests.
  PluginRegistry::setDirectoryPicker(nullptr);
  QTemporaryDir home;
  ScopedEnv homeEnv("HOME", home.path().toUtf8());
  std::unique_ptr<VelmoraProjectsApp> app(startApp());
  EXPECT_EQ(app->windowTitle(), "Velmora Projects");
  EXPECT_NE(std::dynamic_pointer_cast<QtDirectoryPicker>(PluginRegistry::directoryPicker()), nullptr);
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_FALSE(QPixmap(":/assets/icon.png").isNull());
  PluginRegistry::setDirectoryPicker(nullptr);
}

TEST_F(AppShellTest, TheSmallestWindowStillShowsFiveProjects) {
  // Width 2 with '0' fill gives p00 to p29, so i = 3 gives p03.
  for (int i = 0; i < 30; ++i) mkdir(QStringLiteral("projects/p%1").arg(i, 2, 10, QLatin1Char('0')));
  writeSettings("dir: " + home().toUtf8() + "/projects\nhg_host: h\nhg_root: /r\n");
  start();
  app_->resize(VelmoraProjectsApp::kMinimumSize);
  settle();
  ASSERT_EQ(app_->size(), VelmoraProjectsApp::kMinimumSize);
  // At the minimum size, the list's viewport must still fit five rows of kRowHeight.
  EXPECT_GE(projectList(app_.get())->viewport()->height(), 5 * ProjectListView::kRowHeight);
}

}  // namespace
}  // namespace gui
