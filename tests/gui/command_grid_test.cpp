// The command grid: numbered selection in the order of the presses, renumbering, the run of
// the selection in that order and its clearing, and the buttons that run at once.

#include "gui/theme/color_scheme.h"
#include "gui/theme/theme.h"
#include "gui/widgets/command_grid.h"
#include "screens_test_support.h"

#include <QMap>

namespace gui {
namespace {

using namespace test;

// chain() builds a chainable command, with false in the third place. Its shell command is "cli "
// plus the name, and its description reads "Does " plus the name, so chain("build") has the
// tooltip "Does build".
Command chain(const QString& name) { return {name, "cli " + name, false, "Does " + name}; }
// standalone() sets the third place to true, which makes the grid show the command as a button
// that runs at once instead of a selectable chip. Its description reads "Runs " plus the name.
Command standalone(const QString& name) { return {name, "cli " + name, true, "Runs " + name}; }

// Passed as the tools row on every show(), so the "VSCode" and "Terminal" buttons exist in every
// test, even when the project command list is empty.
const QList<Command> kTools = {standalone("VSCode"), standalone("Terminal")};

class CommandGridTest : public testing::Test {
 protected:
  // onRunSelected appends the whole ordered chain, while onRunSingle keeps only the name. chains_
  // and singles_ are declared before grid_, so they are built before the grid and outlive it while
  // these callbacks can still be called.
  CommandGridTest()
      : grid_({.onRunSelected = [this](const QList<Command>& c) { chains_.append(c); },
               .onRunSingle = [this](const Command& c) { singles_.append(c.name); }}) {
    // A fixed size keeps the chip layout the same from run to run, which the geometry and pixel
    // checks below rely on. Clicks and grabs need the window exposed first.
    grid_.resize(700, 500);
    grid_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }

  // Both lists are replaced on each call; settle() lets the new chips be created and laid out
  // before a test looks them up by name.
  void show(const QList<Command>& commands) {
    grid_.setCommands(kTools, commands);
    settle();
  }
  // A real click, so selection goes through the same path as a mouse press.
  void press(const QString& name) { click(chip(&grid_, name)); }
  // nullopt for a chip that is not chosen; otherwise its 1-based place in the order of the
  // presses.
  std::optional<int> badge(const QString& name) { return chip(&grid_, name)->badge(); }
  // Matched by the start of its label because the label carries the count, as in "Run Selected
  // (3)".
  QPushButton* runButton() {
    return findOne<QPushButton>(&grid_, [](QPushButton* b) { return shownLabel(b).startsWith("Run Selected"); });
  }
  // isVisibleTo(&grid_) asks only whether the grid itself hides the run row, whatever the state of
  // the window around it.
  bool runRowShown() { return runButton()->isVisibleTo(&grid_); }
  // The line beside the run button.
  QString summary() { return runButton()->parentWidget()->findChild<QLabel*>()->text(); }

  // One entry per run of the selection, each holding the commands in the order they were pressed.
  QList<QList<Command>> chains_;
  QStringList singles_;
  CommandGrid grid_;
};

// Three presses give badges 1, 2 and 3, and "deploy" stays unnumbered. The run hands over one
// chain in press order, and afterwards the selection and the run row are gone.
TEST_F(CommandGridTest, ChipsAreNumberedInPressOrderAndRunAsOneChainInThatOrder) {
  show({chain("build"), chain("test"), chain("package"), chain("deploy")});
  // With nothing chosen, the run row is hidden from the start.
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
  // The summary joins the chosen names with " → " in press order.
  EXPECT_EQ(summary(), "build → test → package");

  // Running hands the chain to onRunSelected and never to onRunSingle, then clears the selection.
  click(runButton());
  ASSERT_EQ(chains_.size(), 1);
  EXPECT_EQ(chains_[0], (QList<Command>{chain("build"), chain("test"), chain("package")}));
  EXPECT_TRUE(singles_.isEmpty());
  for (const char* name : {"build", "test", "package"}) EXPECT_EQ(badge(name), std::nullopt);
  EXPECT_FALSE(runRowShown());
}

// The presses c, a, b give c=1, a=2, b=3. The second press of a deselects it, and b moves up from
// 3 to 2, so the numbers stay 1..n with no gap. Deselecting never runs anything.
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

  // Taking off the last two chosen chips empties the selection, which hides the run row.
  press("c");
  press("b");
  EXPECT_FALSE(runRowShown());
  EXPECT_TRUE(chains_.isEmpty());
}

// Standalone commands and tools run alone through onRunSingle, in click order, while the chain
// selection keeps its badge and count.
TEST_F(CommandGridTest, ToolsAndStandaloneCommandsRunAtOnceAndLeaveTheSelectionAlone) {
  show({chain("build"), standalone("run"), standalone("gui")});
  press("build");
  // chip() returns nullptr here because a standalone command is shown as a button only.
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

// Each case chooses c and then a (c=1, a=2) and then loads a new list. The selection survives only
// if each chosen command is still there by name as a chainable command. Otherwise it is dropped as
// a whole and never passes to whatever stands at the same place: with x, y, z no chip gets a
// badge.
TEST_F(CommandGridTest, TheSelectionNeverMovesToACommandThatWasNotChosen) {
  struct Case {
    const char* label;
    QList<Command> next;
    // A value gives the badge "a" must keep; nullopt means every chip must end up unnumbered.
    std::optional<int> badgeOfA;  // nothing: the selection is gone
  };
  const Case cases[] = {
      {"the same commands read again", {chain("a"), chain("b"), chain("c")}, 2},
      {"a command added at the end", {chain("a"), chain("b"), chain("c"), chain("d")}, 2},
      {"other commands at the same places", {chain("x"), chain("y"), chain("z")}, std::nullopt},
      {"a chosen command gone", {chain("a"), chain("b")}, std::nullopt},
      {"a chosen command now standalone", {chain("a"), chain("b"), standalone("c")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    show({chain("a"), chain("b"), chain("c")});
    // The grid lives across iterations, so a selection that survived the previous case is cleared
    // first; otherwise pressing "c" would deselect it instead of choosing it.
    grid_.clearSelection();
    press("c");
    press("a");
    show(c.next);
    // When the selection survives, "a" stays second and the count stays 2.
    if (c.badgeOfA) {
      EXPECT_EQ(badge("a"), c.badgeOfA);
      EXPECT_EQ(shownLabel(runButton()), "Run Selected (2)");
    } else {
      // Only chainable commands have chips; a standalone one has none whose badge could be read.
      for (const Command& command : c.next)
        if (!command.standalone) EXPECT_EQ(badge(command.name), std::nullopt) << command.name.toStdString();
      EXPECT_FALSE(runRowShown());
    }
  }
  // clearSelection() on its own also hides the run row and removes the badges.
  show({chain("a"), chain("b"), chain("c")});
  press("b");
  grid_.clearSelection();
  EXPECT_FALSE(runRowShown());
  EXPECT_EQ(badge("b"), std::nullopt);
}

// Tooltips come from each command's description, for chips, standalone buttons and tools alike. An
// empty command list still leaves both headings and the tools row in place.
TEST_F(CommandGridTest, ChipsCarryTheirDescriptionAndAnEmptyListKeepsTheHeading) {
  show({chain("build"), standalone("run")});
  EXPECT_EQ(chip(&grid_, "build")->toolTip(), "Does build");
  EXPECT_EQ(button(&grid_, "run")->toolTip(), "Runs run");
  EXPECT_EQ(button(&grid_, "VSCode")->toolTip(), "Runs VSCode");
  // Only the project commands are emptied; kTools is still passed, so "Terminal" remains.
  show({});
  EXPECT_TRUE(label(&grid_, "Project Commands")->isVisibleTo(&grid_));
  EXPECT_TRUE(label(&grid_, "Tools")->isVisibleTo(&grid_));
  EXPECT_EQ(chip(&grid_, "build"), nullptr);
  EXPECT_NE(button(&grid_, "Terminal"), nullptr);
}

// A chip's geometry must be identical before and after its badge appears, so the badge needs room
// that is held even when there is no badge.
TEST_F(CommandGridTest, AChipKeepsItsWidthWhenItsBadgeComes) {
  show({chain("build"), chain("test"), chain("package")});
  QMap<QString, QRect> before;
  for (const char* name : {"build", "test", "package"}) before[name] = chip(&grid_, name)->geometry();
  press("build");
  press("test");
  // Lets any relayout queued by the selection run before the geometries are read again.
  settle();
  for (const char* name : {"build", "test", "package"})
    EXPECT_EQ(chip(&grid_, name)->geometry(), before[name]) << name;
}

TEST_F(CommandGridTest, ASelectedChipLooksUnlikeATonalButton) {
  show({chain("build"), standalone("run")});
  press("build");
  settle();
  // The fill beside the label, away from the edges, the badge and the text.
  const auto fillOf = [](QWidget* w) { return w->grab().toImage().pixelColor(QPoint(12, 4) * w->devicePixelRatioF()); };
  // Only rgb() is compared, so alpha differences do not count.
  EXPECT_NE(fillOf(chip(&grid_, "build")).rgb(), fillOf(button(&grid_, "run")).rgb());
}

TEST_F(CommandGridTest, EnterRunsTheSelectionAndCtrlEnterTheFocusedChipAlone) {
  show({chain("build"), chain("test"), chain("package"), standalone("run")});
  // Key clicks reach the focused widget only when the window is active, hence the wait.
  grid_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid_));
  press("build");
  press("test");
  // Focus alone does not choose a chip: "package" stays unnumbered.
  chip(&grid_, "package")->setFocus(Qt::TabFocusReason);
  // Ctrl+Return runs the focused chip alone through onRunSingle, even though it is not chosen, and
  // the selection stays as it was.
  QTest::keyClick(chip(&grid_, "package"), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(singles_, QStringList{"package"});
  EXPECT_EQ(badge("build"), 1) << "the selection stays";
  EXPECT_TRUE(chains_.isEmpty());

  // Plain Return on any chip runs the selection, which holds build and test, not the focused
  // "package".
  QTest::keyClick(chip(&grid_, "package"), Qt::Key_Return);
  ASSERT_EQ(chains_.size(), 1);
  EXPECT_EQ(chains_[0], (QList<Command>{chain("build"), chain("test")}));
  EXPECT_FALSE(runRowShown());

  // Space picks the focused chip; Enter on a button presses that button.
  QTest::keyClick(chip(&grid_, "test"), Qt::Key_Space);
  // After the run cleared the selection, Space on "test" makes it the first again.
  EXPECT_EQ(badge("test"), 1);
  button(&grid_, "run")->setFocus(Qt::TabFocusReason);
  // Key_Enter (the keypad key) on a standalone button presses it like a click, reaching
  // onRunSingle.
  QTest::keyClick(button(&grid_, "run"), Qt::Key_Enter);
  EXPECT_EQ(singles_, (QStringList{"package", "run"}));
  EXPECT_EQ(chains_.size(), 1);
}

TEST_F(CommandGridTest, TheKeyboardFocusShowsOnChipsAndButtons) {
  show({chain("build"), standalone("run")});
  grid_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid_));
  QWidget* targets[] = {button(&grid_, "VSCode"), chip(&grid_, "build"), button(&grid_, "run")};
  QList<QImage> unfocused;
  for (QWidget* target : targets) unfocused.append(target->grab().toImage());
  // tabTo moves focus along the tab chain to each target; each image must then differ from its
  // unfocused grab.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(tabTo(&grid_, targets[i])) << i;
    settle();
    EXPECT_NE(targets[i]->grab().toImage(), unfocused[i]) << "no ring on item " << i;
  }
}

// In both light and dark forms, a chosen and focused chip shows the ring at x=1 in the primary
// colour and a surface-coloured band at x=3. Without focus, that band gives way to the fill.
TEST_F(CommandGridTest, TheFocusRingOnAChosenChipStandsApartFromItsFillInBothForms) {
  show({chain("build")});
  grid_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid_));
  // The destructor puts the light form back even when an ASSERT leaves the loop early, so later
  // tests never start in dark.
  struct Restore {
    ~Restore() { Theme::apply(Brightness::light); }
  } restore;
  FilterChip* build = chip(&grid_, "build");
  // Along the chip's left edge, halfway down: the ring, then the band inside it.
  const auto edge = [&](int x) {
    return build->grab().toImage().pixelColor(QPoint(x, build->height() / 2) * build->devicePixelRatioF());
  };
  for (Brightness form : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(form == Brightness::light ? "light" : "dark");
    Theme::apply(form);
    const ColorScheme& s = Theme::scheme();
    press("build");  // chosen, and focused by the press
    settle();
    ASSERT_TRUE(build->isSelected() && build->hasFocus());
    EXPECT_EQ(edge(1).rgb(), s.primary.rgb()) << "the ring";
    EXPECT_EQ(edge(3).rgb(), s.surface.rgb()) << "the band that parts the ring from the fill";
    // The ring must reach a contrast ratio of at least 3.0 against the band beside it.
    EXPECT_GE(contrastRatio(s.surface, s.primary), 3.0) << "the ring stands out against the band";

    button(&grid_, "Terminal")->setFocus(Qt::TabFocusReason);
    settle();
    // With the focus elsewhere, the pixel at x=3 is no longer the surface colour.
    EXPECT_NE(edge(3).rgb(), s.surface.rgb()) << "chosen without the focus: the fill reaches the outline";
    // Deselects the chip so the next form starts with nothing chosen.
    press("build");  // not chosen any more
  }
}

}  // namespace
}  // namespace gui
