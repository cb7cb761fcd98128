// The grouped help screen, exactly as the tool prints it and as the GUI reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;

namespace {

// The help comment of the help file shipped beside the tool.
const std::string kHelpLine = "Velmora Projects runs this folder's .project scripts and its own commands.\n\n";

// Only the usage line depends on prog; the help-file line and the single option stay the same.
std::string header(const std::string& prog = "velmora-projects") {
  return kHelpLine + "Usage: " + prog +
         " [OPTIONS] COMMAND [ARGS]...\n"
         "\n"
         "Options:\n"
         "  --help  Show this message and exit.\n"
         "\n";
}

const std::string kTip = "Tip: Add scripts to .project/ to enable default commands or add new ones.\n";

const std::string kToolCommands =
    "CLI commands:\n"
    "  gui                    Launches the GUI\n"
    "  list                   Lists projects in the configured directory (same view as the GUI)\n"
    "  push                   Pushes the latest version to all convoy hosts (alias for convoy exec 'git pull && projects reinstall')\n"
    "  repos                  QEL Repos commands\n"
    "\n";

// A default whose name has a script leaves this group; create.sh moves create to Project commands
// in the grouped test.
const std::string kDefaultCommands =
    "Default commands (missing .project/<command>):\n"
    "  clone                  Clones an existing remote repo into the configured projects dir\n"
    "  create                 Creates a new project (init remote repo + clone locally)\n"
    "  deploy                 Transfers the installer to the website (this tool's own installer in dist/, outside a .project folder)\n"
    "  init                   Installs development dependencies for building and packaging (this tool's own, outside a .project folder; runs as root)\n"
    "  install                Installs the current platform's executable (this tool's own installer in dist/, outside a .project folder; runs as root)\n"
    "  new                    Creates a new project — alias for 'create' (matches GUI 'New Repo')\n"
    "  package                Packages the project in a distributable installer (this tool's own, from its source folder, outside a .project folder)\n"
    "  reinstall              Builds, packages, and installs the project (alias for build + package + install; only through the .project scripts)\n"
    "  update                 Updates the project dependencies (this tool's own, in its source folder only)\n"
    "\n";

// Each argument list shows the screen: none, --help alone, and --help mixed with unknown flags and
// "--". A non-script file in .project adds nothing. A fresh fixture per pass keeps the final check
// free of earlier runs.
TEST(HelpScreen, WithoutProjectScriptsShowsTheToolsCommands) {
  for (auto args : std::vector<std::vector<std::string>>{{}, {"--help"}, {"-q", "--help"}, {"--help", "-x", "--"}}) {
    Fixture bare;
    bare.file(".project/notes.txt", "not a script\n");
    auto r = bare.args(args).run();
    EXPECT_EQ(r.out, header() + kToolCommands + kDefaultCommands + kTip);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Showing the screen is no command run.
    EXPECT_FALSE(r.file("home/.cache/projects/last"));
  }
}

// The first dot-separated part is the command, and later parts name variants: build gets [mobile,
// web], while the desktop.macos variant and the .bat script appear nowhere. Without a help line,
// the description comes from the name, e.g. run_TESTS gives "Run tests". Additional rows sort
// bytewise, so Zebra precedes lowercase names.
TEST(HelpScreen, SortsTheProjectsCommandsIntoTheirGroups) {
  auto r = Fixture()
               .script("build.sh", "", "Builds everything")
               .script("build.web.sh", "")
               .script("build.mobile.linux.sh", "")
               .script("build.desktop.macos.sh", "")
               .script("create.sh", "")
               .script("gui.sh", "", "Our own GUI")
               .script("run_TESTS.sh", "")
               .script("test.web.sh", "", "Tests the web app")
               .script("deploy.windows.bat", "")
               .script("Zebra.sh", "")
               .script("a_command_name_of_30_chars_xyz.sh", "", "Long")
               .run();
  // The 30-character name overflows the 22-column field, so only one space separates it from its
  // description.
  EXPECT_EQ(r.out, header() +
                       "Project commands:\n"
                       "  build                  Builds everything [mobile, web]\n"
                       "  create                 Create\n"
                       "\n"
                       "CLI commands:\n"
                       "  list                   Lists projects in the configured directory (same view as the GUI)\n"
                       "  push                   Pushes the latest version to all convoy hosts (alias for convoy exec 'git pull && projects reinstall')\n"
                       "  repos                  QEL Repos commands\n"
                       "\n"
                       "Default commands (missing .project/<command>):\n"
                       "  clone                  Clones an existing remote repo into the configured projects dir\n"
                       "  deploy                 Transfers the installer to the website (this tool's own installer in dist/, outside a .project folder)\n"
                       "  init                   Installs development dependencies for building and packaging (this tool's own, outside a .project folder; runs as root)\n"
                       "  install                Installs the current platform's executable (this tool's own installer in dist/, outside a .project folder; runs as root)\n"
                       "  new                    Creates a new project — alias for 'create' (matches GUI 'New Repo')\n"
                       "  package                Packages the project in a distributable installer (this tool's own, from its source folder, outside a .project folder)\n"
                       "  reinstall              Builds, packages, and installs the project (alias for build + package + install; only through the .project scripts)\n"
                       "  update                 Updates the project dependencies (this tool's own, in its source folder only)\n"
                       "\n"
                       "Additional project commands:\n"
                       "  Zebra                  Zebra\n"
                       "  a_command_name_of_30_chars_xyz Long\n"
                       "  gui                    Our own GUI\n"
                       "  run_TESTS              Run tests\n"
                       "  test                   Tests the web app\n"
                       "\n" +
                       kTip);
  // The GUI takes a project's commands from below a "Commands:" line; the screen has none.
  EXPECT_EQ(("\n" + r.out).find("\nCommands:"), std::string::npos);
}

// "café" is four characters but five bytes; padding by characters gives 18 spaces plus the one
// separator, while padding by bytes would give one fewer.
TEST(HelpScreen, CountsCharactersNotBytesInTheNameField) {
  auto r = Fixture().script("café.sh", "", "Brews").run();
  EXPECT_NE(r.out.find("  café                   Brews\n"), std::string::npos) << r.out;
}

// The link's name appears in the usage line. The help line is still there because the help file is
// looked up beside the linked binary.
TEST(HelpScreen, NamesTheToolAsItWasInvoked) {
  Fixture project;
  fs::create_symlink(Fixture::built_tool(), project.bin() / "projects");
  auto r = project.tool(project.bin() / "projects").run();
  // The help file is found beside the real program, not beside the link.
  EXPECT_EQ(r.out.substr(0, header("projects").size()), header("projects"));
}

// A lone copy of the binary has no help file beside it, so the screen starts at "Usage:" and the
// rest is unchanged.
TEST(HelpScreen, OpensWithTheUsageWhereTheHelpFileIsMissing) {
  Fixture project;
  fs::copy_file(Fixture::built_tool(), project.bin() / "velmora-projects");
  auto r = project.tool(project.bin() / "velmora-projects").run();
  EXPECT_EQ(r.out, header().substr(kHelpLine.size()) + kToolCommands + kDefaultCommands + kTip);
}

TEST(HelpScreen, ShowsControlCharactersAsQuestionMarks) {
  // Such files can come with any cloned repository; the screen goes to the GUI by a pipe.
  Fixture project;
  project.script("a\x1b[2Jb.sh", "echo ran > ran.txt\n", "Colours \x1b[31mred\x07")
      .script("name\xc2\x9b" "1m.sh", "")
      .script("tab\there.web.sh", "");
  auto r = project.run();
  // Each control byte becomes one '?', in the name and in the description alike.
  EXPECT_NE(r.out.find("  a?[2Jb                 Colours ?[31mred?\n"), std::string::npos) << r.out;
  // The two non-ASCII bytes in this name become a single '?', so replacement goes per character,
  // not per byte; the description comes from the name as usual.
  EXPECT_NE(r.out.find("  name?1m                Name?1m\n"), std::string::npos) << r.out;
  // The tab is shown as '?', and ".web" is split off as a variant.
  EXPECT_NE(r.out.find("  tab?here               Tab?here\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find_first_of("\x1b\x07\t"), std::string::npos);
  EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);

  // Dispatch still runs the real file; the message about a missing default shows '?' too.
  auto run = project.args({"a\x1b[2Jb"}).run();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.file("project/ran.txt"));
  // Only a web variant exists for this name, so a plain call fails with status 1, listing the
  // variants with '?' in place of the tab.
  auto variants = project.args({"tab\there"}).run();
  EXPECT_EQ(variants.out, "No default script for 'tab?here' — try: tab?here ['web']\n");
  EXPECT_EQ(variants.status, 1);
}

TEST(HelpScreen, ReadsOnlyTheBeginningOfEachScript) {
  // A description that does not end within the part read is no one-line description.
  const std::string endless = "# projects:help " + std::string(100000, 'x');
  auto r = Fixture()
               .script("huge.sh", endless + "\necho\n")
               .script("small.sh", "echo\n" + std::string(200000, '#'), "Small one")
               .script("late.sh", "#!/bin/bash\n#!" + std::string(100000, 'y') + "\n# projects:help Too late\n")
               .run();
  EXPECT_NE(r.out.find("  huge                   Huge\n"), std::string::npos) << r.out.substr(0, 2000);
  // The help line of small sits near the start, so the long tail after it does not matter.
  EXPECT_NE(r.out.find("  small                  Small one\n"), std::string::npos);
  // The help line follows a 100000-character line, outside the part that is read, so the
  // description comes from the name.
  EXPECT_NE(r.out.find("  late                   Late\n"), std::string::npos);
}

// Runs the tool on a terminal, through `script`, which gives it a pseudo-terminal.
std::vector<std::string> on_terminal(std::vector<std::string> argv) {
  // Quotes each word and joins them into one command string for script -c. -q keeps script quiet,
  // -e passes on the child's exit status, and /dev/null discards the typescript.
  std::string line;
  for (const auto& word : argv) line += (line.empty() ? "" : " ") + qel::shell_quote(word);
  return {"script", "-qec", line, "/dev/null"};
}

TEST(HelpScreen, DimsTheDefaultGroupOnATerminalOnly) {
  if (!qel::find_program("script")) GTEST_SKIP() << "script is missing";
  const std::string dim_header = "\x1b[2mDefault commands (missing .project/<command>):\x1b[0m";

  Fixture terminal;
  auto r = terminal.wrap(on_terminal).run();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(dim_header), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\x1b[2m  update                 Updates the project dependencies"), std::string::npos) << r.out;
  // The pseudo-terminal turns "\n" into "\r\n". A bare CLI header before it shows that no escape
  // code wraps this group.
  EXPECT_NE(r.out.find("\nCLI commands:\r\n"), std::string::npos) << "only the default group is dim";

  Fixture no_color;
  // NO_COLOR removes every escape code even on a terminal.
  EXPECT_EQ(no_color.wrap(on_terminal).env("NO_COLOR", "1").run().out.find('\x1b'), std::string::npos);
  EXPECT_EQ(Fixture().run().out.find('\x1b'), std::string::npos) << "a pipe never gets escape codes";
}

// On a terminal the descriptions wrap at its width, each continuation line indented to
// where the descriptions begin; the width is the terminal's own, where that is 0 COLUMNS,
// else 80, and never below 60.
TEST(HelpScreen, WrapsTheDescriptionsToTheTerminalsWidth) {
  if (!qel::find_program("script")) GTEST_SKIP() << "script is missing";
  struct Case {
    const char* name;
    std::optional<int> terminal_columns;  // `script` gives a pseudo-terminal of width 0
    std::optional<std::string> columns;
    // The longest allowed line, counted in bytes of the output without the "\r\n".
    size_t width;
  } cases[] = {
      {"TheTerminalsOwn", 70, "100", 70},
      {"ColumnsWhereTheTerminalSaysNothing", std::nullopt, "100", 100},
      {"EightyWithoutEither", std::nullopt, std::nullopt, 80},
      {"NeverBelowSixty", 40, "30", 60},
  };
  std::string description;
  // Builds 40 words whose lengths cycle 1 to 9 ("a bb ccc ..."): 190 letters plus 39 spaces, 229
  // characters in all, so every tested width must wrap.
  for (int i = 0; i < 40; ++i) description += (i ? " " : "") + std::string(1 + i % 9, static_cast<char>('a' + i % 26));
  // Two leading spaces, the 22-column name field and one separator space.
  const std::string indent(25, ' ');
  for (const auto& c : cases) {
    Fixture project;
    // One name fits the field and one overflows it; both rows wrap with continuation lines at the
    // same indent.
    project.script("long_job.sh", "", description).script("a_command_name_of_30_chars_xyz.sh", "", description);
    if (c.columns) project.env("COLUMNS", *c.columns);
    else project.unset_env("COLUMNS");
    auto r = project
                 .wrap([&](std::vector<std::string> argv) {
                   auto wrapped = on_terminal(argv);
                   // stty cols gives the pseudo-terminal a width before the tool starts. Without
                   // it the width is 0, and COLUMNS or 80 applies.
                   if (c.terminal_columns) wrapped[2] = "stty cols " + std::to_string(*c.terminal_columns) + "; " + wrapped[2];
                   return wrapped;
                 })
                 .run();
    ASSERT_EQ(r.status, 0) << c.name;
    for (std::string name : {"long_job", "a_command_name_of_30_chars_xyz"}) {
      // The row's start: padding brings short names to 22 columns, while the 30-character name
      // gets no padding, just the separator.
      std::string head = "  " + name + std::string(name.size() < 22 ? 22 - name.size() : 0, ' ') + " ";
      size_t at = r.out.find("\n" + head);
      ASSERT_NE(at, std::string::npos) << c.name << "\n" << r.out;
      // The row's lines: the first, then those that begin with the indent.
      std::string joined;
      size_t lines = 0;
      // The first line is always taken, and the loop stops at the first line without the indent.
      // Stripping the head or indent and joining with spaces must give back the description
      // exactly, so no word is lost or split.
      for (size_t from = at + 1;; ++lines) {
        size_t end = r.out.find("\r\n", from);
        std::string line = r.out.substr(from, end - from);
        if (lines > 0 && !line.starts_with(indent)) break;
        EXPECT_LE(line.size(), c.width) << c.name << ": " << line;
        joined += (lines ? " " : "") + line.substr(lines ? indent.size() : head.size());
        from = end + 2;
      }
      EXPECT_GT(lines, 1u) << c.name;
      EXPECT_EQ(joined, description) << c.name;
      // Each line holds as many words as fit.
      EXPECT_GT(r.out.find("\r\n", at + 1) - (at + 1) + 10, c.width) << c.name;
    }
  }
}

}  // namespace
