// The push panel against a stand-in convoy (named by CONVOY_BIN, as the real tool finds it)
// that lists an inventory and streams labelled lines with pauses: the choice of machines and
// groups, the real tool's call, each machine's state while the lines arrive and after the
// summary, the lines of one machine, and Stop.

#include "gui/widgets/push_panel.h"
#include "screens_test_support.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace gui {
namespace {

using namespace test;

// Tests the push panel against a bash script in bin_ named by CONVOY_BIN, with PROJECTS_CLI naming
// the built projects tool. Given "hosts", the script lists three machines and a group. Given
// "exec", it saves its arguments beside itself, then prints labelled lines with pauses and a
// summary and exits with status 1. With HANG set, it waits instead, and on SIGINT it prints an
// interrupted summary and exits with status 130. Tests open the panel, tick choices, press Push,
// poll with runUntil until the run ends, then read the machine rows and the output shown.
class PushPanelTest : public testing::Test {
 protected:
  PushPanelTest() {
    convoy_ = bin_.path() + "/convoy stand-in";
    writeFile(convoy_,
              "#!/bin/bash\n"
              "case \"$1\" in\n"
              "hosts) printf 'db     /srv/db\\nweb1   /srv/app\\nweb2   (login folder)\\nweb    group: web1, web2\\n' ;;\n"
              "exec)\n"
              "  printf '%s\\n' \"$@\" > \"$0.args\"\n"
              "  echo 'web1: Already up to date.'; sleep 1\n"
              "  if [ -n \"$HANG\" ]; then\n"
              "    trap 'echo \"3 machines: 0 ok, 0 failed, 3 interrupted (db, web1, web2)\"; exit 130' INT\n"
              "    sleep 60 & wait; exit 1\n"
              "  fi\n"
              "  echo 'web2: error: merge conflict' >&2; sleep 0.3; echo 'web2: failed: exit status 1'; sleep 1\n"
              "  echo 'db: timed out after 1 s'\n"
              "  echo 'web1: reinstalled'\n"
              "  echo '3 machines: 1 ok, 2 failed (db timed out, web2)'; exit 1 ;;\n"
              "esac\n");
    // Owner read, write and execute are set so the script can run.
    QFile::setPermissions(convoy_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir().mkpath(project_.path() + "/app"));
  }

  // open waits up to 10 s until the choice list fills, that is, until the hosts listing has been
  // read.
  void open() {
    panel_ = new PushPanel("app", project_.path() + "/app");
    panel_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_));
    ASSERT_TRUE(runUntil([&] { return choices()->count() > 0; }, 10000));
  }
  // Deleting a null pointer does nothing, so tests that never open a panel tear down without
  // error.
  ~PushPanelTest() override { delete panel_; }

  QListWidget* choices() { return panel_->findChild<QListWidget*>("choices"); }
  QListWidget* machines() { return panel_->findChild<QListWidget*>("machines"); }
  QPlainTextEdit* output() { return panel_->findChild<QPlainTextEdit*>(); }
  QStringList rows(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts.append(list->item(i)->text());
    return texts;
  }
  void tick(const QString& text) {
    for (int i = 0; i < choices()->count(); ++i)
      if (choices()->item(i)->text() == text) choices()->item(i)->setCheckState(Qt::Checked);
  }
  // Each argument was written on its own line; a missing file, as when exec never ran, gives an
  // empty list.
  QStringList convoyArgs() {
    QFile file(convoy_ + ".args");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir bin_, project_;
  QString convoy_;
  // This repeats the script path built in the constructor; bin_ is declared earlier, so its path
  // already exists here.
  ScopedEnv convoyEnv_{"CONVOY_BIN", (bin_.path() + "/convoy stand-in").toUtf8()};
  ScopedEnv cli_{"PROJECTS_CLI", VELMORA_PROJECTS_BIN};
  PushPanel* panel_ = nullptr;
};

TEST_F(PushPanelTest, EachMachineShowsItsStateAndLinesAsConvoyStreamsThem) {
  open();
  // A group row shows its members in parentheses after the name.
  EXPECT_EQ(rows(choices()), (QStringList{"db", "web1", "web2", "web (group: web1, web2)"}));
  QPushButton* push = button(panel_, "Push");
  EXPECT_FALSE(push->isEnabled()) << "nothing chosen yet";
  tick("web (group: web1, web2)");
  tick("db");
  ASSERT_TRUE(push->isEnabled());
  click(push);

  // The first line is in while convoy still runs: the window kept going meanwhile.
  ASSERT_TRUE(runUntil([&] { return rows(machines()).contains("web1 — running") && output()->toPlainText().contains("web1: Already"); }));
  EXPECT_TRUE(panel_->isRunning());
  // The group "web" expands to web1 and web2, and the rows follow the listing order, db first,
  // although the group was ticked first.
  EXPECT_EQ(rows(machines()), (QStringList{"All machines", "db — running", "web1 — running", "web2 — running"}));
  EXPECT_NE(button(panel_, "Stop"), nullptr);

  ASSERT_TRUE(runUntil([&] { return !panel_->isRunning(); }, 20000));
  settle();
  EXPECT_EQ(rows(machines()), (QStringList{"All machines", "db — timed out", "web1 — ok", "web2 — failed"}));
  EXPECT_NE(label(panel_, "3 machines: 1 ok, 2 failed (db timed out, web2)"), nullptr);
  EXPECT_EQ(button(panel_, "Stop"), nullptr) << "Stop goes with the run";
  // The real tool handed the chosen names, in the list's order, to convoy with its remote command.
  EXPECT_EQ(convoyArgs(), (QStringList{"exec", "db", "web", "--", "git pull && projects reinstall"}));

  // Row 3 is web2. Its output holds the stderr line too, with the "web2: " label stripped; row 2
  // shows web1's two lines.
  machines()->setCurrentRow(3);
  EXPECT_EQ(output()->toPlainText(), "error: merge conflict\nfailed: exit status 1");
  machines()->setCurrentRow(2);
  EXPECT_EQ(output()->toPlainText(), "Already up to date.\nreinstalled");
}

// Only the group is ticked, so only its two machines appear. Stop interrupts the run while the
// script waits, and both machines end as stopped.
TEST_F(PushPanelTest, StopEndsTheRunAndTheMachinesShowAsStopped) {
  ScopedEnv hang("HANG", "1");
  open();
  tick("web (group: web1, web2)");
  click(button(panel_, "Push"));
  ASSERT_TRUE(runUntil([&] { return output()->toPlainText().contains("web1: Already"); }));
  click(button(panel_, "Stop"));
  ASSERT_TRUE(runUntil([&] { return !panel_->isRunning(); }, 20000));
  settle();
  EXPECT_EQ(rows(machines()), (QStringList{"All machines", "web1 — stopped", "web2 — stopped"}));
}

// A script that prints nothing yields the "no machines" message and a disabled Push. Then, with
// CONVOY_BIN empty and a PATH without bin_, the panel reports that the tool was not found.
TEST_F(PushPanelTest, WithoutConvoyOrMachinesNothingCanBePushed) {
  writeFile(convoy_, "#!/bin/bash\nexit 0\n");
  panel_ = new PushPanel("app", project_.path() + "/app");
  panel_->show();
  ASSERT_TRUE(runUntil([&] { return label(panel_, "convoy lists no machines: see `convoy hosts`.") != nullptr; }));
  EXPECT_FALSE(button(panel_, "Push")->isEnabled());
  delete panel_;

  ScopedEnv noBin("CONVOY_BIN", "");
  ScopedEnv path("PATH", "/usr/bin:/bin");
  panel_ = new PushPanel("app", project_.path() + "/app");
  panel_->show();
  ASSERT_TRUE(runUntil([&] {
    return label(panel_, "convoy was not found: set CONVOY_BIN, or put convoy on the PATH.") != nullptr;
  }));
}

}  // namespace
}  // namespace gui
