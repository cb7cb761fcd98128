// The project script table read from real folders, for every platform's choice of names,
// and the help comments that describe its commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/project_group.h"
#include "cli/project_scripts.h"
#include "cli/script_help.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli::_discover_project_scripts;
using cli_test::Fixture;
using cli_test::write_file;

namespace {

// The table in one line: "cmd=default[variant:file,…] desc; …", or "absent".
std::string render(const std::optional<cli::ScriptTable>& table) {
  // A missing table prints as the word absent, which discovery returns for a folder without
  // commands, so every case compares one string whether or not a table came back.
  if (!table) return "absent";
  std::string text;
  // Commands print in the table's own order, so each expected string also checks that order; in
  // CommandsInFileOrder "Mixed" comes before "alpha", which is consistent with byte order, where
  // capitals sort first.
  for (const auto& [name, entry] : table->commands) {
    if (!text.empty()) text += "; ";
    // A command with only variants has no base file and shows "-", as in
    // "test=-[web:test.web.sh]".
    text += name + "=" + entry.base_file.value_or("-");
    // The brackets appear only when there are variants; each one prints as name:file, so
    // "b=-[a:b.a.sh,y:b.y.sh]" is a command b with no default and the two variants a and y.
    if (!entry.variants.empty()) {
      text += "[";
      // Starting the index at zero puts a comma before every variant except the first.
      for (size_t i = 0; i < entry.variants.size(); ++i)
        text += (i ? "," : "") + entry.variants[i].first + ":" + entry.variants[i].second;
      text += "]";
    }
  }
  return text;
}

// A case lists the files created in the scripts folder, the platform name passed to discovery and
// the rendered table that is expected.
struct TableCase {
  const char* name;
  // Printing only the name keeps failure output short, instead of dumping the file list and the
  // expected text.
  friend void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> files;
  std::string platform;
  std::string expected;
};

class ScriptTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(ScriptTableTest, ChoosesTheScriptsOfThePlatform) {
  const TableCase& c = GetParam();
  Fixture project;
  // Each file gets the same small body, so only its name can decide where it lands in the table.
  for (const auto& file : c.files) project.script(file, "true\n");
  EXPECT_EQ(render(_discover_project_scripts(project.project(), c.platform)), c.expected);
}

// A second part naming the platform makes that file the default (build.linux.sh on linux), and the
// generic file wins elsewhere. .sh beats .bat even on windows, and another platform's file is
// dropped. Only linux, macos and windows are tags, so on freebsd build.freebsd.sh is a variant
// named freebsd. A third part that is not a tag still leaves a variant (pkg.beta.extra.sh gives
// beta), while four parts make a default. Extensions must be exact lowercase, and a name with
// nothing before its first dot gives no command.
INSTANTIATE_TEST_SUITE_P(
    Names, ScriptTableTest,
    testing::Values(
        TableCase{"OnlyATextFile", {"notes.txt"}, "linux", "absent"},
        TableCase{"PlatformDefaultOnLinux", {"build.sh", "build.linux.sh"}, "linux", "build=build.linux.sh"},
        TableCase{"GenericDefaultOnMacos", {"build.sh", "build.linux.sh"}, "macos", "build=build.sh"},
        TableCase{"ShellBeatsBatchOnLinux", {"build.bat", "build.sh"}, "linux", "build=build.sh"},
        TableCase{"ShellBeatsBatchOnWindows", {"build.bat", "build.sh"}, "windows", "build=build.sh"},
        TableCase{"WindowsOnlyOnWindows", {"deploy.windows.bat"}, "windows", "deploy=deploy.windows.bat"},
        TableCase{"WindowsOnlyOnLinux", {"deploy.windows.bat"}, "linux", "absent"},
        TableCase{"WindowsOnlyOnMacos", {"deploy.windows.bat", "run.sh"}, "macos", "run=run.sh"},
        TableCase{"VariantForThePlatform", {"test.web.sh", "test.web.macos.sh"}, "macos", "test=-[web:test.web.macos.sh]"},
        TableCase{"GenericVariant", {"test.web.sh", "test.web.macos.sh"}, "linux", "test=-[web:test.web.sh]"},
        TableCase{"ThirdPartNotATag", {"pkg.beta.extra.sh"}, "linux", "pkg=-[beta:pkg.beta.extra.sh]"},
        TableCase{"FourPartsAreTheDefault", {"tool.a.b.c.sh"}, "linux", "tool=tool.a.b.c.sh"},
        TableCase{"OtherSystemTakesNoTag", {"build.sh", "build.linux.sh", "build.macos.sh"}, "freebsd", "build=build.sh"},
        TableCase{"OtherSystemNameIsAVariant", {"build.freebsd.sh"}, "freebsd", "build=-[freebsd:build.freebsd.sh]"},
        TableCase{"CommandsInFileOrder",
                  {"zeta.sh", "alpha.web.sh", "alpha.sh", "Mixed.sh"},
                  "linux",
                  "Mixed=Mixed.sh; alpha=alpha.sh[web:alpha.web.sh]; zeta=zeta.sh"},
        TableCase{"VariantsKeepTheirFirstPlace",
                  {"b.y.sh", "b.a.macos.sh", "b.a.sh", "b.x.windows.bat"},
                  "linux",
                  "b=-[a:b.a.sh,y:b.y.sh]"},
        TableCase{"ExtensionsAreExact", {"BUILD.SH", "build.Sh", "build.bash", "build.sh~", "run.sh"}, "linux", "run=run.sh"},
        TableCase{"NamesWithoutACommand", {".sh", ".hidden.sh", "ok.sh"}, "linux", "ok=ok.sh"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both a project without a scripts folder and one with an empty scripts folder give no table.
TEST(ScriptTable, IsAbsentWithoutAFolderOrWithAnEmptyOne) {
  Fixture project;
  EXPECT_FALSE(_discover_project_scripts(project.project(), "linux"));
  // Creating the folder turns the second call into the empty-folder case.
  fs::create_directories(project.project() / ".project");
  EXPECT_FALSE(_discover_project_scripts(project.project(), "linux"));
}

TEST(ScriptTable, TakesRegularFilesAndLinksToThemOnly) {
  Fixture project;
  project.script("real.sh", "");
  // A directory whose name ends in .sh must not count as a script.
  fs::create_directories(project.project() / ".project" / "folder.sh");
  // The link target is relative, so it resolves next to the link, onto real.sh.
  fs::create_symlink("real.sh", project.project() / ".project" / "link.sh");
  // A dangling link points at no regular file and is left out.
  fs::create_symlink("missing.sh", project.project() / ".project" / "dangling.sh");
  // The link counts under its own name, and the directory and the dangling link are both absent.
  EXPECT_EQ(render(_discover_project_scripts(project.project(), "linux")), "link=link.sh; real=real.sh");
}

TEST(ScriptTable, RecordsTheAbsoluteFolder) {
  Fixture project;
  project.script("build.sh", "");
  fs::path cwd = fs::current_path();
  // The working directory is process-wide, so it is set back before any assertion can end the test
  // early and leave other tests in the wrong folder.
  fs::current_path(project.root());
  // The relative name resolves under the fixture root, and the expectation below requires the
  // recorded folder to be the absolute one.
  auto table = _discover_project_scripts("project", "linux");
  fs::current_path(cwd);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->commands.front().second.dot_project, project.project() / ".project");
}

// Help comes from the file that serves the command: build takes its default's text and ignores
// build.web.sh. test has no default and takes the web variant's text, not zz's. Commands without
// help get a name built from the command, so run_TESTS becomes "Run tests" and plain becomes
// "Plain".
TEST(ScriptTable, DescribesEachCommand) {
  Fixture project;
  project.script("build.sh", "", "Builds it")
      .script("build.web.sh", "", "Not this one")
      .script("test.web.sh", "", "Tests the web")
      .script("test.zz.sh", "", "Not this one either")
      .script("run_TESTS.sh", "echo\n")
      .script("plain.sh", "# no help here\n")
      .script("lint.sh", "")
      .script("lint.strict.sh", "", "A variant does not describe a command with a default");
  auto table = _discover_project_scripts(project.project(), "linux");
  ASSERT_TRUE(table);
  std::map<std::string, std::string> descriptions;
  for (const auto& [name, entry] : table->commands) descriptions[name] = entry.desc;
  EXPECT_EQ(descriptions, (std::map<std::string, std::string>{{"build", "Builds it"},
                                                               {"test", "Tests the web"},
                                                               {"run_TESTS", "Run tests"},
                                                               {"plain", "Plain"},
                                                               {"lint", "Lint"}}));

  // With Descriptions::skip no help is read, so even build, whose default carries help, is left
  // with an empty description.
  auto undescribed = _discover_project_scripts(project.project(), "linux", cli::Descriptions::skip);
  ASSERT_TRUE(undescribed);
  EXPECT_EQ(undescribed->commands.front().second.desc, "");
}

struct HelpCase {
  const char* name;
  friend void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  // nullopt stands for no help found, which is different from an empty string.
  std::optional<std::string> expected;
};

class ScriptHelpTest : public testing::TestWithParam<HelpCase> {};

TEST_P(ScriptHelpTest, ReadsTheHelpComment) {
  Fixture project;
  // The file has no extension, so reading help depends on the contents alone.
  fs::path script = project.project() / "script";
  write_file(script, GetParam().text);
  EXPECT_EQ(cli::_extract_script_help(script), GetParam().expected);
}

// The marker must sit on the first line after header lines (shebangs and @echo off in any case),
// written as "# projects:help" or "rem projects:help", where rem may be in any case but the marker
// must be lowercase. A blank line or code before it ends the search. The text is trimmed, and a
// marker with no text gives nothing. LF, CRLF and a lone CR all end lines. A byte order mark is
// skipped only at the very start of the file. Bytes that are not UTF-8 become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Comments, ScriptHelpTest,
    testing::Values(
        HelpCase{"FirstLine", "# projects:help Builds it\necho\n", "Builds it"},
        HelpCase{"BelowTheShebang", "#!/usr/bin/env bash\n# projects:help Builds it\n", "Builds it"},
        HelpCase{"TrimmedBothSides", "  # projects:help   Spaced out  \t\n", "Spaced out"},
        HelpCase{"WithoutLineEnd", "# projects:help Last line", "Last line"},
        HelpCase{"WindowsLineEnds", "#!/bin/bash\r\n# projects:help Crlf\r\n", "Crlf"},
        HelpCase{"OldMacLineEnds", "#!/bin/bash\r# projects:help Cr only\r", "Cr only"},
        HelpCase{"NonAsciiText", "# projects:help Café — ready\n", "Café — ready"},
        HelpCase{"EmptyLineFirst", "\n# projects:help Too late\n", std::nullopt},
        HelpCase{"EmptyLineBelowShebang", "#!/bin/bash\n\n# projects:help Too late\n", std::nullopt},
        HelpCase{"CodeFirst", "echo hi\n# projects:help Too late\n", std::nullopt},
        HelpCase{"MarkerWithoutText", "# projects:help\n", std::nullopt},
        HelpCase{"MarkerWithBlanksOnly", "# projects:help   \n", std::nullopt},
        HelpCase{"NoSpaceAfterHash", "#projects:help Close\n", std::nullopt},
        HelpCase{"MarkerInOtherCase", "# Projects:help Close\n", std::nullopt},
        HelpCase{"EmptyFile", "", std::nullopt},
        HelpCase{"BatchForm", "@echo off\r\nrem projects:help Deploys it\r\n", "Deploys it"},
        HelpCase{"BatchKeywordInUpperCase", "@echo off\nREM projects:help Deploys it\n", "Deploys it"},
        HelpCase{"BatchEchoInUpperCase", "@ECHO OFF\nRem projects:help Deploys it\n", "Deploys it"},
        HelpCase{"BatchMarkerInUpperCase", "@echo off\nREM PROJECTS:HELP Deploys it\n", std::nullopt},
        HelpCase{"BatchMarkerWithoutText", "rem projects:help\n", std::nullopt},
        HelpCase{"ByteOrderMarkFirst", "\xEF\xBB\xBF# projects:help Builds it\n", "Builds it"},
        HelpCase{"ByteOrderMarkBeforeTheBatchHeader", "\xEF\xBB\xBF@echo off\r\nrem projects:help Deploys it\r\n",
                 "Deploys it"},
        HelpCase{"ByteOrderMarkOnlyAtTheStart", "#!/bin/sh\n\xEF\xBB\xBF# projects:help Later\n", std::nullopt},
        HelpCase{"EveryHeaderLineSkipped", "#!/bin/sh\n@echo off\n#!again\n# projects:help Many\n", "Many"},
        HelpCase{"LongShebang", "#!" + std::string(10000, 'x') + "\n# projects:help After a long line\n",
                 "After a long line"},
        // Bytes that are not UTF-8 show as U+FFFD; the rest of the description stays.
        HelpCase{"NotUtf8", "# projects:help \xff\xfe binary caf\xe9\n", "\xef\xbf\xbd\xef\xbf\xbd binary caf\xef\xbf\xbd"},
        HelpCase{"CutSequence", "# projects:help Builds \xe6\x97\n", "Builds \xef\xbf\xbd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptHelp, HasNothingToSayForAFileItCannotRead) {
  Fixture project;
  // A missing file gives no help rather than an error.
  EXPECT_EQ(cli::_extract_script_help(project.project() / "missing.sh"), std::nullopt);
  // Passing a directory behaves the same as an unreadable file.
  EXPECT_EQ(cli::_extract_script_help(project.project()), std::nullopt);
}

struct CommandCase {
  const char* name;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
  std::string path;
  // Without a working folder the script path is passed on as given.
  std::optional<std::string> cwd;
  std::vector<std::string> expected;
};

class ScriptCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(ScriptCommandTest, StartsShellScriptsWithBash) {
  const CommandCase& c = GetParam();
  std::optional<fs::path> cwd;
  // The optional string is converted to an optional path only when present, so nullopt stays
  // nullopt.
  if (c.cwd) cwd = *c.cwd;
  EXPECT_EQ(cli::_script_command(c.path, cwd), c.expected);
}

// Shell scripts run as bash with a path relative to the working folder ("../.project/build.sh"
// from /p/sub). A backslash stays part of the file name, and a .bat file is run directly by its
// absolute path.
INSTANTIATE_TEST_SUITE_P(
    Paths, ScriptCommandTest,
    testing::Values(
        CommandCase{"RelativeToTheProject", "/p/.project/build.sh", "/p", {"bash", ".project/build.sh"}},
        CommandCase{"WithoutAFolder", ".project/build.sh", std::nullopt, {"bash", ".project/build.sh"}},
        CommandCase{"FromASubfolder", "/p/.project/build.sh", "/p/sub", {"bash", "../.project/build.sh"}},
        CommandCase{"BackslashIsPartOfTheName", "/p/.project/odd\\name.sh", "/p", {"bash", ".project/odd\\name.sh"}},
        CommandCase{"BatchFileItself", "/p/.project/deploy.bat", "/p", {"/p/.project/deploy.bat"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectGroup, ListsTheToolsCommandsAndTheProjects) {
  Fixture project;
  // With no scripts yet, only the tool's own commands are listed, in their fixed order.
  cli::ProjectGroup bare("projects", project.project());
  EXPECT_EQ(bare.list_commands(), (std::vector<std::string>{"init", "install", "package", "update", "deploy", "list",
                                                            "gui", "create", "new", "reinstall", "clone", "repos",
                                                            "push", "completions"}));

  // gui.sh clashes with the tool's own gui, and build exists only as a variant.
  project.script("gui.sh", "").script("build.web.sh", "").script("zap.sh", "");
  cli::ProjectGroup group("projects", project.project());
  // Once scripts exist the list is sorted and merged: gui appears once, and build is listed
  // although it has no default file.
  EXPECT_EQ(group.list_commands(), (std::vector<std::string>{"build", "clone", "completions", "create", "deploy", "gui", "init",
                                                             "install", "list", "new", "package", "push", "reinstall",
                                                             "repos", "update", "zap"}));
}

}  // namespace
