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
    // Wine reads the command line from this side in the locale's character set: UTF-8.
    f.env("LC_ALL", "C.UTF-8");
    fs::create_directories(winbin());
  }

  fs::path winbin() const { return f.root() / "winbin"; }
  static fs::path test_program(const std::string& name) { return windows_out() / "tool/tests/windows" / name; }
  static std::string print_args() { return windows_path(test_program("print_args.exe")); }

  // The tool run by a Windows parent that reports its whole exit code (see exit_code_parent).
  void through_windows_parent(std::vector<std::string> parent_options = {}) {
    f.wrap([parent_options](std::vector<std::string> argv) {
      argv.front() = windows_path(windows_out() / "velmora-projects.exe");
      argv.insert(argv.begin(), parent_options.begin(), parent_options.end());
      argv.insert(argv.begin(), {required_variable("VELMORA_WINE"), test_program("exit_code_parent.exe").string()});
      return argv;
    });
  }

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
  // The name users type, not the file's.
  EXPECT_NE(help.out.find("Usage: projects [OPTIONS] COMMAND [ARGS]...\n"), std::string::npos) << help.out;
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

// Windows has no signals: a 32-bit exit code, negative or beyond 255, is passed on unchanged.
TEST_F(WindowsTool, ExitCodesPassUnchangedToAWindowsParent) {
  through_windows_parent();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-1", "0xFFFFFFFF"}, {"3", "0x00000003"}, {"256", "0x00000100"}, {"-1073741819", "0xC0000005"}};
  for (const auto& [code, reported] : cases) {
    f.file(".project/finish.bat", batch({"exit /b " + code}));
    RunResult r = run({"finish"});
    EXPECT_EQ(r.out, "exit code " + reported + "\n") << code << ": " << r.err;
  }
}

TEST_F(WindowsTool, NonAsciiArgumentsAndCommandNamesArriveUnchanged) {
  f.file(".project/args.bat", batch({"\"" + print_args() + "\" %*"}))
      .file(".project/構築.bat", batch({"\"" + print_args() + "\" built %*"}))
      .file(".project/bâtir.bat", batch({"rem projects:help Bâtit tout", "\"" + print_args() + "\" %*"}));
  const std::vector<std::string> arguments = {"日本", "é", "naïve café", "Ωmega"};
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  RunResult r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const auto& argument : arguments) expected += "[" + argument + "]\n";
  EXPECT_EQ(r.out, expected);

  RunResult help = run({"--help"});
  EXPECT_NE(help.out.find("  構築 "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  bâtir "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(" Bâtit tout\n"), std::string::npos) << help.out;
  EXPECT_EQ(run({"構築", "日本"}).out, "[built]\n[日本]\n");
  EXPECT_EQ(run({"bâtir", "x"}).out, "[x]\n");
}

TEST_F(WindowsTool, AHelpCommentAfterAByteOrderMarkIsRead) {
  f.file(".project/build.bat", "\xEF\xBB\xBF@echo off\r\nrem projects:help Marked batch\r\n")
      .file(".project/lint.sh", "\xEF\xBB\xBF# projects:help Marked shell\n");
  RunResult help = run({"--help"});
  EXPECT_NE(help.out.find(help_row("build", "Marked batch")), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(help_row("lint", "Marked shell")), std::string::npos) << help.out;
}

// A console's Ctrl+Break reaches the tool and the script alike: the script decides, and the
// tool stays to end with its status instead of ending at once and leaving the script to run
// on by itself.
TEST_F(WindowsTool, CtrlBreakIsTheScriptsToAnswer) {
  fs::copy_file(test_program("break_waiter.exe"), winbin() / "bash.exe");
  f.file(".project/wait.sh", "# the stand-in bash waits for Ctrl+Break\n");
  const std::string started = windows_path(f.root() / "started");
  through_windows_parent({"--break-after", started});
  RunResult r = run({"wait", started});
  EXPECT_EQ(r.out, "break\nexit code 0x00000007\n") << r.err;
}

// The script and all it started belong to a job that ends with the tool.
TEST_F(WindowsTool, EndingTheToolEndsTheScript) {
  fs::copy_file(test_program("break_waiter.exe"), winbin() / "bash.exe");
  f.file(".project/wait.sh", "# the stand-in bash waits\n");
  const std::string started = windows_path(f.root() / "started");
  through_windows_parent({"--end-after", started});
  RunResult r = run({"wait", started});
  EXPECT_EQ(r.out, "the script ended with the program\nexit code 0x00000001\n") << r.err;
}

// The recipes start their programs themselves, at the paths they name, and a failing one ends
// the command with its status.
TEST_F(WindowsTool, PackageAndInstallStartTheirPrograms) {
  const fs::path inno = fs::path(required_variable("WINEPREFIX")) / "drive_c/Program Files (x86)/Inno Setup 6";
  fs::create_directories(inno);
  fs::copy_file(test_program("print_args.exe"), inno / "iscc.exe", fs::copy_options::overwrite_existing);
  fs::create_directories(f.project() / "dist");
  fs::copy_file(test_program("print_args.exe"), f.project() / "dist/velmoraprojects-x64.exe");
  f.file("build/inno/projects.iss", "; setup script\r\n");

  struct Case {
    std::string command, status, line, out;
    int expected;
  };
  const std::string installer = "dist\\velmoraprojects-x64.exe /VERYSILENT /SUPPRESSMSGBOXES /SP- /NORESTART";
  const std::string compiler = "\"C:\\Program Files (x86)\\Inno Setup 6\\iscc.exe\" build\\inno\\projects.iss";
  const std::vector<Case> cases = {
      {"package", "0", compiler, "[build\\inno\\projects.iss]\n", 0},
      {"install", "0", installer, "[/VERYSILENT]\n[/SUPPRESSMSGBOXES]\n[/SP-]\n[/NORESTART]\n", 0},
      {"install", "5", installer,
       "[/VERYSILENT]\n[/SUPPRESSMSGBOXES]\n[/SP-]\n[/NORESTART]\nError: " + installer + " failed (exit status 5)\n", 5},
  };
  for (const auto& c : cases) {
    f.env("PRINT_ARGS_STATUS", c.status);
    RunResult r = run({c.command});
    EXPECT_EQ(r.status, c.expected) << c.command << ": " << r.err;
    EXPECT_EQ(r.out, windows_path(f.project()) + " $ " + c.line + "\n" + c.out) << c.command;
  }
  fs::remove_all(inno);
}

// Where a project lacks a lifecycle script, the refusal names the scripts Windows runs.
TEST_F(WindowsTool, RefusalsNameBatchScripts) {
  f.file(".project/build.bat", batch({"echo built"}));
  const std::pair<std::string, std::string> cases[] = {
      {"package", "(e.g. .project/package.bat or .project/package.windows.bat)"},
      {"reinstall", "add e.g. .project/package.bat and/or .project/install.bat (or platform variants)"},
  };
  for (const auto& [command, named] : cases) {
    SCOPED_TRACE(command);
    RunResult r = run({command});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(".sh"), std::string::npos) << r.out;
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
  // Native paths, each backslash once.
  EXPECT_NE(r.out.find("\ndir:     '" + windows_path(f.root() / "code") + "'\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nresolved:'" + windows_path(f.root() / "code") + "'\n"), std::string::npos) << r.out;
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

TEST_F(WindowsTool, ListShowsAHomeFolderInWindowsForm) {
  const fs::path appdata = wine_appdata();
  // Wine gives its programs the prefix's user folder as their home (USERPROFILE).
  const fs::path home = appdata.parent_path().parent_path();
  const fs::path code = home / "velmora-cödé";
  fs::remove_all(appdata / "projects");
  cli_test::write_file(appdata / "projects/projects.yml", "dir: '~/velmora-cödé'\n");
  fs::create_directories(code / "prøjekt");
  f.unset_env("HOME");
  RunResult r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nresolved:'C:\\users\\" + home.filename().string() + "\\velmora-cödé'\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n  prøjekt\n"), std::string::npos) << r.out;
  fs::remove_all(appdata / "projects");
  fs::remove_all(code);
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
