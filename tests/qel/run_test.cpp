/*
 * Tests qel::utilities::shell, which runs a command without any shell. Text is split into words by
 * shell quoting rules but nothing is expanded, and a vector of words is used as given. Before
 * running, it prints "FOLDER $ COMMAND" on standard output, then returns the command's exit
 * status. The fixture captures that echo, and the recorder command writes each word it receives on
 * a line of its own.
 */
#include "qel/error.h"
#include "qel/utilities/run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qel/shell/process.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::utilities::shell;
using qel_test::read_text;

class ShellFreeRun : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
  // out becomes $0 of the recorder's bash -c script, and the words after it become "$@".
  std::string out = (root / "words").string();
  // Writes each argument it receives on a line of its own into `out`.
  std::string record = "bash -c 'printf \"%s\\n\" \"$@\" > \"$0\"' " + out;

  // The parameter is auto, so each call reaches the shell overload for its argument's type:
  // string_view or vector.
  std::pair<int, std::string> run(auto command) {
    ::testing::internal::CaptureStdout();
    int status = shell(command);
    return {status, ::testing::internal::GetCapturedStdout()};
  }
};

TEST_F(ShellFreeRun, SplitsTextByShellQuotingWithoutExpanding) {
  struct Case {
    std::string args, words;
  } cases[] = {
      {"'a b' \"c d\" e\\ f", "a b\nc d\ne f\n"},
      {"  spaced\t\tout  ", "spaced\nout\n"},
      {"$HOME '*' ~ \"$(id)\"", "$HOME\n*\n~\n$(id)\n"},
      {"\"say \\\"hi\\\"\" 'it'\\''s'", "say \"hi\"\nit's\n"},
  };
  for (const auto& c : cases) {
    std::string command = record + " " + c.args;
    auto [status, echoed] = run(std::string_view(command));
    EXPECT_EQ(status, 0);
    // The echo repeats the command text exactly as given, not its split and re-quoted words.
    EXPECT_EQ(echoed, fs::current_path().string() + " $ " + command + "\n");
    EXPECT_EQ(read_text(out), c.words) << c.args;
  }
}

TEST_F(ShellFreeRun, WordsAreUsedAsGivenAndTheStatusComesBack) {
  auto [status, echoed] = run(std::vector<std::string>{"bash", "-c", "exit 7"});
  EXPECT_EQ(status, 7);
  EXPECT_EQ(echoed, fs::current_path().string() + " $ bash -c exit 7\n");
  // The word after the script becomes bash's $0 and arrives intact, despite its ';' and "$(two)".
  EXPECT_EQ(shell({"bash", "-c", "printf '%s' \"$0\" > " + out, "one word; not $(two)"}), 0);
  EXPECT_EQ(read_text(out), "one word; not $(two)");
}

TEST_F(ShellFreeRun, HasNoCdForm) {
  auto before = fs::current_path();
  try {
    // cd is not handled here: it is looked up as a program. Whether that fails or runs, the test's
    // own folder stays the same.
    shell("cd /");
  } catch (const qel::SpawnError&) {
    // no program named cd on this system
  }
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(ShellFreeRun, RefusesCommandsWithoutWordsOrWithAnOpenQuote) {
  // An empty command, one of only blanks, or an open quote throws qel::Error, and nothing is
  // echoed first.
  for (std::string bad : {"", "   ", "echo 'open"}) {
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(shell(std::string_view(bad)), qel::Error) << bad;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << bad;
  }
}
