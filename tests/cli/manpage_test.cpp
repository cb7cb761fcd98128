// The manual page as the build writes it: man renders it without a warning, and it holds
// every command the tool offers, with its arguments, and the sections a reader looks for.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "qel/shell/process.h"
#include "tests/support/cli_fixture.h"

namespace {

std::string rendered_page(std::string& warnings) {
  qel::Environment env = qel::current_environment();
  env["MANWIDTH"] = "80";
  env["LANG"] = env["LC_ALL"] = "C.UTF-8";
  auto r = qel::run_process({.argv = {"man", "--warnings", "-l", VELMORA_SHARE_DIR "/man/man1/projects.1"},
                             .env = env,
                             .capture_stdout = true,
                             .capture_stderr = true,
                             .stdin_data = ""});
  EXPECT_EQ(r.status, 0) << r.err;
  warnings = r.err;
  return r.out;
}

TEST(ManualPage, RendersWithoutWarningsAndCoversEveryCommand) {
  if (!qel::find_program("man")) GTEST_SKIP() << "man is missing";
  std::string warnings;
  std::string page = rendered_page(warnings);
  EXPECT_EQ(warnings, "");

  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "PROJECT SCRIPTS", "FILES",
                              "ENVIRONMENT", "EXIT STATUS", "SHELL COMPLETION"})
    EXPECT_NE(page.find("\n" + std::string(heading) + "\n"), std::string::npos) << heading;

  // Every command the tool offers outside a project, as the completion listing names it.
  cli_test::Fixture outside;
  std::istringstream listing(outside.args({"__commands"}).run().out);
  int commands = 0;
  for (std::string line; std::getline(listing, line); ++commands) {
    std::string name = line.substr(0, line.find('\t'));
    if (name == "repos") name = "repos clone";
    EXPECT_NE(page.find("\n       " + name), std::string::npos) << name;
  }
  EXPECT_GT(commands, 10);

  for (const char* detail : {"create NAME", "push [MACHINES]...", "repos clone PROJECT", "completions SHELL",
                             "git_token", "deploy_host",
                             "CONVOY_BIN", "NO_COLOR", "127", "# projects:help", "run_TESTS"})
    EXPECT_NE(page.find(detail), std::string::npos) << detail;
}

}  // namespace
