// The run history on the home screen: runs of a real bash stand-in for the tool listed with
// their results and kept across a restart, a kept run shown again, Ctrl+R and "Run again",
// "Clear history", Ctrl+S, and the desktop notice of a long run that ends out of sight.

#include "gui/screens/home_screen.h"
#include "gui/widgets/run_history_view.h"
#include "gui/widgets/terminal_console.h"
#include "dbus_test_support.h"
#include "screens_test_support.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

// Each test gets a temporary home with bin/fakecli and a project alpha marked active. PROJECTS_CLI
// points the screen at that script.
class RunHistoryScreenTest : public TempHomeTest {
 protected:
  RunHistoryScreenTest() {
    bin_ = mkdir("bin");
    mkdir("projects/alpha");
    cli_ = bin_ + "/fakecli";
    // On --help the script lists build and fail as project commands, which become the chips. fail
    // writes "broke" to stderr and exits 4. Anything else prints "ran <arg> in <folder name>" with
    // colour codes, so tests see both the working folder and the stripping of escapes.
    writeFile(cli_,
              "#!/bin/bash\n"
              "case \"$1\" in\n"
              "  --help) printf 'Additional project commands:\\n  build   Builds it\\n  fail    Fails\\n\\n' ;;\n"
              "  fail) echo broke >&2; exit 4 ;;\n"
              "  *) printf '\\e[32mran\\e[0m %s in %s\\n' \"$1\" \"$(basename \"$PWD\")\" ;;\n"
              "esac\n");
    // Only the owner may read, write and run the script, which is enough for the screen to launch
    // it.
    QFile::setPermissions(cli_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeSettings("dir: " + home().toUtf8() + "/projects\nactive: alpha\n");
  }

  void open() {
    // Settings are loaded again on every open, so a reopened screen rebuilds the history from
    // disk.
    settings_ = SettingsService::load();
    screen_ = std::make_unique<HomeScreen>(settings_, [] {});
    screen_->resize(1100, 760);
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    // The "build" chip exists only after the script's --help output has been read, so commands can
    // be clicked from here on.
    ASSERT_TRUE(runUntil([&] { return commandChip(screen_.get(), "build") != nullptr; }));
  }

  TerminalConsole* console() { return screen_->findChild<TerminalConsole*>(); }
  QListWidget* historyList() { return screen_->findChild<RunHistoryView*>()->list(); }
  QStringList consoleRows() { return test::consoleRows(screen_.get()); }
  QStringList historyRows() {
    QStringList rows;
    // Only the first line of each item is kept: the mark and the command. Later lines hold results
    // such as "Passed".
    for (int i = 0; i < historyList()->count(); ++i) rows.append(historyList()->item(i)->text().section(u'\n', 0, 0));
    return rows;
  }
  // Runs the command of chip `name` and waits for its entry to end.
  void runCommand(const QString& name) {
    // The count is taken before the click, so the wait needs exactly one new entry.
    const int before = historyList()->count();
    click(commandChip(screen_.get(), name));
    click(button(screen_.get(), "Run Selected (1)"));
    ASSERT_TRUE(waitForRuns(before + 1));
  }
  bool waitForRuns(int count) {
    return runUntil([&] {
      // The newest entry is row 0, and the run counts as done once its text no longer says
      // "Running".
      return historyList()->count() == count && !historyList()->item(0)->text().contains("Running");
    });
  }
  void makeActive() {
    // Ctrl+R, Ctrl+S and the notice all depend on the screen being the active window. Activation
    // is not immediate, so the test waits for it.
    QApplication::setActiveWindow(screen_.get());
    ASSERT_TRUE(runUntil([&] { return screen_->isActiveWindow(); }));
  }
  QString historyFolder() const { return home() + "/.projects/history"; }

  QString bin_, cli_;
  // home/bin is first on PATH, ahead of the test support folder and the inherited PATH.
  ScopedEnv path_{"PATH", (home() + "/bin:" VELMORA_TEST_SUPPORT_DIR ":" + qgetenv("PATH")).toUtf8()};
  ScopedEnv cliEnv_{"PROJECTS_CLI", (home() + "/bin/fakecli").toUtf8()};
  Settings settings_;
  std::unique_ptr<HomeScreen> screen_;
};

TEST_F(RunHistoryScreenTest, RunsAreListedNewestFirstByResultKeptAcrossARestartAndShownAgainWhenChosen) {
  open();
  runCommand("build");
  runCommand("fail");
  // Newest first: fail (exit 4) is marked ✗ and build (exit 0) ✓. The tool is named by file name,
  // not full path.
  const QStringList listed{"✗ fakecli fail", "✓ fakecli build"};
  EXPECT_EQ(historyRows(), listed);
  // The list names the tool by its file name; the tooltip has the line as it ran.
  EXPECT_TRUE(historyList()->item(0)->toolTip().startsWith(cli_ + " fail\n"));
  EXPECT_TRUE(historyList()->item(0)->text().contains("Failed (exit code 4)"));
  EXPECT_TRUE(historyList()->item(1)->text().contains("Passed"));
  EXPECT_NE(historyList()->item(0)->foreground().color(), historyList()->item(1)->foreground().color());
  // Both runs belong to project alpha, so the history folder holds one project folder.
  ASSERT_EQ(QDir(historyFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

  // reset destroys the screen, and open builds a new one that can only know the runs from disk.
  screen_.reset();
  open();
  EXPECT_EQ(historyRows(), listed);
  // Both runs were in one console; the kept build is shown alone, its colours aside.
  historyList()->setCurrentRow(1);
  // Row 1 is the older build run. Its kept output is shown with the colour codes gone, so the row
  // reads "ran build in alpha".
  EXPECT_TRUE(runUntil([&] {
    return consoleRows() == QStringList{"$ " + cli_ + " build", "ran build in alpha", "Process exited with code 0"};
  })) << consoleRows().join('|').toStdString();

  // A new run replaces the kept one in the console.
  runCommand("fail");
  EXPECT_TRUE(runUntil([&] {
    return consoleRows() == QStringList{"$ " + cli_ + " fail", "broke", "Process exited with code 4"};
  })) << consoleRows().join('|').toStdString();
}

TEST_F(RunHistoryScreenTest, CtrlRRunsTheLastEntryAgainAndRunAgainAnyEntry) {
  open();
  runCommand("build");
  runCommand("fail");
  makeActive();
  // Ctrl+R reruns the newest entry (fail), so the top row is a failed fail again and the list
  // grows to three.
  QTest::keyClick(screen_.get(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitForRuns(3));
  EXPECT_EQ(historyRows().front(), "✗ fakecli fail");

  // "Run again" from the context menu of the oldest entry.
  QTimer::singleShot(0, [] {
    // The timer was queued before the menu is requested, so it runs from the event loop while the
    // menu is up. With no popup it does nothing.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (action->text() == "Run again") action->trigger();
    menu->close();
  });
  QListWidget* list = historyList();
  // Emitting the signal at the centre of row 2, the oldest entry (build), opens its menu without a
  // real right click.
  emit list->customContextMenuRequested(list->visualItemRect(list->item(2)).center());
  ASSERT_TRUE(waitForRuns(4));
  // Rerunning that build puts a passed build entry on top, as a fourth entry.
  EXPECT_EQ(historyRows().front(), "✓ fakecli build");
  // The console shows its lines frame by frame: the entry may be done a moment before.
  EXPECT_TRUE(runUntil([&] { return consoleRows().count("ran build in alpha") == 2; }))
      << consoleRows().join('|').toStdString();
}

TEST_F(RunHistoryScreenTest, ClearHistoryEmptiesTheListAndWhatWasKept) {
  open();
  runCommand("build");
  runCommand("fail");
  // The button is found by its text "Clear history".
  auto* clear = findOne<QToolButton>(screen_.get(), [](QToolButton* b) { return b->text() == "Clear history"; });
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_TRUE(historyRows().isEmpty());
  QDir folder(historyFolder());
  // Project folders may remain, but every kept file in them is gone, so a reopened screen lists
  // nothing.
  for (const QString& project : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    EXPECT_TRUE(QDir(folder.filePath(project)).entryList(QDir::Files).isEmpty());
  screen_.reset();
  open();
  EXPECT_TRUE(historyRows().isEmpty());
}

TEST_F(RunHistoryScreenTest, CtrlSSavesTheShownOutputAsPlainTextAndAFailedSaveSaysSo) {
  open();
  runCommand("build");
  makeActive();
  QTest::keyClick(screen_.get(), Qt::Key_S, Qt::ControlModifier);
  QFileDialog* dialog = nullptr;
  // The dialog is a QFileDialog child of the screen, so the test can pick the file and accept it
  // itself.
  ASSERT_TRUE(runUntil([&] { return (dialog = screen_->findChild<QFileDialog*>()) && dialog->isVisible(); }));
  const QString path = home() + "/projects/alpha/saved.txt";
  dialog->selectFile(path);
  static_cast<QDialog*>(dialog)->accept();
  ASSERT_TRUE(runUntil([&] { return QFile::exists(path); }));
  // The output is saved as plain text: the command line after "$ ", the output with colour codes
  // removed, the exit line, and a line feed after each.
  EXPECT_EQ(QString::fromUtf8(readFile(path)),
            "$ " + cli_ + " build\nran build in alpha\nProcess exited with code 0\n");
  EXPECT_EQ(message(screen_.get()), "Output saved to " + path);
  // settle lets the first dialog and message clear before the second save starts.
  settle();

  makeActive();
  QTest::keyClick(screen_.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(runUntil([&] { return (dialog = screen_->findChild<QFileDialog*>()) && dialog->isVisible(); }));
  const QString nowhere = home() + "/no-such-folder/saved.txt";
  // Emitting fileSelected with a path in a folder that does not exist drives the failed save. The
  // message then starts with "Cannot save the output: " and no file is made.
  emit dialog->fileSelected(nowhere);
  dialog->close();
  EXPECT_TRUE(message(screen_.get()).startsWith("Cannot save the output: ")) << message(screen_.get()).toStdString();
  EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(RunHistoryScreenTest, ALongRunEndingOutOfSightGivesADesktopNoticeWithCommandResultAndDuration) {
  // The notice goes over a private session bus, and the test is skipped where dbus-daemon is
  // missing.
  PrivateSessionBus bus;
  if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  NotificationStandIn standIn(bus.address());
  ASSERT_TRUE(standIn.registered());
  open();
  // A long-run threshold of zero makes every run long, so only whether the screen is in front
  // decides the notice.
  screen_->setLongRun(std::chrono::milliseconds(0));

  // In front: no notice.
  makeActive();
  // The screen was made active just before, so this run ends in sight and gives no notice.
  runCommand("build");
  settle();
  EXPECT_TRUE(standIn.notices().isEmpty());

  // A second window takes activation, so the next run ends out of sight.
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(runUntil([&] { return !screen_->isActiveWindow(); }));
  runCommand("fail");
  // The notice arrives over the bus asynchronously, so the wait is up to 10 s.
  ASSERT_TRUE(runUntil([&] { return !standIn.notices().isEmpty(); }, 10000));
  const QVariantList& notice = standIn.notices().front();
  // The eight values are the arguments of a desktop Notify call: index 3 is the summary, the
  // command by the tool's file name, and index 4 the body, the result and duration.
  ASSERT_EQ(notice.size(), 8);
  EXPECT_EQ(notice[3].toString(), "fakecli fail");
  EXPECT_TRUE(notice[4].toString().startsWith("Failed (exit code 4) after ")) << notice[4].toString().toStdString();
  // Exactly one notice: the build run that ended in front gave none.
  EXPECT_EQ(standIn.notices().size(), 1);
}

}  // namespace
}  // namespace gui
