// The project list, the tool shortcuts, the project commands read from the tool's help
// (through stand-in help texts and through the real tool in a fixture project), and the
// clone and create runs opened in a recorder terminal.

#include "gui/services/project_service.h"
#include "gui_test_support.h"
#include "qel/shell/shell_words.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace gui {
namespace {

// Tests the project service in four parts: listing project folders, detecting a `.project` folder,
// the fixed shortcut list, and the commands read from the help printed by whatever PROJECTS_CLI
// names. The last part runs once with a printf prefix that echoes HELP_TEXT and once with the
// built tool in a fixture project. Clone and create are checked by reading the arguments recorded
// by a program put first on PATH under the terminal's name. commandsOf blocks on the asynchronous
// command lookup, so each test must set its environment before calling it, and ScopedEnv restores
// that environment when the scope ends.
QList<Command> commandsOf(const QString& projectDir) {
  return test::await(ProjectService::getExternalCommands(projectDir)).result();
}

using test::ScopedEnv;
using test::writeFile;

// Each test gets a fresh temporary directory, and every path is relative to it; mkdir and link
// assert, so a failed setup records a fatal failure instead of letting the checks run on a
// half-built tree.
class ProjectsDirTest : public testing::Test {
 protected:
  QString path(const QString& relative) const { return dir_.path() + u'/' + relative; }
  void mkdir(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
  void link(const QString& target, const QString& relative) const {
    ASSERT_TRUE(QFile::link(target, path(relative)));
  }
  QTemporaryDir dir_;
};

// Only visible folders and links that resolve to folders count. ".git" is hidden, notes.txt is a
// file and "dangling" points at "gone", which is never created. Sorting is by UTF-16 code unit,
// not case-folded, so "Alpha" (0x41) comes before "beta" (0x62).
TEST_F(ProjectsDirTest, ListsVisibleFoldersAndLinksToFoldersSortedByCodeUnit) {
  mkdir("beta");
  mkdir("Alpha");
  mkdir(".git");
  writeFile(path("notes.txt"), "");
  QTemporaryDir elsewhere;
  link(elsewhere.path(), "linked");
  link(path("gone"), "dangling");
  EXPECT_EQ(ProjectService::listProjects(dir_.path()), (QStringList{"Alpha", "beta", "linked"}));
  // A directory that does not exist yields an empty list rather than an error, unlike the
  // unreadable one in the next test.
  EXPECT_EQ(ProjectService::listProjects(path("missing")), QStringList());
}

TEST_F(ProjectsDirTest, AFolderThatCannotBeListedIsAnError) {
  // Mode 0311 (set just below) leaves the owner write and search but no read, so "locked" can be
  // entered but not listed; the parent gets 0755 so it stays reachable.
  mkdir("locked/inside");
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
  ::chmod(QFile::encodeName(path("locked")).constData(), 0311);
  // The check runs in a child process that first drops root, because root ignores permission bits.
  // Exit code 4 means that was impossible, 1 means listing returned normally, 0 means it threw
  // filesystem_error.
  const int code = test::inChild([&] {
    if (!test::dropRoot()) return 4;
    try {
      ProjectService::listProjects(path("locked"));
      return 1;
    } catch (const std::filesystem::filesystem_error&) {
      return 0;
    }
  });
  ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
  // The mode was restored just above, before any verdict, so the temporary directory can still be
  // removed even when the test is skipped.
  if (code == 4) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(code, 0);
}

// A `.project` folder or a link to a folder counts. A file named `.project`, a project without
// one, and a project that does not exist all give false.
TEST_F(ProjectsDirTest, DotProjectMustBeAFolderOrALinkToOne) {
  mkdir("plain/.project");
  mkdir("file");
  writeFile(path("file/.project"), "");
  mkdir("linked");
  mkdir("shared-scripts");
  link(path("shared-scripts"), "linked/.project");
  mkdir("none");
  EXPECT_TRUE(ProjectService::projectHasDotProject(dir_.path(), "plain"));
  EXPECT_FALSE(ProjectService::projectHasDotProject(dir_.path(), "file"));
  EXPECT_TRUE(ProjectService::projectHasDotProject(dir_.path(), "linked"));
  EXPECT_FALSE(ProjectService::projectHasDotProject(dir_.path(), "none"));
  EXPECT_FALSE(ProjectService::projectHasDotProject(dir_.path(), "missing"));
}

// QList equality compares each field in order, so the order, the empty shell line of the terminal
// entry and the standalone flag on all five all matter.
TEST(InternalCommandsTest, FiveStandaloneShortcutsForThisSystem) {
  EXPECT_EQ(ProjectService::getInternalCommands(),
            (QList<Command>{
                {"TortoiseHg", "thg", true, "Open TortoiseHg for version control"},
                {"Sublime Merge", "smerge . --launch-or-new-window -b", true, "Open Sublime Merge for version control"},
                {"VSCode", "code .", true, "Open Visual Studio Code"},
                {"Files", "xdg-open .", true, "Open file explorer"},
                {"Terminal", "", true, "Open terminal in project directory"},
            }));
}

// One parsing case: the label feeds SCOPED_TRACE, the help is exported as HELP_TEXT, and names and
// descriptions are the expected parse in order.
struct HelpCase {
  const char* label;
  const char* help;
  QStringList names;
  QStringList descriptions;
};

// The help text comes from a stand-in prefix that prints HELP_TEXT and ignores " --help".
TEST(ExternalCommandsTest, ReadsTheRowsUnderEachCommandHeader) {
  // For example, "  deploy     Sends   it \t away" parses to the name "deploy" and the description
  // "Sends it away": the first word is the name, and the rest has its runs of spaces and tabs
  // collapsed and is trimmed.
  const HelpCase cases[] = {
      {"a Commands: block ends at its first blank line",
       "Usage: tool\n\nCommands:\n  build   Builds it\n  test    Tests it\n\n  later   Not read\n",
       {"build", "test"},
       {"Builds it", "Tests it"}},
      {"runs of blanks in a description become one",
       "Commands:\n  deploy     Sends   it \t away\n",
       {"deploy"},
       {"Sends it away"}},
      {"a row of one word is skipped", "Commands:\n  lonely\n  build  Builds\n", {"build"}, {"Builds"}},
      {"text after the marker is the first row", "Commands: build  Builds\n  test  Tests\n", {"build", "test"},
       {"Builds", "Tests"}},
      {"blank lines right after the marker do not end the block", "Commands:\n\n\n  build  Builds\n\n  x  y\n",
       {"build"}, {"Builds"}},
      {"output ending at the marker", "Commands:", {}, {}},
      {"a second marker ends the block", "Commands:\n  build  Builds\nMore Commands:\n  later  Not read\n", {"build"},
       {"Builds"}},
      {"the text before the second marker is the block's last row",
       "Commands:\n  build  Builds\n  test  Tests Commands:\n  later  Not read\n", {"build", "test"},
       {"Builds", "Tests"}},
      {"a second marker on the first marker's line", "Commands: build  Builds Commands: later  Not read\n",
       {"build"}, {"Builds"}},
      {"a marker after the block has ended starts no block",
       "Commands:\n  build  Builds\n\nOther Commands:\n  later  Not read\n", {"build"}, {"Builds"}},
      {"the tool's own headers are still read after the second marker",
       "Commands:\n  build  Builds\nCommands:\n  later  Not read\n\nProject commands:\n  lint  Lints\n",
       {"build", "lint"}, {"Builds", "Lints"}},
      {"no header at all", "Usage: tool [OPTIONS]\n  build  Builds\n", {}, {}},
      {"the tool's own groups: project and additional commands only",
       "Usage: projects [OPTIONS] COMMAND [ARGS]...\n\nOptions:\n  --help  Show this message and exit.\n\n"
       "Project commands:\n  build                  Builds the app [web]\n\n"
       "CLI commands:\n  gui                    Launches the GUI\n  list                   Lists projects\n\n"
       "Default commands (missing .project/<command>):\n  clone                  Clones an existing remote repo\n\n"
       "Additional project commands:\n  lint                   Lint\n  run                    Runs it\n\n"
       "Tip: Add scripts to .project/ to enable default commands or add new ones.\n",
       {"build", "lint", "run"},
       {"Builds the app [web]", "Lint", "Runs it"}},
  };
  // The trailing ":" is a no-op that takes whatever the service appends, so the same prefix also
  // serves as the command run for each name.
  const QString prefix = "printf '%s' \"$HELP_TEXT\"; :";
  ScopedEnv cli("PROJECTS_CLI", prefix.toUtf8());
  QTemporaryDir project;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // HELP_TEXT is set anew for each case and restored when the iteration ends, while PROJECTS_CLI
    // stays set for the whole loop.
    ScopedEnv help("HELP_TEXT", QByteArray(c.help));
    QStringList names, descriptions;
    for (const Command& command : commandsOf(project.path())) {
      names << command.name;
      descriptions << command.description;
      // Every shell line is the prefix, one space and the plain name, since none of these names
      // needs quoting.
      EXPECT_EQ(command.shellCommand, prefix + " " + command.name);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(descriptions, c.descriptions);
  }
}

// Both "run" and "Run", and "GUI" and "gui", are standalone, so the match ignores case; "build" is
// not. The name "it's" is single-quoted with the quote written as '\'' so it stays one shell word.
TEST(ExternalCommandsTest, RunAndGuiAreStandaloneAndOddNamesAreQuoted) {
  ScopedEnv cli("PROJECTS_CLI", "printf '%s' \"$HELP_TEXT\"; :");
  ScopedEnv help("HELP_TEXT", "Commands:\n  run  a\n  Run  b\n  GUI  c\n  gui  d\n  build  e\n  it's  f\n");
  QTemporaryDir project;
  const QList<Command> commands = commandsOf(project.path());
  ASSERT_EQ(commands.size(), 6);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(commands[i].standalone) << commands[i].name.toStdString();
  EXPECT_FALSE(commands[4].standalone);
  EXPECT_EQ(commands[5].shellCommand, "printf '%s' \"$HELP_TEXT\"; : 'it'\\''s'");
}

// The prefix prints one command, so a valid directory gives exactly one. A project directory that
// does not exist makes the lookup fail, and the result is an empty list, not an exception.
TEST(ExternalCommandsTest, AnyFailureGivesNoCommands) {
  ScopedEnv cli("PROJECTS_CLI", "printf 'Commands:\\n  build  Builds\\n'; :");
  QTemporaryDir project;
  EXPECT_EQ(commandsOf(project.path()).size(), 1);
  EXPECT_TRUE(commandsOf(project.path() + "/gone").isEmpty());
}

// A project whose .project folder gives the tool's help a project command with a variant and
// two additional commands, one of them "run"; the variant comes from the tool's command
// listing.
class RealToolTest : public testing::Test {
 protected:
  // build.sh carries a help line and build.web.sh adds the variant "web"; run.sh carries a help
  // line but no shebang; lint_all.sh has no help line at all.
  void SetUp() override {
    const QString scripts = project_.path() + "/.project";
    QDir().mkpath(scripts);
    writeFile(scripts + "/build.sh", "#!/bin/bash\n# projects:help Builds the app\necho building\n");
    writeFile(scripts + "/build.web.sh", "#!/bin/bash\necho web\n");
    writeFile(scripts + "/run.sh", "# projects:help Starts the app\necho running\n");
    writeFile(scripts + "/lint_all.sh", "echo lint\n");
    // The help names no variant of an additional command; the listing does.
    writeFile(scripts + "/lint_all.fast.sh", "echo fast lint\n");
  }

  // Commands are expected in name order. Only "run" is standalone, and lint_all, which has no help
  // line, is expected with the description "Lint all" and the variant "fast".
  QList<Command> expected(const QString& prefix) const {
    return {{"build", prefix + " build", false, "Builds the app [web]", {"web"}},
            {"lint_all", prefix + " lint_all", false, "Lint all", {"fast"}},
            {"run", prefix + " run", true, "Starts the app"}};
  }

  // The binary path is shell-quoted so it stays one word in PROJECTS_CLI and in every shell line
  // built from it.
  const QString tool_ = QString::fromStdString(qel::shell_quote(VELMORA_PROJECTS_BIN));
  QTemporaryDir project_;
};

TEST_F(RealToolTest, ReadsTheProjectCommandsFromTheToolsHelp) {
  ScopedEnv cli("PROJECTS_CLI", tool_.toUtf8());
  EXPECT_EQ(commandsOf(project_.path()), expected(tool_));
}

// The prefix is used as given, so "command" and the quoted tool path both lead each expected shell
// line.
TEST_F(RealToolTest, APrefixOfTwoWordsStartsEveryShellLine) {
  const QString prefix = "command " + tool_;
  ScopedEnv cli("PROJECTS_CLI", prefix.toUtf8());
  EXPECT_EQ(commandsOf(project_.path()), expected(prefix));
}

// A recorder named like the terminal is placed in bin_, which comes first on PATH, so opening a
// terminal only writes its arguments; the settings use "~/work", which resolves under the
// temporary HOME.
class CloneCreateTest : public testing::Test {
 protected:
  void SetUp() override {
    test::makeRecorder(bin_.path(), "ghostty");
    settings_.dir = "~/work";
  }
  // The line the terminal window runs.
  QString runLine() const {
    auto args = test::recordedArgs(bin_.path(), "ghostty");
    // Any argument count other than four gives an empty string, so a changed terminal call fails
    // the comparison instead of matching some other argument.
    return args && args->size() == 4 ? args->back() : QString();
  }
  // This is the shell-quoted, tilde-expanded form of "~/work", i.e. the temporary home followed by
  // "/work", as it appears after "cd".
  QString projectsDir() const { return QString::fromStdString(qel::shell_quote((home_.path() + "/work").toStdString())); }

  QTemporaryDir home_;
  QTemporaryDir bin_;
  // Members are constructed in declaration order, so home_ and bin_ exist before HOME and PATH are
  // pointed at them, and the environment is restored before the directories go away.
  ScopedEnv homeEnv_{"HOME", home_.path().toUtf8()};
  ScopedEnv path_{"PATH", bin_.path().toUtf8() + ":/usr/bin:/bin"};
  // Unsetting PROJECTS_CLI makes the runs use the plain command "projects".
  ScopedEnv cli_{"PROJECTS_CLI", std::nullopt};
  Settings settings_;
};

TEST_F(CloneCreateTest, CloneRunsTheToolInTheProjectsDirectory) {
  // The name holds a space, so it reaches the tool as the single quoted word 'my repo'.
  ProjectService::cloneProject(settings_, "my repo");
  EXPECT_EQ(runLine(), "cd " + projectsDir() + " ; " + test::heldOpen("projects clone 'my repo'"));
}

TEST_F(CloneCreateTest, CreateNormalisesTheNameAndUsesThePrefix) {
  ScopedEnv cli("PROJECTS_CLI", "/opt/velmora/projects --verbose");
  // The name is lowercased and each space becomes an underscore, so the two spaces in "My New
  // Project" give "my_new__project". The two-word prefix is placed unquoted, as the tool's call.
  EXPECT_EQ(ProjectService::createProject(settings_, "My New  Project"), "my_new__project");
  EXPECT_EQ(runLine(), "cd " + projectsDir() + " ; " + test::heldOpen("/opt/velmora/projects --verbose create my_new__project"));
}

TEST_F(CloneCreateTest, ANameWithShellCharactersStaysOneWord) {
  // Lowercasing also covers non-ASCII letters ("Ü" becomes "ü"). The result holds "$(" and a
  // space-free word, so it is single-quoted to stay one literal word.
  EXPECT_EQ(ProjectService::createProject(settings_, "Ünïcode $(rm) app"), "ünïcode_$(rm)_app");
  EXPECT_EQ(runLine(), "cd " + projectsDir() + " ; " + test::heldOpen("projects create 'ünïcode_$(rm)_app'"));
}

TEST_F(CloneCreateTest, WithoutAProjectsDirectoryNothingOpens) {
  EXPECT_THROW(ProjectService::cloneProject(Settings(), "x"), std::runtime_error);
  EXPECT_THROW(ProjectService::createProject(Settings(), "x"), std::runtime_error);
  // Both calls throw before anything starts, so the recorder never writes its arguments file.
  EXPECT_FALSE(QFile::exists(bin_.path() + "/ghostty.args"));
}

}  // namespace
}  // namespace gui
