/*
 * Tests how a command is opened in a new terminal window. terminal_launch only builds the launch:
 * an argv and, for macOS, text for standard input. qel::terminal starts that launch and returns a
 * status. On Linux it takes the first of ghostty, gnome-terminal and xterm found executable in the
 * given search path, then runs bash -c with a line that enters the quoted folder and evals the
 * quoted command. macOS feeds an AppleScript to osascript, and Windows runs wt with the folder and
 * command as arguments. TerminalRun puts recording launchers first on PATH, so the built lines can
 * be run and their results checked.
 */
#include "qel/shell/terminal.h"

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qel::Platform;
using qel::terminal_launch;
using qel_test::read_text;
using qel_test::TempFolder;
using qel_test::write_script;

using Argv = std::vector<std::string>;

struct EmulatorCase {
  const char* name;
  std::vector<std::string> installed;
  // Expected first arguments; bash, -c and the run line follow.
  Argv head;  // the launcher and the argument that introduces the command
};

class TerminalChoice : public ::testing::TestWithParam<EmulatorCase> {};

TEST_P(TerminalChoice, TakesTheFirstOfGhosttyGnomeTerminalXterm) {
  TempFolder bin;
  // Each test gets its own bin folder, holding only the launchers the case lists.
  for (const auto& program : GetParam().installed) write_script(bin / program, "exit 0\n");
  // Present but not executable: not a candidate.
  qel_test::write_text(bin / "ghostty.txt", "");
  // The last argument is the search path to look in, here only the scratch bin.
  auto launch = terminal_launch("/work", "make", Platform::Linux, bin.path().c_str());
  Argv expected = GetParam().head;
  expected.insert(expected.end(), {"bash", "-c"});
  // The argv is the head, then "bash", "-c" and one run line.
  ASSERT_EQ(launch.argv.size(), expected.size() + 1);
  EXPECT_EQ(Argv(launch.argv.begin(), launch.argv.end() - 1), expected);
  // Only the start of the run line is checked here: cd into the single-quoted folder, then eval of
  // the single-quoted command in a subshell.
  EXPECT_TRUE(launch.argv.back().starts_with("cd '/work' ; (eval 'make')")) << launch.argv.back();
  EXPECT_EQ(launch.stdin_data, std::nullopt);
}

// The preference order holds whatever order the programs were installed in.
INSTANTIATE_TEST_SUITE_P(
    Linux, TerminalChoice,
    ::testing::Values(EmulatorCase{"xterm", {"xterm"}, {"xterm", "-e"}},
                      EmulatorCase{"gnome_terminal_before_xterm", {"xterm", "gnome-terminal"}, {"gnome-terminal", "--"}},
                      EmulatorCase{"ghostty_first", {"xterm", "gnome-terminal", "ghostty"}, {"ghostty", "-e"}},
                      EmulatorCase{"ghostty_before_xterm", {"xterm", "ghostty"}, {"ghostty", "-e"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalLaunch, FailsWithoutAnEmulatorOrOnAnotherSystem) {
  TempFolder bin;
  // An executable konsole is not one of the candidates.
  write_script(bin / "konsole", "exit 0\n");
  try {
    terminal_launch("/work", "make", Platform::Linux, bin.path().c_str());
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No terminal emulator found (tried ghostty, gnome-terminal, xterm)");
  }
  // For any system other than Linux, macOS and Windows, it throws without looking for programs.
  EXPECT_THROW(terminal_launch("/work", "make", Platform::Other), std::runtime_error);
}

// A folder holding a blank and a single quote, and the command as given.
TEST(TerminalLaunch, BuildsEachSystemsForm) {
  // A folder with a blank and a single quote exercises the quoting.
  const fs::path folder = "/p/a b'c";
  TempFolder bin;
  write_script(bin / "xterm", "exit 0\n");
  auto linux = terminal_launch(folder, "make test", Platform::Linux, bin.path().c_str()).argv;
  ASSERT_EQ(linux.size(), 5u);
  EXPECT_EQ(Argv(linux.begin(), linux.begin() + 4), (Argv{"xterm", "-e", "bash", "-c"}));
  // The quote is closed, escaped and reopened: b'c becomes 'b'\''c'.
  EXPECT_TRUE(linux[4].starts_with(R"(cd '/p/a b'\''c' ; (eval 'make test'))")) << linux[4];

  auto mac = terminal_launch(folder, "echo \"hi\"", Platform::MacOS);
  EXPECT_EQ(mac.argv, Argv{"osascript"});
  // The AppleScript string escapes each backslash and double quote with a backslash, so '\''
  // becomes '\\'' and "hi" becomes \"hi\".
  EXPECT_EQ(mac.stdin_data, R"(tell application "Terminal" to do script "cd '/p/a b'\\''c'; eval 'echo \"hi\"'; exit")");

  auto windows = terminal_launch(R"(C:\My Projects\it's)", "build.bat", Platform::Windows);
  // On Windows the folder and command go through as separate arguments, with no quoting.
  EXPECT_EQ(windows.argv, (Argv{"wt", "-d", R"(C:\My Projects\it's)", "cmd", "/C", "build.bat"}));
  EXPECT_EQ(windows.stdin_data, std::nullopt);
}

// Launchers that stand in for the real ones, on PATH for the test's duration.
class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The caller's PATH is kept so TearDown can put it back.
    old_path = std::getenv("PATH");
    ::setenv("PATH", ((root / "bin").string() + ":" + old_path).c_str(), 1);
    fs::create_directories(project);
  }
  void TearDown() override { ::setenv("PATH", old_path.c_str(), 1); }

  TempFolder root;
  std::string old_path;
  // canonical because pwd prints the resolved folder. The name's quote, double quotes and
  // backslash test every level of quoting.
  fs::path project = fs::canonical(root.path()) / "my project's \"dir\" \\ here";
  fs::path result = root / "result";
  // The command records the folder it ran in, then ends with 7 so a status can be traced.
  std::string command = "pwd > " + qel::shell_quote(result.string()) + "; exit 7";
};

TEST_F(TerminalRun, LinuxRunLineLandsInTheFolderAndTheStatusComesBack) {
  // xterm -e PROGRAM ARGS...: record the arguments, then run what the window would run,
  // with what it shows kept in a file and a user who presses Enter at once.
  write_script(root / "bin/xterm",
               "dir=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > \"$dir/args\"\nshift\n"
               "echo | \"$@\" > \"$dir/window\"\n");
  // The 7 returned is the command's status, carried out through the run line and the launcher.
  EXPECT_EQ(qel::terminal(project, command, Platform::Linux), 7);
  EXPECT_EQ(read_text(result), project.string() + "\n");
  EXPECT_TRUE(read_text(root / "bin/args").starts_with("-e\nbash\n-c\ncd '"));
}

TEST_F(TerminalRun, LinuxWindowWaitsForEnterOnlyAfterAFailure) {
  struct Case {
    std::string command;
    int status;
    std::string window;
  } cases[] = {
      {"echo done", 0, "done\n"},
      {"echo broken >&2; false", 1, "\nPress Enter to close\n"},
      {"exit 3", 3, "\nPress Enter to close\n"},
      // Text that would reach into the lines around it if it were pasted in.
      {"echo kept # a note", 0, "kept\n"},
      {"echo 'open", 2, "\nPress Enter to close\n"},
      {"echo one\necho two \\", 0, "one\ntwo \\\n"},
  };
  write_script(root / "bin/xterm", "exit 0\n");
  for (const auto& c : cases) {
    auto launch = terminal_launch(project, c.command, Platform::Linux);
    auto run_line = launch.argv.back();
    // The run line is given "\n" on standard input to answer the Enter prompt.
    auto shown = qel::run_process({.argv = {"bash", "-c", run_line}, .capture_stdout = true, .stdin_data = "\n"});
    EXPECT_EQ(shown.status, c.status) << c.command;
    EXPECT_EQ(shown.out, c.window) << c.command;
  }
}

TEST_F(TerminalRun, MacosScriptReachesOsascriptAndItsRunLineLandsInTheFolder) {
  write_script(root / "bin/osascript", "cat > \"$(dirname \"$0\")/stdin\"\n");
  auto launch = terminal_launch(project, command, Platform::MacOS);
  // Here the 0 is the recorder osascript's own status, not the command's.
  EXPECT_EQ(qel::terminal(project, command, Platform::MacOS), 0);
  EXPECT_EQ(read_text(root / "bin/stdin"), launch.stdin_data);

  // Undo the AppleScript string escapes and run the line the way Terminal would.
  const std::string head = "tell application \"Terminal\" to do script \"";
  const std::string& script = *launch.stdin_data;
  ASSERT_TRUE(script.starts_with(head) && script.ends_with("\""));
  std::string run_line;
  // Skips each escaping backslash and keeps the character after it, stopping before the closing
  // quote.
  for (size_t i = head.size(); i + 1 < script.size(); ++i) {
    if (script[i] == '\\') ++i;
    run_line += script[i];
  }
  // Run directly, the line lands in the folder and ends with the command's 7.
  EXPECT_EQ(qel::run_process({.argv = {"bash", "-c", run_line}}).status, 7);
  EXPECT_EQ(read_text(result), project.string() + "\n");
}

TEST_F(TerminalRun, LauncherThatCannotStartIsASpawnError) {
  // With no wt to start, the launch fails as qel::SpawnError.
  EXPECT_THROW(qel::terminal(project, "dir", Platform::Windows), qel::SpawnError);
}

}  // namespace
