// Variants and arguments of project commands: the menu beside a chip (default first), the
// chosen variant in the chip's label and in the chained run, the arguments dialog that
// refuses what the shell could not split, and arguments with blanks and quotes reaching a
// real script through the real tool word for word.

#include "gui/main.h"
#include "gui/services/command_arguments.h"
#include "gui/widgets/command_grid.h"
#include "gui/widgets/terminal_console.h"
#include "screens_test_support.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

// The fifth place holds the variant names; an empty list gives the chip no variant menu button.
Command withVariants(const QString& name, const QStringList& variants) {
  return {name, "cli " + name, false, "Does " + name, variants};
}

// The menu that is open, once it is.
QMenu* openMenu() {
  // The menu opens on the event loop after the click, as a top-level widget, so it is polled for.
  // If several are visible, the last one found wins; nullptr comes back when runUntil gives up.
  QMenu* menu = nullptr;
  runUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->isVisible()) menu = candidate;
    return menu != nullptr;
  });
  return menu;
}

// A separator reads as "—" and a checked action gains " ✓", so a whole menu compares as one list,
// such as {"build ✓", "build release", ...}.
QStringList actionTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    texts.append(action->isSeparator() ? "—" : action->text() + (action->isChecked() ? " ✓" : ""));
  return texts;
}

// Exact text match; nullptr when no action has that text.
QAction* action(QMenu* menu, const QString& text) {
  for (QAction* candidate : menu->actions())
    if (candidate->text() == text) return candidate;
  return nullptr;
}

// Unlike the grid test, singles_ keeps whole Commands here, so the shell command built with
// arguments can be checked.
class CommandVariantsTest : public testing::Test {
 protected:
  CommandVariantsTest()
      : grid_({.onRunSelected = [this](const QList<Command>& c) { chains_.append(c); },
               .onRunSingle = [this](const Command& c) { singles_.append(c); }}) {
    grid_.resize(700, 500);
    grid_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    // No tools row. "build" has two variants, while "test" has none and so gets no menu button.
    grid_.setCommands({}, {withVariants("build", {"release", "debug"}), withVariants("test", {})});
    settle();
  }

  QToolButton* variantButton(const QString& name) {
    // The only way to tell the variant buttons apart is the tooltip naming the command.
    return findOne<QToolButton>(&grid_, [&](QToolButton* b) { return b->toolTip() == "Choose the variant of " + name; });
  }

  QList<QList<Command>> chains_;
  QList<Command> singles_;
  CommandGrid grid_;
};

// The menu lists the plain default first, checked, then each variant as "name variant", a
// separator, and the arguments entry. Choosing "release" renames the chip and makes it run "cli
// build release".
TEST_F(CommandVariantsTest, TheMenuOffersTheDefaultFirstAndTheChosenVariantRunsInTheChain) {
  EXPECT_EQ(variantButton("test"), nullptr) << "a command without variants has no menu button";
  ASSERT_NE(variantButton("build"), nullptr);
  click(variantButton("build"));
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(menu), (QStringList{"build ✓", "build release", "build debug", "—", "Run with arguments…"}));
  action(menu, "build release")->trigger();
  // Triggering the action programmatically does not close the menu. Left open, it would also be
  // found by the next openMenu().
  menu->close();
  settle();

  ASSERT_NE(chip(&grid_, "build release"), nullptr) << "the chip shows the chosen variant";
  click(chip(&grid_, "build release"));
  click(chip(&grid_, "test"));
  click(button(&grid_, "Run Selected (2)"));
  ASSERT_EQ(chains_.size(), 1);
  EXPECT_EQ(chains_[0][0].shellCommand, "cli build release");
  EXPECT_EQ(chains_[0][0].name, "build release");
  EXPECT_EQ(chains_[0][1].shellCommand, "cli test");

  // The menu opened again has the variant checked; the default goes back to the plain name.
  click(variantButton("build"));
  menu = openMenu();
  EXPECT_EQ(actionTexts(menu), (QStringList{"build", "build release ✓", "build debug", "—", "Run with arguments…"}));
  action(menu, "build")->trigger();
  menu->close();
  settle();
  EXPECT_NE(chip(&grid_, "build"), nullptr);
}

// Shift+Return opens the arguments dialog. Input the shell could not split keeps the dialog modal
// and shows the reason in the "problem" label. Valid input runs the command alone, with its
// arguments after "--".
TEST_F(CommandVariantsTest, ShiftEnterAsksForArgumentsAndRefusesWhatCannotBeSplit) {
  chip(&grid_, "test")->setFocus();
  QTest::keyClick(chip(&grid_, "test"), Qt::Key_Return, Qt::ShiftModifier);
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  const std::pair<QString, QString> refused[] = {
      {"'open", "Cannot read the arguments: No closing quotation"},
      {"a \"b", "Cannot read the arguments: No closing quotation"},
      {"trailing\\", "Cannot read the arguments: No escaped character"},
  };
  for (const auto& [typed, reason] : refused) {
    field(dialog, "Arguments")->setText(typed);
    click(button(dialog, "Run"));
    settle();
    // Staying the active modal widget proves the dialog refused the input instead of closing.
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << typed.toStdString();
    auto* problem = dialog->findChild<QLabel*>("problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text(), reason);
  }
  EXPECT_TRUE(singles_.isEmpty());
  field(dialog, "Arguments")->setText("-v 'two words'");
  click(button(dialog, "Run"));
  settle();
  ASSERT_EQ(singles_.size(), 1);
  // "-v 'two words'" splits into -v and "two words"; quoted back, only the word with a blank needs
  // quotes.
  EXPECT_EQ(singles_[0].shellCommand, "cli test -- -v 'two words'");
  EXPECT_TRUE(chains_.isEmpty());
}

// Empty input gives no words, and runs of blanks only separate words. Quotes are not expanded: "dq
// $x" keeps the $. A backslash joins words at a blank. An empty "" or '' still gives an empty
// word. \" is a quote inside double quotes, while a backslash inside single quotes stays as it is.
TEST(CommandArgumentsTest, WordsAreSplitAsTheShellWouldAndQuotedBackAsTheyWere) {
  const std::pair<QString, QStringList> cases[] = {
      {"", {}},
      {"  a   b  ", {"a", "b"}},
      {"'two words' \"dq $x\" back\\ slash", {"two words", "dq $x", "back slash"}},
      {"it\\'s \"\" ''", {"it's", "", ""}},
      {"\"a\\\"b\" 'c\\d'", {"a\"b", "c\\d"}},
  };
  for (const auto& [typed, words] : cases) {
    const ArgumentWords split = splitArguments(typed);
    EXPECT_EQ(split.problem, std::nullopt) << typed.toStdString();
    EXPECT_EQ(split.words, words) << typed.toStdString();
  }
  // The variant "x y" comes after the shell command, quoted as 'x y', followed by "--" and the
  // words. An empty word becomes '', "it's" becomes 'it'\''s' (close, escaped quote, reopen), and
  // "plain" needs no quotes.
  EXPECT_EQ(withVariantAndArguments({"b", "cli b", false, ""}, "x y", {"", "it's", "plain"}).shellCommand,
            "cli b 'x y' -- '' 'it'\\''s' plain");
}

// The application on a real project whose scripts print each argument in brackets, run by
// the real command-line tool.
TEST(CommandVariantsEndToEndTest, ArgumentsWithBlanksAndQuotesReachTheVariantsScriptExactly) {
  // HOME is pointed at a fresh directory, so both the application and the tool read only the
  // projects.yml written here.
  QTemporaryDir home;
  ScopedEnv homeEnv("HOME", home.path().toUtf8());
  const QString scripts = home.path() + "/projects/demo/.project";
  ASSERT_TRUE(QDir().mkpath(scripts));
  ASSERT_TRUE(QDir().mkpath(home.path() + "/.projects"));
  // Each script prints its own marker and then each argument in brackets, which makes empty
  // arguments and inner blanks visible in the console.
  writeFile(scripts + "/build.sh", "#!/bin/bash\necho default; printf '[%s]\\n' \"$@\"\n");
  writeFile(scripts + "/build.release.sh", "#!/bin/bash\necho release; printf '[%s]\\n' \"$@\"\n");
  // "active: demo" opens the application straight on the project, without a click in the sidebar.
  writeFile(home.path() + "/.projects/projects.yml",
            "dir: " + home.path().toUtf8() + "/projects\nhg_host: hg.local\nhg_root: /repos\nactive: demo\n");
  // PROJECTS_CLI points the application at the real tool binary.
  ScopedEnv cli("PROJECTS_CLI", VELMORA_PROJECTS_BIN);

  VelmoraProjectsApp app;
  app.resize(1100, 720);
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
  ASSERT_NE(commandChip(&app, "build"), nullptr);
  auto* menuButton = findOne<QToolButton>(&app, [](QToolButton* b) { return b->toolTip() == "Choose the variant of build"; });
  ASSERT_NE(menuButton, nullptr) << "the tool's listing names the variant";
  click(menuButton);
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  action(menu, "build release")->trigger();
  menu->close();
  settle();

  FilterChip* build = chip(&app, "build release");
  ASSERT_NE(build, nullptr);
  build->setFocus();
  QTest::keyClick(build, Qt::Key_Return, Qt::ShiftModifier);
  QWidget* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // The input covers a double blank inside quotes, a quote inside double quotes, an escaped blank,
  // an empty word, options, a second "--", $HOME and a double quote inside single quotes.
  field(dialog, "Arguments")->setText(R"('two  words' "it's" back\ slash "" --help -- $HOME 'a"b')");
  click(button(dialog, "Run"));

  auto rows = [&] { return consoleRows(&app); };
  // On a timeout, the console rows collected so far go into the failure message.
  ASSERT_TRUE(runUntil([&] { return rows().contains("Process exited with code 0"); })) << rows().join('\n').toStdString();
  const QString tool = VELMORA_PROJECTS_BIN;
  // The echoed command shows the re-quoting. $HOME is single-quoted, so the script prints [$HOME]
  // and not the path. Only the first "--" separates, so the second one reaches the script as [--].
  // The two blanks in "two  words" survive.
  EXPECT_EQ(rows(), (QStringList{"$ " + tool + " build release -- 'two  words' 'it'\\''s' 'back slash' '' --help -- "
                                           "'$HOME' 'a\"b'",
                                 "release", "[two  words]", "[it's]", "[back slash]", "[]", "[--help]", "[--]",
                                 "[$HOME]", "[a\"b]", "Process exited with code 0"}));
}

}  // namespace
}  // namespace gui
