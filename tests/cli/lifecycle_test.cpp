// The built-in lifecycle commands outside packaging: when they refuse, `reinstall` through a
// project's scripts, and what init, install, update and deploy start on each platform.
// Every program they would start stands on PATH as a recorder, so nothing is installed or
// uploaded for real.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qel/shell/shell.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using Args = std::vector<std::string>;

namespace {

// Runs a command as on another platform (the real tool runs as on this one, Linux).
Fixture& on_platform(Fixture& fixture, const std::string& platform, const std::string& command) {
  return fixture.tool(LIFECYCLE_ON_PLATFORM).args({platform, command});
}

// sudo that records its arguments and runs the command without its flags, so that the
// programs behind it are recorded whether or not the tests run as root.
Fixture& with_sudo(Fixture& fixture) {
  // The recorder named sudo-seen logs every argument sudo got, then the loop shifts off leading
  // dash options such as -H and exec starts the rest. So a line like sudo -H apt update is
  // recorded twice: as sudo-seen with -H apt update, and as apt with update.
  return fixture.recorder("sudo-seen").program("sudo",
                                               "sudo-seen \"$@\"\n"
                                               "while [[ $1 == -* ]]; do shift; done\n"
                                               "exec \"$@\"\n");
}

// Builds the line the tool prints before it starts a program: the project folder, " $ ", the
// command line and a newline. For a project at /p and the line bash scripts/setup --upgrade, the
// result is "/p $ bash scripts/setup --upgrade\n".
std::string echo(const Fixture& fixture, const std::string& line) {
  return fixture.project().string() + " $ " + line + "\n";
}

// ---- refusals ----

struct RefusalCase {
  // Passed as the tool's only argument.
  const char* command;
  // The whole expected standard output, matched exactly.
  const char* message;

  // Lets gtest print only the command name for a failing case, not the long message.
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.command; }
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ScriptsWithoutTheCommandRefuseBeforeAnythingRuns) {
  Fixture project;
  // Every program a built-in recipe could start is a recorder here, so the test can prove that
  // none of them was started.
  with_sudo(project).recorder("apt").recorder("dpkg").recorder("gem").recorder("fpm").recorder("scp");
  // The project has a build script, so .project/ exists and holds scripts usable on Linux. The
  // installer files, setup script and deploy settings are all present, so the refusal can only
  // come from the missing command script and not from a missing input.
  project.script("build.sh", "echo built\n")
      .file("dist/velmora-projects", "tool")
      .file("dist/velmora-projects_1.0.0.deb", "deb")
      .file("scripts/setup", "echo setup ran\n")
      .file(project.home() / ".config/projects/projects.yml", "deploy_host: h\ndeploy_dir: /d\n");
  auto r = project.args({GetParam().command}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, GetParam().message);
  // A refusal must come before any program starts, sudo included.
  for (const char* program : {"sudo-seen", "apt", "dpkg", "gem", "fpm", "scp"}) EXPECT_TRUE(r.calls(program).empty()) << program;
  // Nothing was laid out under dist/usr either.
  EXPECT_FALSE(fs::exists(project.project() / "dist/usr"));
}

// The last argument names each instance after its command, for example
// Commands/Refusal.ScriptsWithoutTheCommandRefuseBeforeAnythingRuns/install. The update message
// differs from the other four: it suggests only update.sh and names this tool's update logic.
INSTANTIATE_TEST_SUITE_P(
    Commands, Refusal,
    testing::Values(
        RefusalCase{"init",
                    "Error: current directory has a .project/ folder but no 'init' script (e.g. .project/init.sh or .project/init.linux.sh).\n"
                    "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
                    "  Do NOT fall back to velmora-projects-specific init logic.\n"
                    "  Add a .project/init.* script for this project's init steps, or cd elsewhere.\n"},
        RefusalCase{"install",
                    "Error: current directory has a .project/ folder but no 'install' script (e.g. .project/install.sh or .project/install.linux.sh).\n"
                    "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
                    "  Do NOT fall back to velmora-projects-specific install logic.\n"
                    "  Add a .project/install.* script for this project's install steps, or cd elsewhere.\n"},
        RefusalCase{"package",
                    "Error: current directory has a .project/ folder but no 'package' script (e.g. .project/package.sh or .project/package.linux.sh).\n"
                    "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
                    "  Do NOT fall back to velmora-projects-specific packaging logic.\n"
                    "  Add a .project/package.* script for this project's packaging steps, or cd elsewhere.\n"},
        RefusalCase{"deploy",
                    "Error: current directory has a .project/ folder but no 'deploy' script (e.g. .project/deploy.sh or .project/deploy.linux.sh).\n"
                    "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
                    "  Do NOT fall back to velmora-projects-specific deploy logic.\n"
                    "  Add a .project/deploy.* script for this project's deploy steps, or cd elsewhere.\n"},
        RefusalCase{"update",
                    "Error: current directory has a .project/ folder but no 'update' script (e.g. .project/update.sh).\n"
                    "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
                    "  Do NOT fall back to this tool's update logic.\n"
                    "  Add a .project/update.sh (or platform variant) for this project, or cd elsewhere.\n"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.command); });

// A .project folder without any script usable here is no project: the recipe runs, and an
// installer that fails makes the command fail with its status.
TEST(RefusalScope, NoUsableScriptsMeansTheRecipeRuns) {
  // Three cases of a .project folder with nothing usable on Linux: an empty folder, a file that is
  // no script, and a script for Windows only.
  for (const char* content : {"", "notes.txt", "install.windows.bat"}) {
    Fixture project;
    // dpkg exits with 1, so the built-in install fails, and the command's status must be that 1.
    with_sudo(project).recorder("dpkg", 1);
    fs::create_directories(project.project() / ".project");
    // An empty name means the folder stays empty.
    if (*content) project.file(fs::path(".project") / content, "@echo off\n");
    auto r = project.args({"install"}).run();
    EXPECT_EQ(r.status, 1) << content;
    EXPECT_TRUE(r.out.ends_with("dpkg -i dist/velmora-projects_1.0.0.deb failed (exit status 1)\n")) << r.out;
    auto calls = r.calls("dpkg");
    // dpkg runs exactly once, which shows the recipe was reached in all three cases.
    ASSERT_EQ(calls.size(), 1u) << content;
    EXPECT_EQ(calls[0].args, (Args{"-i", "dist/velmora-projects_1.0.0.deb"}));
  }
}

// ---- reinstall ----

struct ReinstallCase {
  const char* name;
  // Pairs of script file name and body, written into .project/ by script().
  std::vector<std::pair<std::string, std::string>> scripts;  // file, body
  // Expected exit status of reinstall.
  int status;
  // Expected standard output, matched exactly.
  std::string out;

  friend void PrintTo(const ReinstallCase& c, std::ostream* os) { *os << c.name; }
};

class Reinstall : public testing::TestWithParam<ReinstallCase> {};

TEST_P(Reinstall, ChainsTheProjectsScripts) {
  Fixture project;
  // The fpm and dpkg recorders prove that reinstall never falls back to the built-in package or
  // install recipes, not even when a step has no script.
  project.recorder("fpm").recorder("dpkg");
  // Scripts are written in the listed order, which need not be the order in which they run.
  for (const auto& [file, body] : GetParam().scripts) project.script(file, body);
  auto r = project.args({"reinstall"}).run();
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_TRUE(r.calls("fpm").empty());
  EXPECT_TRUE(r.calls("dpkg").empty());
}

// Builds the text reinstall prints after its steps when some of them lack scripts. The steps
// argument is the comma-separated list of those steps, in build, package, install order. The
// leading newline leaves a blank line after the output of the steps that ran.
std::string missing_block(const std::string& steps) {
  return "\nreinstall: build may have succeeded, but the following steps are missing .project/ scripts: " + steps +
         "\n"
         "  For folders with a .project/ directory, package/install/etc. are provided ONLY by matching scripts in .project/.\n"
         "  Do not fall back to this tool's velmora-projects-specific implementations.\n"
         "  Fix: add e.g. .project/package.sh and/or .project/install.sh (or platform variants) to the target project.\n"
         "  You can still run individual steps that have scripts (e.g. project build).\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reinstall,
    testing::Values(
        ReinstallCase{"AllThree",
                      {{"install.sh", "echo install\n"}, {"build.sh", "echo build\n"}, {"package.sh", "echo package\n"}},
                      0,
                      "build\npackage\ninstall\n"},
        ReinstallCase{"OnlyBuild", {{"build.sh", "echo build\n"}}, 1, "build\n" + missing_block("package, install")},
        ReinstallCase{"PackageMissingInstallStillRuns",
                      {{"build.sh", "echo build\n"}, {"install.sh", "echo install\n"}},
                      1,
                      "build\ninstall\n" + missing_block("package")},
        ReinstallCase{"FailingBuildStopsWithItsStatus",
                      {{"build.sh", "echo build\nexit 2\n"}, {"package.sh", "echo package\n"}, {"install.sh", "echo install\n"}},
                      2,
                      "build\n"},
        ReinstallCase{"BuildWithVariantsOnlyIsSkipped",
                      {{"build.web.sh", "echo web\n"}, {"package.sh", "echo package\n"}, {"install.sh", "echo install\n"}},
                      1,
                      "No script for 'build' — skipping\npackage\ninstall\n" + missing_block("build")},
        ReinstallCase{"NoProjectFolder",
                      {},
                      1,
                      "No 'build' command (build is provided only via .project/build.* scripts when present)\n"}),
    [](const testing::TestParamInfo<ReinstallCase>& info) { return std::string(info.param.name); });

TEST(ReinstallSteps, RunInTheProjectRootWithoutArguments) {
  Fixture project;
  project.recorder("step");
  // Each script hands its own arguments to the step recorder, so the recorded calls show what
  // reinstall passed to each script.
  for (const char* file : {"build.sh", "package.sh", "install.sh"}) project.script(file, "step \"$@\"\n");
  auto r = project.args({"reinstall"}).run();
  EXPECT_EQ(r.status, 0);
  auto calls = r.calls("step");
  // One call each for build, package and install.
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_TRUE(call.args.empty());
    EXPECT_EQ(call.cwd, project.project().string());
  }
}

// ---- init, install, package lines on every platform ----

TEST(Init, LinuxInstallsThePackagingTools) {
  Fixture project;
  // apt and gem are recorders behind the recording sudo, so nothing is really installed.
  with_sudo(project).recorder("apt").recorder("gem");
  auto r = project.args({"init"}).run();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Installing Linux development dependencies...\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("Development dependencies installed successfully!\n")) << r.out;
  auto apt = r.calls("apt");
  // apt update must come before apt install.
  ASSERT_EQ(apt.size(), 2u);
  EXPECT_EQ(apt[0].args, (Args{"update"}));
  EXPECT_EQ(apt[1].args, (Args{"install", "-y", "dpkg-dev", "build-essential", "ruby", "ruby-dev", "rubygems"}));
  auto gem = r.calls("gem");
  ASSERT_EQ(gem.size(), 1u);
  EXPECT_EQ(gem[0].args, (Args{"install", "fpm"}));
  // apt goes through sudo only where the tool is not root already; gem's line names sudo itself.
  std::vector<Args> sudo_calls;
  for (const auto& call : r.calls("sudo-seen")) sudo_calls.push_back(call.args);
  std::vector<Args> expected;
  // The expected sudo calls depend on how the tests run: as root, apt runs without sudo, but gem's
  // line always goes through sudo.
  if (!qel::is_root()) {
    expected.push_back({"-H", "apt", "update"});
    expected.push_back({"-H", "apt", "install", "-y", "dpkg-dev", "build-essential", "ruby", "ruby-dev", "rubygems"});
  }
  expected.push_back({"gem", "install", "fpm"});
  EXPECT_EQ(sudo_calls, expected);
}

TEST(Init, StopsAtTheFirstStepThatFails) {
  Fixture project;
  // The apt recorder exits with 100, so the first step, apt update, fails.
  with_sudo(project).recorder("apt", 100).recorder("gem");
  auto r = project.args({"init"}).run();
  EXPECT_EQ(r.status, 100);
  EXPECT_TRUE(r.out.ends_with("Error: apt update failed (exit status 100)\n")) << r.out;
  EXPECT_EQ(r.out.find("successfully"), std::string::npos);
  // Only apt update ran: neither apt install nor gem was reached, and no success line was printed.
  EXPECT_EQ(r.calls("apt").size(), 1u);
  EXPECT_TRUE(r.calls("gem").empty());
}

// Lines and program calls of the other platforms' recipes. The Windows lines run through sh
// here, which looks their quoted program names up on PATH, where recorders of those names
// stand.
struct PlatformCase {
  const char* name;
  // Passed to the helper, which maps any name it does not know to the other platform.
  const char* platform;
  // Passed to the helper as the command.
  const char* command;
  int status;
  std::string out;      // {cwd} stands for the echo line's folder
  // When nullptr, no program call is checked.
  const char* program;  // a recorder that must have been called once, or nullptr
  Args args;            // its arguments

  friend void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }
};

class OtherPlatform : public testing::TestWithParam<PlatformCase> {};

TEST_P(OtherPlatform, RunsThatPlatformsRecipe) {
  const PlatformCase& c = GetParam();
  Fixture project;
  with_sudo(project).recorder("brew").recorder("gem").recorder("installer");
  // The Windows program names, backslashes and spaces included, become recorder files of exactly
  // those names.
  project.recorder(R"(dist\velmoraprojects-x64.exe)").recorder(R"(C:\Program Files (x86)\Inno Setup 6\iscc.exe)");
  // The setup script the Windows package recipe needs, so that WindowsPackage reaches the compiler
  // call.
  project.file("build/inno/projects.iss", "; script\n");
  auto r = on_platform(project, c.platform, c.command).run();
  std::string out = c.out;
  // Replaces every {cwd} in the expected output; 5 is the length of "{cwd}".
  for (size_t at; (at = out.find("{cwd}")) != std::string::npos;) out.replace(at, 5, project.project().string());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, out);
  if (c.program) {
    auto calls = r.calls(c.program);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, c.args);
  }
}

// Windows init only prints instructions and starts nothing. The unsupported platform refuses init,
// install, package and deploy alike with status 1.
INSTANTIATE_TEST_SUITE_P(
    Recipes, OtherPlatform,
    testing::Values(
        PlatformCase{"WindowsInit", "windows", "init", 0,
                     "Windows: Please install the following manually:\n"
                     "  - Inno Setup 6: https://jrsoftware.org/isdl.php\n"
                     "  - Visual Studio Build Tools\n",
                     nullptr, {}},
        // Started as programs with their argument vectors, no shell between.
        PlatformCase{"WindowsInstall", "windows", "install", 0,
                     "{cwd} $ dist\\velmoraprojects-x64.exe /VERYSILENT /SUPPRESSMSGBOXES /SP- /NORESTART\n",
                     R"(dist\velmoraprojects-x64.exe)", {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/SP-", "/NORESTART"}},
        PlatformCase{"WindowsPackage", "windows", "package", 0,
                     "{cwd} $ \"C:\\Program Files (x86)\\Inno Setup 6\\iscc.exe\" build\\inno\\projects.iss\n",
                     R"(C:\Program Files (x86)\Inno Setup 6\iscc.exe)", {R"(build\inno\projects.iss)"}},
        PlatformCase{"MacInit", "macos", "init", 0,
                     "Installing macOS development dependencies...\n{cwd} $ brew install ruby\n{cwd} $ gem install fpm\n"
                     "Development dependencies installed successfully!\n",
                     "brew", {"install", "ruby"}},
        PlatformCase{"OtherInit", "other", "init", 1, "Error: Unsupported platform\n", nullptr, {}},
        PlatformCase{"OtherInstall", "other", "install", 1, "Error: Unsupported platform\n", nullptr, {}},
        PlatformCase{"OtherPackage", "other", "package", 1, "Error: Unsupported platform\n", nullptr, {}},
        PlatformCase{"OtherDeploy", "other", "deploy", 1, "Error: Unsupported platform\n", nullptr, {}}),
    [](const testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

TEST(Install, MacInstallRunsAsRootAndFailsWithTheInstaller) {
  Fixture project;
  // The installer recorder exits with 3, and that becomes the command's status.
  with_sudo(project).recorder("installer", 3);
  auto r = on_platform(project, "macos", "install").run();
  EXPECT_EQ(r.status, 3);
  std::string line = "installer -pkg dist/velmora-projects_1.0.0.pkg -target /";
  // The echoed line carries sudo -H unless the tests run as root, but the error line always names
  // the installer command without sudo.
  EXPECT_EQ(r.out, echo(project, qel::is_root() ? line : "sudo -H " + line) + "Error: " + line +
                       " failed (exit status 3)\n");
  auto calls = r.calls("installer");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (Args{"-pkg", "dist/velmora-projects_1.0.0.pkg", "-target", "/"}));
}

// Without build/inno/projects.iss the package recipe stops before the compiler starts, even though
// a recorder for it stands ready.
TEST(Package, WindowsWithoutItsSetupScript) {
  Fixture project;
  project.recorder(R"(C:\Program Files (x86)\Inno Setup 6\iscc.exe)");
  auto r = on_platform(project, "windows", "package").run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error: missing build/inno/projects.iss\n");
  EXPECT_TRUE(r.calls(R"(C:\Program Files (x86)\Inno Setup 6\iscc.exe)").empty());
}

// Each program step of a Windows recipe ends the command with its status when it fails or
// cannot start.
TEST(WindowsRecipe, AFailingOrMissingProgramEndsTheCommandWithItsStatus) {
  // The install command line as the tool echoes and reports it, with its Windows backslash.
  const std::string install = R"(dist\velmoraprojects-x64.exe /VERYSILENT /SUPPRESSMSGBOXES /SP- /NORESTART)";
  Fixture failing;
  // The installer exists but exits with 3, which becomes the command's status.
  failing.recorder(R"(dist\velmoraprojects-x64.exe)", 3);
  auto r = on_platform(failing, "windows", "install").run();
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, echo(failing, install) + "Error: " + install + " failed (exit status 3)\n");

  Fixture missing;
  // No recorder stands for the installer, so it cannot start at all. The tool reports status 127
  // and the system's error text.
  auto gone = on_platform(missing, "windows", "install").run();
  EXPECT_EQ(gone.status, 127);
  EXPECT_EQ(gone.out, echo(missing, install) + "Error: cannot start dist\\velmoraprojects-x64.exe: No such file or directory\n");
}

// On Windows the refusals name the scripts that run there.
TEST(WindowsRecipe, RefusalsNameBatchScripts) {
  Fixture project;
  // A .bat script makes .project/ usable on Windows, so install and update must refuse there.
  project.script("build.bat", "@echo off\r\n");
  auto install = on_platform(project, "windows", "install").run();
  EXPECT_EQ(install.status, 1);
  // Only the first line of the install refusal is compared. It must suggest .bat scripts, where
  // Linux suggests .sh.
  EXPECT_EQ(install.out.substr(0, install.out.find('\n')),
            "Error: current directory has a .project/ folder but no 'install' script (e.g. .project/install.bat or "
            ".project/install.windows.bat).");
  auto update = on_platform(project, "windows", "update").run();
  EXPECT_EQ(update.status, 1);
  EXPECT_EQ(update.out,
            "Error: current directory has a .project/ folder but no 'update' script (e.g. .project/update.bat).\n"
            "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
            "  Do NOT fall back to this tool's update logic.\n"
            "  Add a .project/update.bat (or platform variant) for this project, or cd elsewhere.\n");
}

// ---- update ----

// A checkout of this tool (its build file names the project) upgrades through its own set-up,
// and a failing set-up fails the command.
TEST(Update, UpgradesThroughTheToolsOwnSetUp) {
  // One set-up that succeeds and one that exits with 4. The command must end with the same status
  // in both cases.
  for (int status : {0, 4}) {
    Fixture project;
    project.recorder("setup", status)
        .file("scripts/setup", "setup \"$@\"\n")
        .file("CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(VelmoraProjects VERSION 1.0.0 LANGUAGES CXX)\n");
    auto r = project.args({"update"}).run();
    EXPECT_EQ(r.status, status);
    // The set-up is echoed as bash scripts/setup --upgrade. The error line appears only when it
    // fails.
    EXPECT_EQ(r.out, echo(project, "bash scripts/setup --upgrade") +
                         (status ? "Error: bash scripts/setup --upgrade failed (exit status 4)\n" : ""));
    auto calls = r.calls("setup");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{"--upgrade"}));
  }
}

// Anywhere else, another project's own scripts/setup included, nothing runs.
TEST(Update, OutsideTheToolsSourceFolderRunsNothing) {
  // VELMORA_SOURCE_DIR is defined for the test build and is named in the message.
  const std::string message = "Error: 'update' upgrades this tool's own dependencies and works only in its source folder (" +
                              std::string(VELMORA_SOURCE_DIR) + ").\n";
  // Two cases: no CMakeLists.txt at all, and one that names a different project.
  for (const char* build_file : {"", "project(OtherProject VERSION 2.0)\n"}) {
    Fixture project;
    project.recorder("setup").file("scripts/setup", "setup \"$@\"\n");
    if (*build_file) project.file("CMakeLists.txt", build_file);
    auto r = project.args({"update"}).run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, message);
    // The refusal goes entirely to standard output; nothing appears on standard error.
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.calls("setup").empty());
  }
}

// ---- deploy ----

struct DeployCase {
  const char* name;
  const char* platform;
  // Written to .config/projects/projects.yml under the fixture's home when not nullptr.
  const char* settings;  // nullptr: no settings file
  // A path relative to the project, created when not nullptr.
  const char* installer;
  int status;
  std::string out;  // {settings} stands for the settings file
  // The exact scp arguments expected for a single call.
  Args scp;         // empty: scp not called

  friend void PrintTo(const DeployCase& c, std::ostream* os) { *os << c.name; }
};

class Deploy : public testing::TestWithParam<DeployCase> {};

TEST_P(Deploy, UploadsTheInstallerToTheConfiguredFolder) {
  const DeployCase& c = GetParam();
  Fixture project;
  project.recorder("scp");
  if (c.settings) project.file(project.home() / ".config/projects/projects.yml", c.settings);
  if (c.installer) project.file(c.installer, "installer");
  auto r = on_platform(project, c.platform, "deploy").run();
  std::string out = c.out;
  // Only the first {settings} is replaced, which is enough since each message holds at most one;
  // 10 is the length of "{settings}".
  if (auto at = out.find("{settings}"); at != std::string::npos)
    out.replace(at, 10, (project.home() / ".config/projects/projects.yml").string());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, out);
  auto calls = r.calls("scp");
  if (c.scp.empty()) {
    EXPECT_TRUE(calls.empty());
  } else {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, c.scp);
  }
}

// Settings with both keys; the folder has no trailing slash.
constexpr const char* kDeploySettings = "deploy_host: dl.example.org\ndeploy_dir: /srv/downloads\n";

// The scp source is the platform's installer prefixed with "./". The target is host:dir, with a
// slash added when dir lacks one: /srv/downloads becomes /srv/downloads/, while up/ stays up/. A
// missing host, a missing folder or an empty folder all give the same settings error and no
// upload. A missing installer is named in its own error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Deploy,
    testing::Values(
        DeployCase{"Linux", "linux", kDeploySettings, "dist/velmora-projects_1.0.0.deb", 0, "",
                   {"./dist/velmora-projects_1.0.0.deb", "dl.example.org:/srv/downloads/"}},
        DeployCase{"MacOS", "macos", "deploy_host: h\ndeploy_dir: up/\n", "dist/velmora-projects_1.0.0.pkg", 0, "",
                   {"./dist/velmora-projects_1.0.0.pkg", "h:up/"}},
        DeployCase{"Windows", "windows", kDeploySettings, "dist/velmoraprojects-x64.exe", 0, "",
                   {"./dist/velmoraprojects-x64.exe", "dl.example.org:/srv/downloads/"}},
        DeployCase{"NoSettingsFile", "linux", nullptr, "dist/velmora-projects_1.0.0.deb", 1,
                   "Error: set deploy_host and deploy_dir in {settings}\n", {}},
        DeployCase{"OnlyTheHost", "linux", "deploy_host: h\n", "dist/velmora-projects_1.0.0.deb", 1,
                   "Error: set deploy_host and deploy_dir in {settings}\n", {}},
        DeployCase{"EmptyFolder", "linux", "deploy_host: h\ndeploy_dir: ''\n", "dist/velmora-projects_1.0.0.deb", 1,
                   "Error: set deploy_host and deploy_dir in {settings}\n", {}},
        DeployCase{"NoInstaller", "linux", kDeploySettings, nullptr, 1,
                   "Error: missing dist/velmora-projects_1.0.0.deb\n", {}}),
    [](const testing::TestParamInfo<DeployCase>& info) { return std::string(info.param.name); });

TEST(Deploy, AFailedUploadFailsTheCommand) {
  Fixture project;
  // The scp recorder exits with 1 after everything else is in place, so only the upload fails.
  project.recorder("scp", 1)
      .file(project.home() / ".config/projects/projects.yml", kDeploySettings)
      .file("dist/velmora-projects_1.0.0.deb", "installer");
  // Runs the real tool as on Linux, without the platform helper.
  auto r = project.args({"deploy"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error: scp failed (exit status 1)\n");
}

}  // namespace
