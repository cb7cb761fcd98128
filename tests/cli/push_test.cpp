// `push`: which convoy is started and with which arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/placed_programs.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using cli_test::place_stand_in;
using Args = std::vector<std::string>;

namespace {

// The remote command that `push` must hand to convoy as a single argument, after "exec" and any
// machine names, never split into words.
constexpr const char* kRemote = "git pull && projects reinstall";

// A project run by a copy of the tool of its own, so that no convoy checkout next to the
// real build tree takes part.
struct IsolatedProject : Fixture {
  // The tool copy sits in isolated/tool/dist, so a checkout searched beside its repository would
  // be isolated/convoy, which no test creates. Both variables are unset so that values inherited
  // from the caller's environment cannot pick a convoy.
  IsolatedProject() {
    tool(cli_test::place_tool(root() / "isolated/tool/dist/velmora-projects"));
    unset_env("CONVOY_BIN").unset_env("CONVOY_CLI");
  }
};

// One `push` call: the machine names appended after "push", and the exact argument list the convoy
// recorder must receive.
struct MachinesCase {
  const char* name;
  Args machines;
  Args convoy_args;

  // Printing only the name keeps failure messages readable and matches the generated test names.
  friend void PrintTo(const MachinesCase& c, std::ostream* os) { *os << c.name; }
};

class PushMachines : public testing::TestWithParam<MachinesCase> {};

// The recorder named "convoy" is the only candidate, so exactly one recorded call is expected; it
// must run from the project folder.
TEST_P(PushMachines, HandsTheRemoteCommandToConvoyAsOneArgument) {
  IsolatedProject project;
  project.recorder("convoy");
  Args args{"push"};
  args.insert(args.end(), GetParam().machines.begin(), GetParam().machines.end());
  auto r = project.args(args).run();
  EXPECT_EQ(r.status, 0) << r.err;
  auto calls = r.calls("convoy");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, GetParam().convoy_args);
  EXPECT_EQ(calls[0].cwd, project.project().string());
}

// Without machine names convoy gets only "exec" and the command; with names, "--" separates them
// from the command, e.g. push a b gives exec a b -- kRemote.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushMachines,
    testing::Values(MachinesCase{"Everywhere", {}, {"exec", kRemote}},
                    MachinesCase{"NamedMachines", {"a", "b"}, {"exec", "a", "b", "--", kRemote}}),
    [](const testing::TestParamInfo<MachinesCase>& info) { return info.param.name; });

// The recorder exits with 3, and `push` must end with that same status rather than its own.
TEST(Push, EndsWithConvoysStatus) {
  IsolatedProject project;
  project.recorder("convoy", 3);
  EXPECT_EQ(project.args({"push", "web1"}).run().status, 3);
}

// Which convoy runs, in order of precedence; every other candidate is present too and must
// stay unused.
TEST(Push, ConvoyBinIsOneProgramPathEvenWithBlanks) {
  // All three candidates exist; CONVOY_BIN must win, and its value "…/convoy bin" must be used as
  // one path even though it holds a blank.
  IsolatedProject project;
  project.recorder("convoy").recorder("convoy bin").recorder("convoy-cli");
  auto r = project.env("CONVOY_BIN", (project.bin() / "convoy bin").string())
               .env("CONVOY_CLI", (project.bin() / "convoy-cli").string())
               .args({"push"})
               .run();
  EXPECT_EQ(r.calls("convoy bin").size(), 1u) << r.err;
  EXPECT_TRUE(r.calls("convoy-cli").empty());
  EXPECT_TRUE(r.calls("convoy").empty());
}

// An empty CONVOY_BIN counts as unset, so CONVOY_CLI is used next, still ahead of the convoy on
// PATH.
TEST(Push, EmptyConvoyBinFallsThroughToConvoyCli) {
  IsolatedProject project;
  project.recorder("convoy").recorder("convoy-cli");
  auto r = project.env("CONVOY_BIN", "").env("CONVOY_CLI", (project.bin() / "convoy-cli").string()).args({"push"}).run();
  EXPECT_EQ(r.calls("convoy-cli").size(), 1u) << r.err;
  EXPECT_TRUE(r.calls("convoy").empty());
}

TEST(Push, CheckoutBesideTheCurrentFolderBeforePath) {
  IsolatedProject project;
  project.recorder("convoy").recorder("checkout");
  place_stand_in(project, project.root() / "convoy/convoy", "checkout");
  auto r = project.args({"push", "m"}).run();
  auto calls = r.calls("checkout");
  ASSERT_EQ(calls.size(), 1u) << r.err;
  EXPECT_EQ(calls[0].args, (Args{"exec", "m", "--", kRemote}));
  EXPECT_TRUE(r.calls("convoy").empty());
}

TEST(Push, CheckoutWithoutExecuteBitRunsThroughPython) {
  IsolatedProject project;
  project.recorder("convoy").recorder("python3").recorder("checkout");
  place_stand_in(project, project.root() / "convoy/convoy", "checkout", false);
  auto r = project.args({"push"}).run();
  auto calls = r.calls("python3");
  ASSERT_EQ(calls.size(), 1u) << r.err;
  EXPECT_EQ(calls[0].args, (Args{(project.root() / "convoy/convoy").string(), "exec", kRemote}));
  EXPECT_TRUE(r.calls("checkout").empty());
  EXPECT_TRUE(r.calls("convoy").empty());
}

// A second tool copy in tools/dist is run from sub, so only the search beside the tool's own
// repository can reach root/convoy.
TEST(Push, CheckoutBesideTheToolsRepository) {
  IsolatedProject project;
  project.recorder("convoy").recorder("checkout");
  // The tool in tools/dist finds tools/../convoy; the current folder's ../convoy is absent.
  fs::path tool = cli_test::place_tool(project.root() / "tools/dist/velmora-projects");
  place_stand_in(project, project.root() / "convoy/convoy", "checkout");
  // An empty file here only makes the sub folder exist for the run to start in.
  project.file("sub/.keep", "");
  auto r = project.tool(tool).cwd("sub").args({"push"}).run();
  EXPECT_EQ(r.calls("checkout").size(), 1u) << r.err;
  EXPECT_TRUE(r.calls("convoy").empty());
}

// PATH is cut down to the fixture's bin and system folders, and no recorder named convoy exists,
// so no candidate is found; the message goes to standard output with status 1.
TEST(Push, NoConvoy) {
  IsolatedProject project;
  auto r = project.env("PATH", project.bin().string() + ":/usr/bin:/bin").args({"push", "a"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error: 'convoy' not found in ../convoy or on PATH\n");
}

// CONVOY_BIN names a file that does not exist; starting it fails with status 127 and a message on
// standard error.
TEST(Push, ConvoyThatCannotStart) {
  IsolatedProject project;
  auto r = project.env("CONVOY_BIN", (project.root() / "nowhere/convoy").string()).args({"push"}).run();
  EXPECT_EQ(r.status, 127);
  EXPECT_NE(r.err.find("Error: cannot start"), std::string::npos) << r.err;
}

}  // namespace
