// The whole road of a chained run: the application on a real settings file, a real project
// with `.project` scripts, and the real command-line tool called back through PROJECTS_CLI.

#include "gui/main.h"
#include "gui/widgets/terminal_console.h"
#include "screens_test_support.h"

#include <QAbstractItemView>

namespace gui {
namespace {

using namespace test;

class EndToEndTest : public TempHomeTest {};

TEST_F(EndToEndTest, TwoChipsOfARealProjectRunThroughTheToolIntoTheConsole) {
  const QString project = mkdir("projects/demo/.project");
  writeFile(project + "/a.sh", "#!/usr/bin/env bash\n# projects:help First step\necho \"a in $(basename \"$PWD\")\"\n");
  writeFile(project + "/b.sh", "#!/usr/bin/env bash\n# projects:help Second step\necho 'b says hi'\n");
  writeSettings("dir: " + home().toUtf8() + "/projects\nhg_host: hg.local\nhg_root: /repos\n");
  const QString tool = VELMORA_PROJECTS_BIN;
  ScopedEnv cli("PROJECTS_CLI", tool.toUtf8());

  VelmoraProjectsApp app;
  app.resize(1100, 720);
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));

  clickProject(&app, "demo");
  ASSERT_NE(commandChip(&app, "a"), nullptr) << "the grid shows the commands that the tool's help lists";
  EXPECT_EQ(commandChip(&app, "a")->toolTip(), "First step");
  ASSERT_NE(commandChip(&app, "b"), nullptr);
  click(commandChip(&app, "a"));
  click(commandChip(&app, "b"));
  click(button(&app, "Run Selected (2)"));

  auto rows = [&] { return consoleRows(&app); };
  ASSERT_TRUE(runUntil([&] { return rows().contains("Process exited with code 0"); })) << rows().join('\n').toStdString();
  EXPECT_EQ(rows(), (QStringList{"$ " + tool + " a && " + tool + " b", "a in demo", "b says hi",
                                 "Process exited with code 0"}));
}

}  // namespace
}  // namespace gui
