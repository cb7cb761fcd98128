// The Windows build of the tool, run under Wine through the CLI fixture. scripts/cross-windows
// sets VELMORA_WINDOWS_OUT (its build folder), VELMORA_WINE (the wine64 loader) and
// WINEPREFIX (a prefix of its own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using cli_test::RunResult;

namespace {

std::string required_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set: run scripts/cross-windows");
  return value;
}

fs::path windows_out() { return required_variable("VELMORA_WINDOWS_OUT"); }

// How a Windows program under Wine names a file of this system: drive Z: is the root.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// Windows programs end their lines with "\r\n".
std::string without_carriage_returns(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string batch(const std::vector<std::string>& lines) {
  std::string text = "@echo off\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string help_row(const std::string& name, const std::string& text) {
  std::string row = "  " + name;
  row.resize(std::max<size_t>(row.size(), 24), ' ');
  return row + " " + text + "\n";
}

class WindowsTool : public ::testing::Test {
 protected:
  WindowsTool() {
    f.wrap([](std::vector<std::string> argv) {
      argv.front() = (windows_out() / "velmora-projects.exe").string();
      argv.insert(argv.begin(), required_variable("VELMORA_WINE"));
      return argv;
    });
    // Windows programs the scripts may call; Wine appends WINEPATH to the search path.
    f.env("WINEPATH", windows_path(winbin()));
    f.env("WINEDEBUG", "-all");
    fs::create_directories(winbin());
  }

  fs::path winbin() const { return f.root() / "winbin"; }
  static std::string print_args() { return windows_path(windows_out() / "tool/tests/windows/print_args.exe"); }

  RunResult run(std::vector<std::string> args) {
    f.args(std::move(args));
    RunResult r = f.run();
    r.out = without_carriage_returns(r.out);
    r.err = without_carriage_returns(r.err);
    return r;
  }

  Fixture f;
};

TEST_F(WindowsTool, DispatchesBatchScriptsWithTheirHelpAndVariants) {
  f.file(".project/build.bat", batch({"rem projects:help Build the thing", "echo default build[%1]"}))
      .file(".project/build.web.bat", batch({"echo web build[%*]"}))
      .file(".project/test.bat", batch({"echo untagged test"}))
      .file(".project/test.windows.bat", batch({"echo windows test"}))
      .file(".project/deploy.linux.sh", "echo linux deploy\n");

  RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("Project commands:\n" + help_row("build", "Build the thing [web]")), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("Additional project commands:\n" + help_row("test", "Test")), std::string::npos) << help.out;
  // The Linux-only deploy script is not this system's: deploy stays a default command.
  auto defaults = help.out.find("Default commands");
  ASSERT_NE(defaults, std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n  deploy ", defaults), std::string::npos) << help.out;

  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"build"}, "default build[]\n"},
      {{"build", "web", "x"}, "web build[x]\n"},
      {{"build", "other"}, "default build[other]\n"},
      {{"test"}, "windows test\n"},
  };
  for (const auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args.front() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.front();
  }
}

TEST_F(WindowsTool, BatchScriptsReceiveTheirArgumentsUnchanged) {
  // A command that an argument could smuggle onto cmd's line leaves a mark.
  f.file(winbin() / "canary.bat", batch({"echo ran> \"" + windows_path(f.root() / "canary-ran") + "\""}));
  f.file(".project/args.bat", batch({"\"" + print_args() + "\" %*"}));
  // "%PATH%" is missing here: Wine's cmd expands variables again after a substitution, so
  // the escape that keeps Microsoft's cmd from expanding it does not hold under Wine.
  const std::vector<std::string> arguments = {"a b",    "\"q\"",     "^&", "&calc", "&canary", "a|canary", "x\"&canary&\"",
                                              "!PATH!", "C:\\dir\\", "",   "plain", "(paren)"};
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  RunResult r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const auto& argument : arguments) expected += "[" + argument + "]\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_FALSE(r.file("canary-ran")) << "an argument ran a command";
}

TEST_F(WindowsTool, TheToolEndsWithTheScriptsExitCode) {
  for (int code : {0, 3, 255}) {
    f.file(".project/finish.bat", batch({"exit /b " + std::to_string(code)}));
    EXPECT_EQ(run({"finish"}).status, code);
  }
}

TEST_F(WindowsTool, ShellScriptsRunWithBashFromTheSearchPathOrFailWith127) {
  f.file(".project/lint.sh", "echo lint\n");
  RunResult missing = run({"lint", "x"});
  EXPECT_EQ(missing.status, 127);
  EXPECT_EQ(missing.err, "Error: cannot start script .project/lint.sh: bash: No such file or directory\n");

  // Any bash on the search path will do; this one shows what it was given.
  f.file(winbin() / "bash.bat", batch({"\"" + print_args() + "\" %*", "exit /b 4"}));
  RunResult found = run({"lint", "x y"});
  EXPECT_EQ(found.status, 4) << found.err;
  EXPECT_EQ(found.out, "[.project/lint.sh]\n[x y]\n");
}

// Wine sets APPDATA from its prefix, whatever the environment says: the folder of the
// prefix's user.
fs::path wine_appdata() {
  const passwd* user = ::getpwuid(::getuid());
  return fs::path(required_variable("WINEPREFIX")) / "drive_c/users" / (user ? user->pw_name : "root") /
         "AppData/Roaming";
}

TEST_F(WindowsTool, SettingsComeFromAppDataAfterTheLegacyCopy) {
  const fs::path appdata = wine_appdata();
  fs::remove_all(appdata / "projects");
  fs::remove_all(appdata / ".projects");
  fs::create_directories(f.root() / "code" / "one");
  fs::create_directories(f.root() / "code" / "two");
  // A backslash path, as a Windows user writes it.
  const std::string legacy = "dir: '" + windows_path(f.root() / "code") + "'\nactive: two\n";
  cli_test::write_file(appdata / ".projects/projects.yml", legacy);

  RunResult r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\\AppData\\Roaming\\projects\\projects.yml\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("one"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("two"), std::string::npos) << r.out;
  EXPECT_EQ(cli_test::read_file(appdata / "projects/projects.yml"), legacy);
  EXPECT_EQ(cli_test::read_file(appdata / ".projects/projects.yml"), legacy);

  // The copy is the settings from now on; later changes to the legacy file are not seen.
  cli_test::write_file(appdata / ".projects/projects.yml", "dir: 'Z:\\nowhere'\n");
  RunResult again = run({"list"});
  EXPECT_NE(again.out.find("two"), std::string::npos) << again.out;
  fs::remove_all(appdata / "projects");
  fs::remove_all(appdata / ".projects");
}

TEST_F(WindowsTool, TerminalOpensWindowsTerminalInTheFolder) {
  f.file(winbin() / "wt.bat", batch({"\"" + print_args() + "\" %*"}));
  f.wrap([](std::vector<std::string> argv) {
    argv.front() = (windows_out() / "tool/tests/windows/terminal_probe.exe").string();
    argv.insert(argv.begin(), required_variable("VELMORA_WINE"));
    return argv;
  });
  const std::string folder = windows_path(f.root() / "my project");
  RunResult r = run({folder, "echo hi & pause"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[-d]\n[" + folder + "]\n[cmd]\n[/C]\n[echo hi & pause]\nstatus 0\n");
}

}  // namespace
