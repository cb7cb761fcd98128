/*
 * Tests qel::shell, qel::sudoshell and qel::is_root. Most cases run the helpers inside the
 * separate shell_probe program, at the path SHELL_PROBE, in a scratch folder. That way its
 * standard output, standard error and status can be read, and its folder changes cannot touch the
 * test runner. Text is folded into one line, with every run of blanks made a single space, echoed
 * as "FOLDER $ LINE" and run through sh. The result is the exit status, negative for a signal. A
 * cd command only changes the program's folder and yields std::nullopt, so those cases run
 * in-process under ShellCd. sudoshell puts "sudo -H" in front unless told the user is root, with
 * "-A" first when SUDO_ASKPASS is non-empty.
 */
#include "qel/error.h"
#include "qel/shell/shell.h"

#include "qel/shell/process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qel_test::read_text;
using qel_test::TempFolder;
using qel_test::write_script;

// Runs the helpers in a program of their own (see shell_probe.cpp), in a scratch folder,
// with a `sudo` on PATH that records its arguments and ends with status 5.
class ShellProbe : public ::testing::Test {
 protected:
  // cwd is canonical because the echoed prompt shows the resolved folder. The recorder sudo writes
  // its arguments to SUDO_RECORD and exits 5, so a test can tell that sudo's status came back.
  // SUDO_ASKPASS is removed so the caller's setting cannot add "-A".
  void SetUp() override {
    cwd = fs::canonical(folder.path()).string();
    write_script(folder / "bin/sudo", "printf '%s\\n' \"$@\" > \"$SUDO_RECORD\"\nexit 5\n");
    env = qel::current_environment();
    env["PATH"] = (folder / "bin").string() + ":" + env["PATH"];
    env["SUDO_RECORD"] = (folder / "sudo-args").string();
    env.erase("SUDO_ASKPASS");
  }

  // The probe gets an explicit environment, with the recorder first on PATH, and both output
  // streams are captured.
  qel::ProcessResult probe(const std::string& mode, const std::vector<std::string>& args) {
    std::vector<std::string> argv{SHELL_PROBE, mode};
    argv.insert(argv.end(), args.begin(), args.end());
    return qel::run_process(
        {.argv = argv, .cwd = folder.path(), .env = env, .capture_stdout = true, .capture_stderr = true});
  }

  // The echo line each helper prints before running: folder, " $ ", the command, newline.
  std::string prompt(const std::string& line) const { return cwd + " $ " + line + "\n"; }

  TempFolder folder;
  std::string cwd;
  qel::Environment env;
};

struct EchoCase {
  const char* name;
  std::string text;
  // The folded form, where blank runs collapse to one space.
  std::string line;    // what the echo shows and sh runs
  std::string output;  // what the command itself prints
  int status;
};

class ShellEcho : public ShellProbe, public ::testing::WithParamInterface<EchoCase> {};

// The command's own output follows the echo. rfind takes the last "=> " report, so anything
// written earlier on standard error is skipped.
TEST_P(ShellEcho, EchoesTheFoldedLineThenRunsItThroughSh) {
  const auto& c = GetParam();
  auto r = probe("shell", {c.text});
  EXPECT_EQ(r.out, prompt(c.line) + c.output);
  EXPECT_EQ(r.err.substr(r.err.rfind("=> ")), "=> " + std::to_string(c.status) + "\n");
}

// Folding does not respect quotes: 'x   y' shrinks to 'x y'. An escaped blank keeps one escaped
// blank. An unknown command gets sh's 127, and SIGTERM to the shell comes back as -15.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShellEcho,
    ::testing::Values(
        EchoCase{"plain", "printf '%s|' a", "printf '%s|' a", "a|", 0},
        EchoCase{"blank_runs_shrink_even_inside_quotes", "printf   '%s|'    'x   y'", "printf '%s|' 'x y'", "x y|", 0},
        EchoCase{"lines_become_one_line", "printf '%s|'\n    one\n    two\n", "printf '%s|' one two", "one|two|", 0},
        EchoCase{"tabs_and_outer_blanks", " \tprintf '%s|' tab\tseparated  ", "printf '%s|' tab separated",
                 "tab|separated|", 0},
        EchoCase{"escaped_blank_stays_escaped", "printf '%s|' a\\   b", "printf '%s|' a\\ b", "a b|", 0},
        EchoCase{"failure_is_a_status", "exit 3", "exit 3", "", 3},
        EchoCase{"unknown_command_gets_the_shells_status", "no-such-command-here", "no-such-command-here", "", 127},
        EchoCase{"signal_is_negative", "kill -TERM $$", "kill -TERM $$", "", -15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellProbe, JoinsListFragmentsWithoutSplittingOrQuotingThem) {
  // Fragments are joined with one space each and neither split nor quoted, so 'x   y' keeps its
  // three blanks, unlike the text form.
  auto r = probe("shell-list", {"printf '%s|'", "a b", "'x   y'"});
  EXPECT_EQ(r.out, prompt("printf '%s|' a b 'x   y'") + "a|b|x   y|");
  EXPECT_EQ(r.err, "=> 0\n");
}

TEST_F(ShellProbe, CdChangesTheFolderOfLaterCommandsAndRunsNothing) {
  fs::create_directory(folder / "build");
  // The whole first text is taken as a cd: it prints no echo, reports none, and the "&& touch"
  // part never runs. The next echo shows the new folder.
  auto r = probe("shell", {"cd build && touch marker", "pwd"});
  EXPECT_EQ(r.out, cwd + "/build $ pwd\n" + cwd + "/build\n");
  EXPECT_EQ(r.err, "=> none\n=> 0\n");
  EXPECT_FALSE(fs::exists(folder / "marker"));
  EXPECT_FALSE(fs::exists(folder / "build/marker"));
}

TEST_F(ShellProbe, BadCommandsFailBeforeAnythingIsEchoedOrRun) {
  // Empty or blank text, and cd without a folder, all throw before any echo. The probe turns the
  // throw into status 1 and an "error: " line.
  for (const std::string text : {"", " \n\t ", "cd", "  cd  "}) {
    SCOPED_TRACE("text: '" + text + "'");
    auto r = probe("shell", {text});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
  }
  // An empty fragment list is refused the same way.
  auto r = probe("shell-list", {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

struct SudoCase {
  const char* name;
  std::string mode;
  std::vector<std::string> args;
  std::optional<std::string> askpass;
  std::string line;      // the echoed and run line
  // One argument per line, as the recorder's printf writes them.
  std::string recorded;  // the arguments our recorder `sudo` received, one a line
};

class Sudoshell : public ShellProbe, public ::testing::WithParamInterface<SudoCase> {};

// The command never runs, because the recorder sudo stands in its place. Its status 5 is what the
// helper returns.
TEST_P(Sudoshell, PutsSudoAndItsFlagsInFront) {
  const auto& c = GetParam();
  if (c.askpass) env["SUDO_ASKPASS"] = *c.askpass;
  auto r = probe(c.mode, c.args);
  EXPECT_EQ(r.out, prompt(c.line));
  EXPECT_EQ(r.err, "=> 5\n");
  EXPECT_EQ(read_text(folder / "sudo-args"), c.recorded);
}

// "-A" comes before "-H", and an empty SUDO_ASKPASS counts as unset. In list form, the first
// fragment equal to "sudo" is removed wherever it stands, and later ones stay. In text form the
// whole text is one fragment, so "sudo make install" keeps its own "sudo".
INSTANTIATE_TEST_SUITE_P(
    Commands, Sudoshell,
    ::testing::Values(
        SudoCase{"text", "sudoshell", {"apt update"}, std::nullopt, "sudo -H apt update", "-H\napt\nupdate\n"},
        SudoCase{"askpass", "sudoshell", {"apt update"}, "/usr/bin/ssh-askpass", "sudo -A -H apt update",
                 "-A\n-H\napt\nupdate\n"},
        SudoCase{"empty_askpass_counts_as_unset", "sudoshell", {"apt update"}, "", "sudo -H apt update",
                 "-H\napt\nupdate\n"},
        SudoCase{"sudo_fragment_is_dropped", "sudoshell-list", {"sudo", "make", "install"}, std::nullopt,
                 "sudo -H make install", "-H\nmake\ninstall\n"},
        SudoCase{"only_the_first_sudo_fragment", "sudoshell-list", {"make", "sudo", "x", "sudo"}, std::nullopt,
                 "sudo -H make x sudo", "-H\nmake\nx\nsudo\n"},
        SudoCase{"text_is_one_fragment", "sudoshell", {"sudo make install"}, std::nullopt, "sudo -H sudo make install",
                 "-H\nsudo\nmake\ninstall\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellProbe, SudoshellAsRootRunsTheCommandAsShellWould) {
  // As root there is no sudo in front. The line is folded and run through sh exactly as shell
  // would, and the recorder file is never created.
  auto r = probe("sudoshell-root", {"printf   '%s|' sudo"});
  EXPECT_EQ(r.out, prompt("printf '%s|' sudo") + "sudo|");
  EXPECT_EQ(r.err, "=> 0\n");
  EXPECT_FALSE(fs::exists(folder / "sudo-args"));
}

// What the probe writes when its standard output is a terminal.
std::string on_terminal(const fs::path& cwd, const char* no_color) {
  int master = -1;
  // forkpty gives the child a pseudo-terminal as its standard streams, so the probe sees a
  // terminal. master is the end this process reads.
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    // 126 and 127 mark a child that could not enter the folder or start the probe.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (no_color) ::setenv("NO_COLOR", no_color, 1);
    else ::unsetenv("NO_COLOR");
    ::execl(SHELL_PROBE, SHELL_PROBE, "shell", "true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(master, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return output;
}

// NO_COLOR unset or empty gives the coloured echo: a grey prompt and a cyan command. Any non-empty
// value, here "1", gives plain text.
TEST_F(ShellProbe, EchoIsColouredOnlyOnATerminalWithoutNoColor) {
  // The terminal turns each line end into CR LF.
  const std::string coloured = "\x1b[90m" + cwd + " $ \x1b[0m\x1b[36mtrue\x1b[0m\r\n";
  const std::string plain = cwd + " $ true\r\n";
  EXPECT_TRUE(on_terminal(folder.path(), nullptr).starts_with(coloured));
  EXPECT_TRUE(on_terminal(folder.path(), "").starts_with(coloured));
  EXPECT_TRUE(on_terminal(folder.path(), "1").starts_with(plain));
  // Through a pipe, as the GUI reads the tool, there are no escape codes at all.
  EXPECT_EQ(probe("shell", {"true"}).out, prompt("true"));
}

// The cd form changes this very program's folder, so these run in-process.
class ShellCd : public ::testing::Test {
 protected:
  // The in-process cd changes the test runner's own folder, so TearDown always restores it.
  void SetUp() override { start = fs::current_path(); }
  void TearDown() override { fs::current_path(start); }
  TempFolder folder;
  fs::path start;
};

TEST_F(ShellCd, ChangesTheProgramsFolderAndReturnsNothing) {
  fs::create_directory(folder / "a b");
  // Only the first word after cd is used, and the rest are ignored. The result is std::nullopt,
  // not a status.
  EXPECT_EQ(qel::shell("cd " + folder.path().string() + " ignored words"), std::nullopt);
  EXPECT_EQ(fs::current_path(), fs::canonical(folder.path()));
  // In list form the fragment after "cd" is the folder as given, blank included.
  EXPECT_EQ(qel::shell(std::vector<std::string>{"cd", "a b"}), std::nullopt);
  EXPECT_EQ(fs::current_path(), fs::canonical(folder / "a b"));
}

TEST_F(ShellCd, TakesTheFolderLiterallyAndStaysPutWhenItCannotEnter) {
  fs::current_path(folder.path());
  fs::create_directory(folder / "real");
  // The folder word is used literally: "~" is not expanded and quotes are not removed, so none of
  // these folders exists. Each fails with filesystem_error and leaves the folder unchanged.
  for (const std::string text : {"cd missing", "cd ~", "cd 'real'", "cd \"real\""}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(qel::shell(text), fs::filesystem_error);
    EXPECT_EQ(fs::current_path(), fs::canonical(folder.path()));
  }
  // A list holding only "cd" has no folder and is refused with qel::Error.
  EXPECT_THROW(qel::shell(std::vector<std::string>{"cd"}), qel::Error);
}

TEST(IsRoot, GoesByTheAccountNameAndIsFalseOffPosix) {
  // Windows and any other system always count as not root.
  EXPECT_FALSE(qel::is_root(qel::Platform::Windows));
  EXPECT_FALSE(qel::is_root(qel::Platform::Other));
  // The positive checks need a real root account, so a test run as any other user stops here.
  if (::getuid() != 0) {
    EXPECT_FALSE(qel::is_root());
    return;
  }
  EXPECT_TRUE(qel::is_root(qel::Platform::Linux));
  EXPECT_TRUE(qel::is_root(qel::Platform::MacOS));
  // The same program under another account.
  pid_t pid = ::fork();
  // The child drops to another user id and reports through its exit code: 2 if setuid fails, 1 if
  // is_root still says yes, 0 otherwise.
  if (pid == 0) ::_exit(::setuid(65534) != 0 ? 2 : qel::is_root() ? 1 : 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
