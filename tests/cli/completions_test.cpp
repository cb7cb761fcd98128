// Shell completion on the built tool: the hidden listings the scripts call, and the scripts
// themselves in real bash, zsh and fish, in a project whose names hold blanks and shell
// characters. Bash and zsh are also driven on a pseudo-terminal, the way a user presses Tab.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using Lines = std::vector<std::string>;

namespace {

Lines lines_of(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A project whose commands cover the cases: variants, a description with a tab, blanks
// and shell characters in names, and a script that stands in for a tool command.
class CompletionProject : public Fixture {
 public:
  CompletionProject() {
    script("build.sh", "echo build\n", "Builds the app");
    script("build.web.sh", "echo web\n");
    script("build.mobile.sh", "echo mobile\n");
    script("deploy staging.sh", "echo staging\n", "Ships\tto staging");
    script("say$hi;(ok).sh", "echo hi\n");
    script("create.sh", "echo create\n", "Makes a project here");
    // After a command, file names complete too.
    file("notes.txt", "a file to hand to a script\n");
    // `projects` on the search path is what the scripts call.
    fs::create_symlink(built_tool(), bin() / "projects");
  }

  // Runs another program (its path and arguments) in the project.
  cli_test::RunResult run_program(Lines argv) {
    tool(argv.front());
    argv.erase(argv.begin());
    return args(argv).run();
  }
};

TEST(CompletionListing, OneLinePerCommandWithVariantsAndDescription) {
  CompletionProject project;
  auto r = project.args({"__commands"}).run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Name -> the rest of its line. The tool's own commands keep their help texts, which the
  // help screen's tests hold; here only that they are there.
  std::map<std::string, std::string> rest;
  Lines names;
  for (const std::string& line : lines_of(r.out)) {
    names.push_back(line.substr(0, line.find('\t')));
    rest[names.back()] = line.substr(line.find('\t') + 1);
  }
  // The tool's own init, install, package and update refuse in a project without such scripts
  // and are not offered; reinstall runs the project's scripts and is.
  EXPECT_EQ(names, (Lines{"build", "clone", "completions", "create", "deploy staging", "gui", "list", "new",
                          "push", "reinstall", "repos", "say$hi;(ok)"}));
  EXPECT_EQ(rest["build"], "mobile/web\tBuilds the app");
  EXPECT_EQ(rest["create"], "\tMakes a project here") << "the project's script stands in for the tool's command";
  EXPECT_EQ(rest["deploy staging"], "\tShips to staging");
  EXPECT_EQ(rest["say$hi;(ok)"], "\tSay$hi;(ok)");
  EXPECT_EQ(rest["repos"].substr(0, 6), "clone\t");
  EXPECT_EQ(rest["completions"].substr(0, 14), "bash/zsh/fish\t");
  for (const char* name : {"clone", "gui", "list", "push"}) EXPECT_GT(rest[name].size(), 10u) << name;
  EXPECT_FALSE(r.file("home/.cache/projects/last")) << "a Tab press is not a run";
}

// Outside a project the tool's own lifecycle commands are offered, but not reinstall, which
// needs a project's scripts.
TEST(CompletionListing, OffersOnlyTheLifecycleCommandsThatCanRunHere) {
  Fixture bare;
  auto r = bare.args({"__commands"}).run();
  Lines names;
  for (const std::string& line : lines_of(r.out)) names.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(names, (Lines{"clone", "completions", "create", "deploy", "gui", "init", "install", "list", "new", "package",
                          "push", "repos", "update"}));
}

TEST(CompletionListing, LeavesOutNamesThatHoldControlCharacters) {
  Fixture project;
  project.script("ok.sh", "", "Fine\x1b[31m red").script("bad\x1b.sh", "").script("run.a\rb.sh", "");
  auto r = project.args({"__commands"}).run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ok\t\tFine?[31m red\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nrun\t\tRun\n"), std::string::npos) << r.out;
  for (char c : r.out) EXPECT_TRUE(c == '\t' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST(CompletionListing, HostsComeFromConvoyWhereItAnswers) {
  struct Case {
    const char* what;
    std::string convoy_body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"names first on each line", "printf 'web1 /srv/app\\n# all machines\\n\\n  db-2\\t/opt/app\\nlast'\n",
       "web1\ndb-2\nlast\n"},
      {"a failing convoy", "echo web1; exit 3\n", ""},
      {"control characters", "printf 'ok\\nb\\033ad /x\\n'\n", "ok\n"},
  };
  for (const Case& c : cases) {
    Fixture project;
    project.program("convoy-stand-in", "[ \"$*\" = hosts ] || exit 9\n" + c.convoy_body)
        .env("CONVOY_BIN", (project.bin() / "convoy-stand-in").string());
    auto r = project.args({"__hosts"}).run();
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.expected) << c.what;
  }

  Fixture missing;
  EXPECT_EQ(missing.args({"__hosts"}).env("CONVOY_BIN", "/nonexistent/convoy").run().out, "");

  Fixture shadowed;
  shadowed.script("push.sh", "").program("convoy", "echo web1\n").env("CONVOY_BIN", (shadowed.bin() / "convoy").string());
  EXPECT_EQ(shadowed.args({"__hosts"}).run().out, "") << "a project's own push takes no machine names";
}

// Machines, then groups: `projects push web` is as good as naming its machines.
TEST(CompletionListing, HostsOfTheRealConvoy) {
  Fixture project;
  project.file(project.root() / "hosts.yml", "all:\n  hosts:\n    web1: {project_dir: /srv/app}\n    db-2: {}\n"
                                             "  children:\n    web:\n      hosts: {web1: {}}\n")
      .env("CONVOY_INVENTORY", (project.root() / "hosts.yml").string())
      .env("CONVOY_BIN", VELMORA_DIST_DIR "/convoy");
  auto r = project.args({"__hosts"}).run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "db-2\nweb1\nweb\n");
}

TEST(CompletionScript, EveryShellReadsItsOwnScript) {
  const std::vector<Lines> checkers = {{"bash", "bash", "-n"}, {"zsh", "zsh", "-n"}, {"fish", "fish", "--no-execute"}};
  for (const Lines& checker : checkers) {
    if (!qel::find_program(checker[1])) GTEST_SKIP() << checker[1] << " is missing";
    Fixture project;
    auto r = project.args({"completions", checker[0]}).run();
    ASSERT_EQ(r.status, 0) << r.err;
    project.file("script", r.out);
    auto parsed = qel::run_process({.argv = {checker[1], checker[2], (project.project() / "script").string()},
                                    .capture_stderr = true});
    EXPECT_EQ(parsed.status, 0) << checker[0] << ": " << parsed.err;
  }
}

TEST(CompletionScript, RefusesAnUnknownShell) {
  Fixture project;
  auto r = project.args({"completions", "tcsh"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: no completion for the shell 'tcsh' (choose bash, zsh or fish)\n");
}

// Bash, the way it calls the function: COMP_WORDS as typed, COMP_CWORD the word under the
// cursor; the answers are COMPREPLY.
TEST(BashCompletion, CompletesCommandsVariantsAndQuotedNames) {
  CompletionProject project;
  project.program("convoy", "printf 'web1 /srv\\nweb2 /srv\\n'\n").env("CONVOY_BIN", (project.bin() / "convoy").string());
  auto registered = project.run_program({"/bin/bash", "-c", "source <(projects completions bash) && complete -p projects"});
  EXPECT_EQ(registered.out, "complete -o default -F _projects projects\n") << registered.err;

  struct Case {
    Lines words;  // as typed; the last one is under the cursor
    Lines replies;
  };
  const std::vector<Case> cases = {
      {{"bu"}, {"build"}},
      {{"build", ""}, {"mobile", "web"}},
      {{"build", "w"}, {"web"}},
      {{"build", "web", ""}, {}},
      {{"re"}, {"reinstall", "repos"}},
      {{"repos", ""}, {"clone"}},
      {{"repos", "clone", ""}, {}},
      {{"completions", "z"}, {"zsh"}},
      {{"deploy"}, {"deploy\\ staging"}},
      {{"deploy\\ s"}, {"deploy\\ staging"}},
      {{"'deploy s"}, {"deploy staging"}},
      {{"\"deploy s"}, {"deploy staging"}},
      {{"say"}, {"say\\$hi\\;\\(ok\\)"}},
      {{"push", ""}, {"web1", "web2"}},
      {{"push", "web1", "web"}, {"web1", "web2"}},
      {{"nothing"}, {}},
  };
  for (const Case& c : cases) {
    std::string words = "projects";
    for (const std::string& word : c.words) words += " " + qel::shell_quote(word);
    auto r = project.run_program({"/bin/bash", "-c",
                                  "source <(projects completions bash) && COMP_WORDS=(" + words +
                                      ") && COMP_CWORD=" + std::to_string(c.words.size()) +
                                      " && _projects && printf '%s\\n' \"${COMPREPLY[@]}\""});
    Lines replies = lines_of(r.out);
    if (replies == Lines{""}) replies.clear();
    EXPECT_EQ(replies, c.replies) << c.words.back() << "\n" << r.err;
  }
}

// Fish answers `complete -C LINE` as it would a Tab at the end of LINE.
TEST(FishCompletion, CompletesCommandsWithDescriptionsVariantsAndQuotedNames) {
  if (!qel::find_program("fish")) GTEST_SKIP() << "fish is missing";
  CompletionProject project;
  project.program("convoy", "printf 'web1 /srv\\n'\n").env("CONVOY_BIN", (project.bin() / "convoy").string());
  struct Case {
    std::string line;
    Lines answers;
  };
  const std::vector<Case> cases = {
      {"projects bu", {"build\tBuilds the app"}},
      {"projects build ", {"mobile", "web"}},
      {"projects build web ", {"notes.txt"}},
      {"projects repos ", {"clone"}},
      {"projects deploy\\ s", {"deploy staging\tShips to staging"}},
      {"projects 'deploy s", {"deploy staging\tShips to staging"}},
      {"projects say", {"say$hi;(ok)\tSay$hi;(ok)"}},
      {"projects push ", {"web1"}},
  };
  for (const Case& c : cases) {
    auto r = project.run_program(
        {"/usr/bin/env", "fish", "--no-config", "-c", "projects completions fish | source; complete -C " + qel::shell_quote(c.line)});
    EXPECT_EQ(lines_of(r.out), c.answers) << c.line << "\n" << r.err;
  }
}

// A user at an interactive shell types each line and Tab, then Ctrl-T, bound to write down
// what the line became and clear it (a key that starts no longer sequence, so that the
// shell acts on it at once); one shell session takes all the lines. Bash
// loads the script from its start-up file; zsh from its start-up file after compinit, or as
// an autoloaded function on $fpath, the way the package installs it.
enum class Loading { bash, zsh_sourced, zsh_fpath };

class InteractiveCompletion : public testing::TestWithParam<Loading> {
 protected:
  // compinit reads every completion function of the system unless it finds the digest it
  // wrote before; one digest folder serves all sessions of the test program.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "zcompdump-XXXXXX").string();
    if (::mkdtemp(pattern.data())) digests = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(digests); }

  void SetUp() override {
    const char* shell = GetParam() == Loading::bash ? "bash" : "zsh";
    if (!qel::find_program(shell) || !qel::find_program("python3")) GTEST_SKIP() << shell << " or python3 is missing";
    project.program("convoy", "printf 'web1 /srv\\nweb2 /srv\\n'\n").env("CONVOY_BIN", (project.bin() / "convoy").string());
    std::string lines = qel::shell_quote(lines_file().string());
    std::string compinit = "autoload -Uz compinit && compinit -u -d " +
                           qel::shell_quote((digests / (GetParam() == Loading::zsh_fpath ? "fpath" : "sourced")).string()) +
                           "\n";
    switch (GetParam()) {
      case Loading::bash:
        project.file(project.root() / "bashrc", "source <(projects completions bash)\n"
                                                "bind -x '\"\\C-t\": printf \"%s\\n\" \"$READLINE_LINE\" >> " +
                                                    lines + "; READLINE_LINE='\nPS1='READY> '\n");
        shell_argv = {"bash", "--noprofile", "--rcfile", (project.root() / "bashrc").string(), "-i"};
        return;
      case Loading::zsh_sourced:
        zshrc(compinit + "source <(projects completions zsh)\n", lines);
        return;
      case Loading::zsh_fpath:
        project.file(project.root() / "functions/_projects", project.args({"completions", "zsh"}).run().out);
        zshrc("fpath=(" + qel::shell_quote((project.root() / "functions").string()) + " $fpath)\n" + compinit, lines);
        return;
    }
  }

  void zshrc(const std::string& loading, const std::string& lines) {
    project.file(project.root() / "zdot/.zshrc",
                 loading + "_write_line() { print -r -- \"$BUFFER\" >> " + lines + "; BUFFER= }\n"
                     "zle -N _write_line && bindkey '^T' _write_line\n"
                     "PS1='READY> '\n");
    project.env("ZDOTDIR", (project.root() / "zdot").string());
    shell_argv = {"zsh", "-d", "-i"};
  }

  fs::path lines_file() const { return project.root() / "lines"; }

  struct Session {
    Lines lines;         // each command line after its Tab presses
    std::string screen;  // everything the shell showed meanwhile
  };

  // Types each line followed by `tabs` Tab presses, then ends the shell.
  Session type_lines(const Lines& typed, int tabs = 1) {
    std::string keys;
    for (const std::string& line : typed) keys += line + std::string(tabs, '\t') + "\x14";
    Lines argv = {"/usr/bin/env", "python3", VELMORA_CLI_TEST_DIR "/type_keys.py", "READY> ", keys + "exit\r"};
    argv.insert(argv.end(), shell_argv.begin(), shell_argv.end());
    project.env("TERM", "xterm");
    auto r = project.run_program(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return {lines_of(cli_test::read_file(lines_file())), r.out};
  }

  static inline fs::path digests;
  CompletionProject project;
  Lines shell_argv;
};

TEST_P(InteractiveCompletion, CompletesCommandsVariantsAndQuotedNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"projects bu", "projects build "},
      {"projects build w", "projects build web "},
      {"projects build web no", "projects build web notes.txt "},
      {"projects deploy\\ s", "projects deploy\\ staging "},
      {"projects 'deploy s", "projects 'deploy staging' "},
      {"projects \"deploy s", "projects \"deploy staging\" "},
      {"projects say", "projects say\\$hi\\;\\(ok\\) "},
      {"projects repos ", "projects repos clone "},
      {"projects push web1 w", "projects push web1 web"},
  };
  Lines typed, expected;
  for (const auto& [line, completed] : cases) {
    typed.push_back(line);
    expected.push_back(completed);
  }
  EXPECT_EQ(type_lines(typed).lines, expected);
}

TEST_P(InteractiveCompletion, ListsVariantsAndZshDescribesCommands) {
  // Bash lists on the second Tab, zsh on the first (its second would pick one).
  Session shown = type_lines({"projects build ", "projects "}, GetParam() == Loading::bash ? 2 : 1);
  EXPECT_EQ(shown.lines, (Lines{"projects build ", "projects "}));
  EXPECT_NE(shown.screen.find("mobile"), std::string::npos) << shown.screen;
  if (GetParam() == Loading::bash) return;
  EXPECT_NE(shown.screen.find("-- Builds the app"), std::string::npos) << shown.screen;
  EXPECT_NE(shown.screen.find("-- Ships to staging"), std::string::npos) << shown.screen;
}

INSTANTIATE_TEST_SUITE_P(Shells, InteractiveCompletion,
                         testing::Values(Loading::bash, Loading::zsh_sourced, Loading::zsh_fpath));

}  // namespace
