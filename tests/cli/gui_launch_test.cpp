// Starting the GUI: where its program is looked for, in which order, and the environment it
// gets so that it can call the tool back.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/gui_launch.h"
#include "tests/cli/placed_programs.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using cli_test::place_stand_in;
using cli_test::place_tool;
using qel::Platform;

namespace {

// True where a GUI is installed on this machine, which would win over "not found".
bool gui_installed_here() {
  // Checks three fixed install folders and then PATH; a hit means a real GUI could be found
  // outside the temporary root, so tests that expect "not found" skip instead of failing.
  for (const char* fixed : {"/usr/lib/velmora-projects/velmora_projects", "/usr/local/lib/velmora-projects/velmora_projects",
                            "/opt/velmora-projects/velmora_projects"})
    if (fs::exists(fixed)) return true;
  return qel::find_program("velmora_projects").has_value();
}

// The places of one layout of a tool folder and a GUI, relative to a temporary root; the
// tool's folder is root/repo/dist.
struct FinderCase {
  // Also serves as the generated test name, through the instantiation's name function and through
  // PrintTo.
  const char* name;
  Platform platform;
  std::vector<std::string> present;  // GUI files that exist, relative to the tool's folder
  // The expected hit relative to the tool's folder, in generic form with forward slashes, or
  // nullopt where nothing may be found.
  std::optional<std::string> found;

  // Makes gtest print only the case name for a failing parameter instead of a byte dump of the
  // struct.
  friend void PrintTo(const FinderCase& c, std::ostream* os) { *os << c.name; }
};

class FindGuiProgram : public testing::TestWithParam<FinderCase> {};

// Entries starting with "../" land in root/repo/lib. Where a case writes several candidates, the
// expected one shows which place the search tries first, e.g. gui/ before the plain file before
// lib in RepositoryBuildFirst.
TEST_P(FindGuiProgram, TakesTheFirstPlaceThatHoldsTheProgram) {
  const FinderCase& c = GetParam();
  Fixture scratch;
  fs::path own_folder = scratch.root() / "repo" / "dist";
  fs::create_directories(own_folder);
  for (const std::string& file : c.present) cli_test::write_file(own_folder / file, "gui");
  auto found = cli::_find_gui_program(c.platform, own_folder);
  // A real install on this machine could supply a result here, so the empty expectation only holds
  // where none exists.
  if (!c.found) {
    if (gui_installed_here()) GTEST_SKIP() << "a GUI is installed on this machine";
    EXPECT_EQ(found, std::nullopt);
    return;
  }
  ASSERT_TRUE(found);
  // lexically_relative maps root/repo/dist/../lib/velmora-projects/velmora_projects back to
  // "../lib/velmora-projects/velmora_projects", and generic_string keeps '/' so the comparison
  // also holds with Windows separators.
  EXPECT_EQ(found->lexically_relative(own_folder).generic_string(), *c.found);
}

// The executable inside a macOS app bundle, relative to the folder that holds the bundle.
constexpr const char* kMacApp = "velmora_projects.app/Contents/MacOS/velmora_projects";

// AFolderIsNoProgram makes the program's name a directory, which must not count. On Windows only
// the .exe name counts. On macOS a bundle in gui/ beats a plain gui/ file, while a plain program
// beats a bundle in the same folder. Linux never takes a bundle.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FindGuiProgram,
    testing::Values(
        FinderCase{"RepositoryBuildFirst", Platform::Linux,
                   {"gui/velmora_projects", "velmora_projects", "../lib/velmora-projects/velmora_projects"},
                   "gui/velmora_projects"},
        FinderCase{"BesideTheToolBeforeLib", Platform::Linux,
                   {"velmora_projects", "../lib/velmora-projects/velmora_projects"}, "velmora_projects"},
        FinderCase{"LibBesideTheTool", Platform::Linux, {"../lib/velmora-projects/velmora_projects"},
                   "../lib/velmora-projects/velmora_projects"},
        FinderCase{"AFolderIsNoProgram", Platform::Linux, {"velmora_projects/placeholder"}, std::nullopt},
        FinderCase{"WindowsProgramName", Platform::Windows, {"velmora_projects", "gui/velmora_projects.exe"},
                   "gui/velmora_projects.exe"},
        FinderCase{"MacRepositoryBuildIsTheApp", Platform::MacOS,
                   {"gui/velmora_projects", std::string("gui/") + kMacApp, "velmora_projects"},
                   std::string("gui/") + kMacApp},
        FinderCase{"MacPlainProgramBeforeAppInTheSameFolder", Platform::MacOS,
                   {"velmora_projects", kMacApp}, "velmora_projects"},
        FinderCase{"MacAppBesideTheToolBeforeLib", Platform::MacOS,
                   {kMacApp, "../lib/velmora-projects/velmora_projects"}, kMacApp},
        FinderCase{"MacAppInLib", Platform::MacOS, {std::string("../lib/velmora-projects/") + kMacApp},
                   std::string("../lib/velmora-projects/") + kMacApp},
        FinderCase{"NoneOnLinuxTakesNoAppBundle", Platform::Linux, {kMacApp}, std::nullopt}),
    [](const testing::TestParamInfo<FinderCase>& info) { return info.param.name; });

// Only the lib copy exists at first. It is expected as root/lib/..., without the bin/.. step, so
// the finder returns a lexically normal path. Once askpass is written beside the tool, the second
// call takes that one.
TEST(FindAskpass, ToolFolderThenLibFolder) {
  Fixture scratch;
  fs::path own_folder = scratch.root() / "bin";
  cli_test::write_file(own_folder / "../lib/velmora-projects/askpass", "");
  EXPECT_EQ(cli::_find_askpass(Platform::MacOS, own_folder), (scratch.root() / "lib/velmora-projects/askpass"));
  cli_test::write_file(own_folder / "askpass", "");
  EXPECT_EQ(cli::_find_askpass(Platform::Linux, own_folder), own_folder / "askpass");
}

// An empty folder gives nullopt on macOS, so no system-wide prompt program is used as a fallback
// there.
TEST(FindAskpass, MacOSTriesNoSystemPrompt) {
  Fixture scratch;
  EXPECT_EQ(cli::_find_askpass(Platform::MacOS, scratch.root()), std::nullopt);
}

struct EnvironmentCase {
  const char* name;
  bool projects_on_path;
  std::optional<std::string> askpass_before;  // nothing: unset
  // Stands for what the askpass finder returned and is passed straight in as the third argument.
  std::optional<std::string> askpass_found;
  std::optional<std::string> askpass_after;   // nothing: unset

  friend void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }
};

class GuiEnvironment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(GuiEnvironment, SetsTheCallBackAndKeepsAnyAskpass) {
  const EnvironmentCase& c = GetParam();
  Fixture scratch;
  // A projects program in the fixture's bin folder, the only entry of the environment's PATH,
  // decides PROJECTS_CLI.
  if (c.projects_on_path) scratch.program("projects", "exit 0\n");
  // Because PATH holds only the fixture's bin, a projects program elsewhere on the machine cannot
  // change the result. KEPT checks that other variables pass through unchanged.
  qel::Environment environment{{"PATH", scratch.bin().string()}, {"KEPT", "yes"}};
  if (c.askpass_before) environment["SUDO_ASKPASS"] = *c.askpass_before;

  auto result = cli::_gui_environment(environment, "/opt/tool/velmora-projects",
                                      c.askpass_found ? std::optional<fs::path>(*c.askpass_found) : std::nullopt);

  // The bare name "projects" is used where it is on PATH; otherwise the tool's own path, the
  // second argument, is used.
  EXPECT_EQ(result.at("PROJECTS_CLI"), c.projects_on_path ? "projects" : "/opt/tool/velmora-projects");
  EXPECT_EQ(result.at("KEPT"), "yes");
  // The found helper fills SUDO_ASKPASS only where it was unset. A value already present, even an
  // empty one, is kept, as EmptyAskpassStays and SetAskpassStays show.
  if (c.askpass_after) EXPECT_EQ(result.at("SUDO_ASKPASS"), *c.askpass_after);
  else EXPECT_FALSE(result.count("SUDO_ASKPASS"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuiEnvironment,
    testing::Values(EnvironmentCase{"ProjectsOnPath", true, std::nullopt, std::nullopt, std::nullopt},
                    EnvironmentCase{"OwnProgramOtherwise", false, std::nullopt, std::nullopt, std::nullopt},
                    EnvironmentCase{"AskpassFilledIn", false, std::nullopt, "/x/askpass", "/x/askpass"},
                    EnvironmentCase{"EmptyAskpassStays", true, "", "/x/askpass", ""},
                    EnvironmentCase{"SetAskpassStays", true, "/mine", "/x/askpass", "/mine"}),
    [](const testing::TestParamInfo<EnvironmentCase>& info) { return info.param.name; });

// Black-box: an installed layout reached through a `projects` link on PATH, the way users
// start it.
TEST(Gui, StartsTheInstalledGuiThroughTheLinkAndEndsWithZero) {
  // Builds an install layout under the root: the tool in usr/bin, the GUI in
  // usr/lib/velmora-projects and askpass beside the tool. The tool is started through a link named
  // projects in the fixture's bin.
  Fixture project;
  fs::path tool = place_tool(project.root() / "usr/bin/velmora-projects");
  // As in the recorder test, each call's env holds only those listed variables that are set.
  project.recorder("gui", 0, {"PROJECTS_CLI", "SUDO_ASKPASS"});
  place_stand_in(project, project.root() / "usr/lib/velmora-projects/velmora_projects", "gui");
  project.file(project.root() / "usr/bin/askpass", "", true);
  fs::create_symlink(tool, project.bin() / "projects");

  // SUDO_ASKPASS is unset so that the askpass beside the tool gets filled in.
  auto r = project.tool(project.bin() / "projects").unset_env("SUDO_ASKPASS").args({"gui"}).run();

  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  auto calls = r.calls("gui");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].args.empty());
  EXPECT_EQ(calls[0].cwd, project.project().string());
  // The askpass comes from usr/bin beside the real tool and not from bin beside the link, so the
  // link is resolved. PROJECTS_CLI is "projects" because the link itself is on PATH.
  EXPECT_EQ(calls[0].env, (std::map<std::string, std::string>{{"PROJECTS_CLI", "projects"},
                                                              {"SUDO_ASKPASS", (project.root() / "usr/bin/askpass").string()}}));
}

// With no projects on PATH, PROJECTS_CLI is the tool's full path, and the empty SUDO_ASKPASS set
// by the caller stays empty.
TEST(Gui, WithoutProjectsOnPathTheGuiCallsTheProgramItself) {
  Fixture project;
  fs::path tool = place_tool(project.root() / "opt/velmora/velmora-projects");
  project.recorder("gui", 0, {"PROJECTS_CLI", "SUDO_ASKPASS"});
  place_stand_in(project, project.root() / "opt/velmora/velmora_projects", "gui");

  auto r = project.tool(tool).env("SUDO_ASKPASS", "").args({"gui"}).run();

  EXPECT_EQ(r.status, 0) << r.out << r.err;
  auto calls = r.calls("gui");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].env, (std::map<std::string, std::string>{{"PROJECTS_CLI", tool.string()}, {"SUDO_ASKPASS", ""}}));
}

// A GUI that fails at once (no display, a missing library) never came up: the command fails
// with its status. One that ran for a while ends as it likes.
TEST(Gui, FailsWhereTheGuiFailsAtOnce) {
  Fixture project;
  fs::path tool = place_tool(project.root() / "opt/velmora/velmora-projects");
  project.program("gui", "exit 2\n");
  place_stand_in(project, project.root() / "opt/velmora/velmora_projects", "gui");
  auto r = project.tool(tool).args({"gui"}).run();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Error: velmora_projects failed (exit status 2)\n");
}

TEST(Gui, AGuiThatRanMayEndAsItLikes) {
  Fixture project;
  fs::path tool = place_tool(project.root() / "opt/velmora/velmora-projects");
  project.program("gui", "sleep 2.2\nexit 3\n");
  place_stand_in(project, project.root() / "opt/velmora/velmora_projects", "gui");
  auto r = project.tool(tool).args({"gui"}).run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

TEST(Gui, ReportsAMissingGui) {
  if (gui_installed_here()) GTEST_SKIP() << "a GUI is installed on this machine";
  Fixture project;
  // The tool sits in a folder with no GUI beside it and no lib folder, so the finder has nothing
  // to take.
  fs::path tool = place_tool(project.root() / "lonely/bin/velmora-projects");
  auto r = project.tool(tool).args({"gui"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "GUI program 'velmora_projects' not found (no GUI build beside the tool or installed).\n"
            "Build it with: projects build\n");
}

TEST(Gui, AGuiThatCannotStartEndsNonZero) {
  Fixture project;
  fs::path tool = place_tool(project.root() / "app/velmora-projects");
  // A non-executable file at the GUI's place is found rather than reported missing. Starting it
  // fails, giving 126 and a message on stderr instead of the not-found text with status 1.
  project.file(project.root() / "app/velmora_projects", "not a program", false);
  auto r = project.tool(tool).args({"gui"}).run();
  EXPECT_EQ(r.status, 126);
  EXPECT_NE(r.err.find("Error: cannot start"), std::string::npos) << r.err;
}

}  // namespace
