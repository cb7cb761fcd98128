// Running a project's scripts through the built tool: which script runs with which
// arguments, the statuses the tool ends with, and the parser's refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qel/shell/process.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;

namespace {

// Every script prints the path bash was given and its arguments, each ended by '|'.
constexpr const char* kEcho = "printf '%s|' \"$0\" \"$@\"\n";

struct DispatchCase {
  const char* name;
  friend void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> scripts;
  std::vector<std::string> args;
  std::string expected;
};

class DispatchTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, RunsTheChosenScriptWithItsArguments) {
  const DispatchCase& c = GetParam();
  Fixture project;
  for (const auto& script : c.scripts) project.script(script, kEcho);
  auto r = project.args(c.args).run();
  EXPECT_EQ(r.out, c.expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

const std::vector<std::string> kBuild = {"build.sh", "build.web.sh"};

INSTANTIATE_TEST_SUITE_P(
    Arguments, DispatchTest,
    testing::Values(
        DispatchCase{"Default", kBuild, {"build"}, ".project/build.sh|"},
        DispatchCase{"Variant", kBuild, {"build", "web"}, ".project/build.web.sh|"},
        DispatchCase{"VariantWithUnknownOption", kBuild, {"build", "web", "--release"}, ".project/build.web.sh|--release|"},
        DispatchCase{"UnknownOptionGoesToTheDefault", kBuild, {"build", "--release"}, ".project/build.sh|--release|"},
        DispatchCase{"OtherWordGoesToTheDefault", kBuild, {"build", "other", "x"}, ".project/build.sh|other|x|"},
        DispatchCase{"OptionsStayInPlace", kBuild, {"build", "web", "-x", "a", "--y=1", "-abc"},
                     ".project/build.web.sh|-x|a|--y=1|-abc|"},
        DispatchCase{"ArgumentsPassUntouched", kBuild, {"build", "[a,b]", "{}", "", "a b"},
                     ".project/build.sh|[a,b]|{}||a b|"},
        DispatchCase{"FirstDoubleDashIsDropped", kBuild, {"build", "web", "--", "--", "--help"},
                     ".project/build.web.sh|--|--help|"},
        DispatchCase{"DoubleDashBeforeTheVariant", kBuild, {"build", "--", "web"}, ".project/build.web.sh|"},
        DispatchCase{"PlatformScriptFirst", {"build.sh", "build.linux.sh"}, {"build"}, ".project/build.linux.sh|"},
        DispatchCase{"NameThatStartsAnother", {"build-all.sh", "build.sh", "build_x.web.sh", "builder.sh"}, {"build", "web"},
                     ".project/build.sh|web|"},
        DispatchCase{"NameThatAnotherStarts", {"build.sh", "builder.web.sh"}, {"builder", "web"}, ".project/builder.web.sh|"},
        DispatchCase{"ScriptShadowsTheToolsCommand", {"create.sh"}, {"create", "foo"}, ".project/create.sh|foo|"},
        DispatchCase{"ToolOnlyNameFromAScript", {"gui.sh"}, {"gui"}, ".project/gui.sh|"},
        DispatchCase{"NameWithABlank", {"a b.sh"}, {"a b"}, ".project/a b.sh|"},
        DispatchCase{"NameWithAColon", {"x:y.sh"}, {"x:y", "1"}, ".project/x:y.sh|1|"},
        DispatchCase{"NameWithABackslash", {"odd\\name.sh"}, {"odd\\name"}, ".project/odd\\name.sh|"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, RunsInTheProjectRootWithTheToolsEnvironment) {
  Fixture project;
  auto r = project.script("where.sh", "pwd; echo \"$MARK\"\n").env("MARK", "inherited").args({"where"}).run();
  EXPECT_EQ(r.out, project.project().string() + "\ninherited\n");
  EXPECT_EQ(r.status, 0);
}

// From a subfolder the project's commands do not run, but the refusal says where they are;
// a folder with a .project of its own gets no such line.
TEST(Dispatch, LooksNoHigherThanTheCurrentFolderButNamesTheNearestProject) {
  Fixture project;
  project.script("build.sh", kEcho);
  fs::create_directories(project.project() / "sub/deeper");
  auto r = project.cwd("sub/deeper").args({"build"}).run();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: unknown command 'build'.\nRun 'projects --help' to see the commands.\n"
                   "This folder has no .project; the nearest is " + project.project().string() +
                   ": cd there to run its commands.\n");

  project.file("sub/.project/notes.txt", "no scripts\n");
  auto own = project.cwd("sub").args({"build"}).run();
  EXPECT_EQ(own.err, "Error: unknown command 'build'.\nRun 'projects --help' to see the commands.\n");
}

// -h is --help; --version and -V answer alone. Each only as the first word.
TEST(Dispatch, ShortHelpAndVersion) {
  Fixture project;
  auto help = project.args({"-h"}).run();
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, project.args({"--help"}).run().out);
  for (const char* flag : {"--version", "-V"}) {
    auto version = project.args({flag}).run();
    EXPECT_EQ(version.status, 0) << flag;
    EXPECT_EQ(version.out, "velmora-projects 1.0.0\n") << flag;
    EXPECT_FALSE(version.file("home/.cache/projects/last"));
  }
  auto later = project.args({"list", "--version"}).run();
  EXPECT_EQ(later.status, 2);
  EXPECT_EQ(later.err, "Error: unknown option '--version' for 'list'.\nRun 'projects list --help' to see its usage.\n");
}

TEST(Dispatch, NamesTheVariantsOfACommandWithoutDefault) {
  Fixture project;
  project.script("test.web.sh", kEcho).script("test.mobile.linux.sh", kEcho);
  for (auto args : std::vector<std::vector<std::string>>{{"test"}, {"test", "desktop"}}) {
    auto r = project.args(args).run();
    EXPECT_EQ(r.out, "No default script for 'test' — try: test ['mobile', 'web']\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(project.args({"test", "mobile", "x"}).run().out, ".project/test.mobile.linux.sh|x|");
}

struct StatusCase {
  const char* name;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
  std::string body;
  int expected;
};

class ExitStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatusTest, EndsWithTheScriptsStatus) {
  EXPECT_EQ(Fixture().script("run.sh", GetParam().body).args({"run"}).run().status, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ExitStatusTest,
                         testing::Values(StatusCase{"Success", "exit 0\n", 0}, StatusCase{"Failure", "exit 3\n", 3},
                                         StatusCase{"Highest", "exit 255\n", 255},
                                         StatusCase{"Terminated", "kill -TERM $$\n", 256 - 15},
                                         StatusCase{"Killed", "kill -KILL $$\n", 256 - 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal sent to the tool's own pid (the script's parent) goes on to the script; the tool
// waits for it and ends with its status. A script that is not passed the signal gives up
// after 5 seconds with status 1.
struct SignalCase {
  const char* signal;
  bool trapped;
  int expected;
  std::string out;
};

TEST(ExitStatus, SignalsSentToTheToolGoToTheScript) {
  const SignalCase cases[] = {
      {"INT", true, 7, "caught INT\n"},  {"TERM", true, 7, "caught TERM\n"},
      {"HUP", true, 7, "caught HUP\n"},  {"QUIT", true, 7, "caught QUIT\n"},
      {"TERM", false, 256 - 15, ""},     {"HUP", false, 256 - 1, ""},
  };
  for (const auto& c : cases) {
    std::string sig = c.signal;
    std::string body = (c.trapped ? "trap 'echo caught " + sig + "; exit 7' " + sig + "\n" : "") + "kill -" + sig +
                       " $PPID\nfor i in $(seq 100); do sleep 0.05; done\nexit 1\n";
    auto r = Fixture().script("run.sh", body).args({"run"}).run();
    EXPECT_EQ(r.status, c.expected) << sig << (c.trapped ? " trapped" : "");
    EXPECT_EQ(r.out, c.out) << sig;
  }
}

// A program of the script's that is still running: its pid exists and is not a zombie
// waiting for a parent that no longer reaps it.
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto state_at = line.rfind(')') + 2;
  return state_at < line.size() && line[state_at] != 'Z';
}

bool ends_soon(pid_t pid) {
  for (int i = 0; i < 200 && running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !running(pid);
}

pid_t pid_in(const fs::path& file) {
  for (int i = 0; i < 600 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Where the tool leads its process group (a shell's job, the GUI's run) or has no terminal,
// a signal sent to its pid reaches the whole script as a terminal's Ctrl-C would: the
// program the script is waiting for ends at once, not when it is done. INT and QUIT spare
// what the script started in the background, as they do from the terminal, and the shell
// goes on after a program ended by QUIT; TERM and HUP leave nothing running.
TEST(ExitStatus, ASignalToTheToolReachesTheWholeScript) {
  struct Case {
    int signal;
    int status;
    std::string out;
    bool background_ends;
  };
  // setsid: no terminal; the tool heads a group of its own, as under a shell or the GUI, or
  // runs inside the group of a shell that waits for it.
  const std::vector<std::vector<std::string>> wrappers{{"setsid"},
                                                       {"setsid", "bash", "-c", "\"$@\"; exit $?", "bash"}};
  for (const auto& wrapper : wrappers)
  for (const Case& c : {Case{SIGINT, 256 - SIGINT, "", false}, Case{SIGQUIT, 0, "after\n", false},
                        Case{SIGTERM, 256 - SIGTERM, "", true}, Case{SIGHUP, 256 - SIGHUP, "", true}}) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " under " + wrapper.back());
    Fixture project;
    project.script("run.sh",
                   "echo $PPID > tool.pid\nsleep 60 > /dev/null 2>&1 &\necho $! > background.pid\n"
                   "sh -c 'echo $$ > foreground.tmp && mv foreground.tmp foreground.pid && exec sleep 60'\n"
                   "echo after\n");
    // The program the script waits for ends on the signal, not by itself a minute later.
    bool foreground_ended = false;
    std::thread sender([&] {
      const pid_t foreground = pid_in(project.project() / "foreground.pid");
      if (foreground <= 0) return;
      ::kill(pid_in(project.project() / "tool.pid"), c.signal);
      foreground_ended = ends_soon(foreground);
    });
    auto r = project.args({"run"}).wrap([&](std::vector<std::string> argv) {
      argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
      return argv;
    }).run();
    sender.join();
    const pid_t background = pid_in(project.project() / "background.pid");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(foreground_ended);
    if (c.background_ends) EXPECT_TRUE(ends_soon(background));
    else EXPECT_TRUE(running(background));
    if (background > 0) ::kill(background, SIGKILL);
  }
}

TEST(ExitStatus, InterruptsIgnoredByTheCallerStayIgnoredInTheScript) {
  auto r = Fixture()
               .script("run.sh", "kill -INT $$\necho survived\n")
               .args({"run"})
               .wrap([](std::vector<std::string> argv) {
                 // As a shell starts a background job: SIGINT ignored.
                 argv.insert(argv.begin(), {"bash", "-c", "trap '' INT; exec \"$@\"", "bash"});
                 return argv;
               })
               .run();
  EXPECT_EQ(r.out, "survived\n");
  EXPECT_EQ(r.status, 0);
}

TEST(ExitStatus, ReportsAScriptThatCannotStart) {
  Fixture project;
  project.script("build.sh", "echo never\n").script("deploy.bat", "@echo off\r\n");
  project.file(".project/sign.bat", "@echo off\r\n", true);

  auto no_bash = project.env("PATH", project.bin().string()).args({"build"}).run();
  EXPECT_EQ(no_bash.status, 127);
  EXPECT_EQ(no_bash.out, "");
  EXPECT_EQ(no_bash.err, "Error: cannot start script .project/build.sh: bash: No such file or directory\n");

  auto batch = project.env("PATH", "/usr/bin:/bin").args({"deploy"}).run();
  EXPECT_EQ(batch.status, 126);
  EXPECT_EQ(batch.err, "Error: cannot start script .project/deploy.bat: " + (project.project() / ".project/deploy.bat").string() +
                           ": Permission denied\n");

  auto executable_batch = project.args({"sign"}).run();
  EXPECT_EQ(executable_batch.status, 126);
  EXPECT_EQ(executable_batch.err, "Error: cannot start script .project/sign.bat: " +
                                      (project.project() / ".project/sign.bat").string() + ": Exec format error\n");
}

TEST(ExitStatus, WarnsOfAScriptFolderItCannotListAndKeepsItsOwnCommands) {
  Fixture project;
  project.script("build.sh", "echo never\n");
  fs::permissions(project.root(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  fs::permissions(project.project(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  fs::permissions(project.project() / ".project", fs::perms::none);
  // Root reads every folder, so the tool runs as another user there.
  if (::geteuid() == 0) {
    if (!qel::find_program("setpriv")) GTEST_SKIP() << "setpriv is missing";
    project.wrap([](std::vector<std::string> argv) {
      argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
      return argv;
    });
  }
  const std::string warning = "Warning: cannot list " + (project.project() / ".project").string() + ": Permission denied\n";
  auto help = project.args({}).run();
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("CLI commands:\n"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, warning);
  auto list = project.args({"list"}).run();
  EXPECT_EQ(list.status, 1) << "no projects directory is set";
  EXPECT_TRUE(list.out.starts_with("Config:  ")) << list.out;
  EXPECT_TRUE(list.err.starts_with(warning)) << list.err;
  EXPECT_EQ(list.err.find(warning, 1), std::string::npos);
  // The project's own commands are unknown while the folder cannot be read.
  auto build = project.args({"build"}).run();
  EXPECT_EQ(build.status, 2);
  EXPECT_TRUE(build.err.starts_with(warning)) << build.err;
  EXPECT_EQ(build.err.find(warning, 1), std::string::npos);
}

// A command line that cannot run: two lines on stderr, the problem and where to look, in
// the order the words were typed; status 2; nothing runs and nothing is recorded.
struct RefusalCase {
  const char* name;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> scripts;
  std::vector<std::string> args;
  std::string err;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, SaysWhatIsWrongAndWhereToLook) {
  Fixture project;
  for (const auto& script : GetParam().scripts) project.script(script, "echo ran > ran.txt\n");
  auto r = project.args(GetParam().args).run();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_FALSE(r.file("project/ran.txt"));
  EXPECT_FALSE(r.file("home/.cache/projects/last"));
}

constexpr const char* kSeeCommands = "Run 'projects --help' to see the commands.\n";

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusalTest,
    testing::Values(
        RefusalCase{"UnknownCommand", {"build.sh"}, {"nosuch"}, std::string("Error: unknown command 'nosuch'.\n") + kSeeCommands},
        RefusalCase{"MistypedCommand", {}, {"lsit"}, std::string("Error: unknown command 'lsit'. Did you mean 'list'?\n") + kSeeCommands},
        RefusalCase{"MistypedScript", {"deploy_web.sh"}, {"deploy_wbe"},
                    std::string("Error: unknown command 'deploy_wbe'. Did you mean 'deploy_web'?\n") + kSeeCommands},
        RefusalCase{"ScriptOfAnotherFolder", {}, {"build"}, std::string("Error: unknown command 'build'.\n") + kSeeCommands},
        RefusalCase{"HelpBeforeTheCommand", {"build.sh"}, {"--help", "build"},
                    std::string("Error: unknown option '--help'.\n") + kSeeCommands},
        RefusalCase{"OptionBeforeTheCommand", {"build.sh"}, {"-q", "build"}, std::string("Error: unknown option '-q'.\n") + kSeeCommands},
        RefusalCase{"OptionsInTheOrderTyped", {}, {"-a", "-b", "-c"},
                    std::string("Error: unknown options '-a', '-b', '-c'.\n") + kSeeCommands},
        RefusalCase{"MissingArgument", {}, {"create"},
                    "Error: 'create' needs the argument 'name'.\nRun 'projects create --help' to see its usage.\n"},
        RefusalCase{"SurplusArgument", {}, {"list", "extra"},
                    "Error: unexpected argument 'extra' for 'list'.\nRun 'projects list --help' to see its usage.\n"},
        RefusalCase{"UnknownOptionsOfTheToolsCommand", {}, {"gui", "--bogus", "-x"},
                    "Error: unknown options '--bogus', '-x' for 'gui'.\nRun 'projects gui --help' to see its usage.\n"},
        RefusalCase{"GroupWithoutCommand", {}, {"repos"},
                    "Error: 'repos' needs a command: 'clone'.\nRun 'projects repos --help' to see the commands.\n"},
        RefusalCase{"MistypedCommandOfAGroup", {}, {"repos", "clnoe", "x"},
                    "Error: unknown command 'clnoe'. Did you mean 'clone'?\nRun 'projects repos --help' to see the commands.\n"},
        RefusalCase{"OptionAfterTheEndOfOptions", {}, {"--", "-q"}, std::string("Error: unknown command '-q'.\n") + kSeeCommands}),
    [](const auto& info) { return std::string(info.param.name); });

// "--" ends the tool's own options: alone it shows the help screen, before a command it
// runs that command.
TEST(Dispatch, EndOfOptionsBeforeTheCommand) {
  Fixture project;
  project.script("build.sh", "echo \"build $*\"\n");
  auto help = project.args({"--"}).run();
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Project commands:\n  build "), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  auto build = project.args({"--", "build", "x"}).run();
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.out, "build x\n");
}

// The hidden commands of shell completion answer before any script of their name, which
// runs only where more words follow (completion never calls the tool so).
TEST(Dispatch, CompletionCommandsComeBeforeScriptsOfTheirName) {
  Fixture project;
  project.script("__commands.sh", kEcho).script("__hosts.sh", kEcho);
  auto listing = project.args({"__commands"}).run();
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("__hosts\t"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find(".project/"), std::string::npos) << listing.out;
  auto hosts = project.args({"__hosts"}).run();
  EXPECT_EQ(hosts.out.find(".project/"), std::string::npos) << hosts.out;
  for (const char* name : {"__commands", "__hosts"}) {
    auto script = project.args({name, "x"}).run();
    EXPECT_EQ(script.status, 0) << script.err;
    EXPECT_EQ(script.out, ".project/" + std::string(name) + ".sh|x|");
  }
}

struct CommandHelpCase {
  const char* name;
  friend void PrintTo(const CommandHelpCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> args;
  std::vector<std::string> expected_parts;
};

class CommandHelpTest : public testing::TestWithParam<CommandHelpCase> {};

TEST_P(CommandHelpTest, ShowsTheCommandsOwnHelp) {
  Fixture project;
  project.script("build.sh", "echo ran > ran.txt\n", "Builds the project").script("build.web.sh", "echo ran > ran.txt\n");
  auto r = project.args(GetParam().args).run();
  EXPECT_EQ(r.status, 0);
  for (const auto& part : GetParam().expected_parts) EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Project commands:"), std::string::npos);
  EXPECT_FALSE(r.file("project/ran.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandHelpTest,
    testing::Values(
        CommandHelpCase{"Script", {"build", "--help"}, {"Builds the project", "Usage: velmora-projects build", "variant", "extra_args", "--help"}},
        CommandHelpCase{"ScriptVariant", {"build", "web", "--help"}, {"Builds the project", "Usage: velmora-projects build"}},
        CommandHelpCase{"ToolCommand", {"list", "--help"}, {"Lists projects in the configured directory (same view as the GUI)"}},
        CommandHelpCase{"CommandOfAGroup", {"repos", "clone", "--help"},
                        {"Clones a repository from QEL Repos", "Usage: velmora-projects repos clone", "project"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
