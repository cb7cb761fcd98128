// The command grid: numbered selection in the order of the presses, renumbering, the run of
// the selection in that order and its clearing, and the buttons that run at once.

#include "gui/widgets/command_grid.h"
#include "screens_test_support.h"

namespace gui {
namespace {

using namespace test;

Command chain(const QString& name) { return {name, "cli " + name, false, "Does " + name}; }
Command standalone(const QString& name) { return {name, "cli " + name, true, "Runs " + name}; }

const QList<Command> kTools = {standalone("VSCode"), standalone("Terminal")};

class CommandGridTest : public testing::Test {
 protected:
  CommandGridTest()
      : grid_({.onRunSelected = [this](const QList<Command>& c) { chains_.append(c); },
               .onRunSingle = [this](const Command& c) { singles_.append(c.name); }}) {
    grid_.resize(700, 500);
    grid_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }

  void show(const QList<Command>& commands) {
    grid_.setCommands(kTools, commands);
    settle();
  }
  void press(const QString& name) { click(chip(&grid_, name)); }
  std::optional<int> badge(const QString& name) { return chip(&grid_, name)->badge(); }
  QPushButton* runButton() {
    return findOne<QPushButton>(&grid_, [](QPushButton* b) { return shownLabel(b).startsWith("Run Selected"); });
  }
  bool runRowShown() { return runButton()->isVisibleTo(&grid_); }
  // The line beside the run button.
  QString summary() { return runButton()->parentWidget()->findChild<QLabel*>()->text(); }

  QList<QList<Command>> chains_;
  QStringList singles_;
  CommandGrid grid_;
};

TEST_F(CommandGridTest, ChipsAreNumberedInPressOrderAndRunAsOneChainInThatOrder) {
  show({chain("build"), chain("test"), chain("package"), chain("deploy")});
  EXPECT_FALSE(runRowShown());
  press("build");
  press("test");
  press("package");

  EXPECT_EQ(badge("build"), 1);
  EXPECT_EQ(badge("test"), 2);
  EXPECT_EQ(badge("package"), 3);
  EXPECT_EQ(badge("deploy"), std::nullopt);
  EXPECT_TRUE(chip(&grid_, "test")->isSelected());
  EXPECT_FALSE(chip(&grid_, "deploy")->isSelected());
  ASSERT_TRUE(runRowShown());
  EXPECT_EQ(shownLabel(runButton()), "Run Selected (3)");
  EXPECT_EQ(summary(), "build → test → package");

  click(runButton());
  ASSERT_EQ(chains_.size(), 1);
  EXPECT_EQ(chains_[0], (QList<Command>{chain("build"), chain("test"), chain("package")}));
  EXPECT_TRUE(singles_.isEmpty());
  for (const char* name : {"build", "test", "package"}) EXPECT_EQ(badge(name), std::nullopt);
  EXPECT_FALSE(runRowShown());
}

TEST_F(CommandGridTest, DeselectingRenumbersTheRestAndTheLastOneHidesTheRunRow) {
  show({chain("a"), chain("b"), chain("c")});
  press("c");
  press("a");
  press("b");
  press("a");
  EXPECT_EQ(badge("c"), 1);
  EXPECT_EQ(badge("b"), 2);
  EXPECT_EQ(badge("a"), std::nullopt);
  EXPECT_EQ(shownLabel(runButton()), "Run Selected (2)");
  EXPECT_EQ(summary(), "c → b");

  press("c");
  press("b");
  EXPECT_FALSE(runRowShown());
  EXPECT_TRUE(chains_.isEmpty());
}

TEST_F(CommandGridTest, ToolsAndStandaloneCommandsRunAtOnceAndLeaveTheSelectionAlone) {
  show({chain("build"), standalone("run"), standalone("gui")});
  press("build");
  EXPECT_EQ(chip(&grid_, "run"), nullptr) << "a standalone command must be a button, never a chip";
  click(button(&grid_, "run"));
  click(button(&grid_, "gui"));
  click(button(&grid_, "VSCode"));
  click(button(&grid_, "Terminal"));

  EXPECT_EQ(singles_, (QStringList{"run", "gui", "VSCode", "Terminal"}));
  EXPECT_EQ(badge("build"), 1);
  EXPECT_EQ(shownLabel(runButton()), "Run Selected (1)");
  EXPECT_TRUE(chains_.isEmpty());
}

TEST_F(CommandGridTest, TheSelectionKeepsItsPositionsAcrossNewListsAndDropsWhatTheyLack) {
  show({chain("a"), chain("b"), chain("c")});
  press("c");
  press("a");
  // Another project: position 0 is still selected, position 2 is gone.
  show({chain("x"), chain("y")});
  EXPECT_EQ(badge("x"), 1);
  EXPECT_EQ(badge("y"), std::nullopt);
  EXPECT_EQ(shownLabel(runButton()), "Run Selected (1)");
  click(runButton());
  EXPECT_EQ(chains_.back(), QList<Command>{chain("x")});

  // A position whose command now runs standalone leaves the selection.
  press("x");
  show({standalone("run"), chain("y")});
  EXPECT_FALSE(runRowShown());
}

TEST_F(CommandGridTest, ChipsCarryTheirDescriptionAndAnEmptyListKeepsTheHeading) {
  show({chain("build")});
  EXPECT_EQ(chip(&grid_, "build")->toolTip(), "Does build");
  show({});
  EXPECT_TRUE(label(&grid_, "Project Commands")->isVisibleTo(&grid_));
  EXPECT_TRUE(label(&grid_, "Tools")->isVisibleTo(&grid_));
  EXPECT_EQ(chip(&grid_, "build"), nullptr);
  EXPECT_NE(button(&grid_, "Terminal"), nullptr);
}

}  // namespace
}  // namespace gui
