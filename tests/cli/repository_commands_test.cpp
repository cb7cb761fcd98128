// list, create/new, clone and repos clone through the built tool, against real git and hg.
// The servers are folders under the fixture reached through the ssh stand-in; the HTTPS
// push with a token goes to a local `git http-backend` that demands the token.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"
#include "tests/support/alias_bomb.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using cli_test::read_file;
using cli_test::RunResult;
using cli_test::write_file;

namespace {

// Runs a setup step; the test stops where it fails.
void sh(const std::string& script, const fs::path& cwd) {
  // Runs the script through `bash -ec` so that any failing command ends it with a nonzero status.
  // Both streams are captured only so the exception text can show them. A `sh` failure throws out
  // of the test body or fixture constructor, and gtest reports it as a failure at that point.
  auto r = qel::run_process({.argv = {"bash", "-ec", script}, .cwd = cwd, .capture_stdout = true, .capture_stderr = true});
  if (r.status != 0) throw std::runtime_error("setup failed: " + script + "\n" + r.out + r.err);
}

// Replaces each "{key}" in `text`.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  // Each key is replaced everywhere it occurs before the next key is tried. The replaced length is
  // `key.size() + 2` to cover the braces: with code=/r/code, "{code}/x" becomes "/r/code/x". Keys
  // with no placeholder in the text are skipped.
  for (const auto& [key, value] : values)
    for (size_t at; (at = text.find("{" + key + "}")) != std::string::npos;) text.replace(at, key.size() + 2, value);
  return text;
}

// The tool's own lines appear in this order, whatever git and hg print between them.
void expect_lines_in_order(const std::string& out, const std::vector<std::string>& lines) {
  // `from` moves past each matched line, so every later line must appear after the earlier one.
  size_t from = 0;
  for (const auto& line : lines) {
    // A match counts only at the start of the output or just after a newline, and must end with a
    // newline. Example: in "xfoo\nfoo\n", "foo" is first found at 1 after 'x' and rejected, then
    // found at 5 after '\n' and accepted. This is why lines that git or hg print in between do not
    // matter.
    size_t at = out.find(line + "\n", from);
    while (at != std::string::npos && at != 0 && out[at - 1] != '\n') at = out.find(line + "\n", at + 1);
    // ASSERT stops this helper at the first missing line, so later lines are not searched from a
    // stale position.
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << out;
    // Example: a line of length 3 matched at 5 sets `from` to 9, the first byte after its newline.
    from = at + line.size() + 1;
  }
}

// A fixture whose tool finds its settings, servers, ssh stand-in and identities.
class Repos : public testing::Test {
 protected:
  // Constructed once per test, before any test body, so every run sees the same servers,
  // identities and PATH. `Fixture f` is built before this body runs, so its folders already exist
  // here.
  Repos() {
    // Puts the support ssh program on the fixture's bin folder, so ssh calls from the tool, git
    // and hg reach the folders under servers() rather than a network host.
    fs::create_symlink(VELMORA_TEST_SUPPORT_DIR "/ssh", f.bin() / "ssh");
    fs::create_directories(code());
    fs::create_directories(servers() / "git.example" / "team");
    fs::create_directories(servers() / "hg.example" / "repos");
    // The shim finds its server folders through SSH_SHIM_ROOT and records each call in ssh.log.
    // Fixed identities let git commit without user settings. GIT_CONFIG_NOSYSTEM keeps host-wide
    // git config out of the run. HGPLAIN keeps hg output plain. GIT_SSH and GIT_SSH_COMMAND are
    // unset so git falls back to `ssh` on PATH, which is the shim.
    f.env("SSH_SHIM_ROOT", servers().string())
        .env("SSH_SHIM_LOG", (f.root() / "ssh.log").string())
        .env("GIT_CONFIG_NOSYSTEM", "1")
        .env("GIT_AUTHOR_NAME", "Tester")
        .env("GIT_AUTHOR_EMAIL", "tester@example.com")
        .env("GIT_COMMITTER_NAME", "Tester")
        .env("GIT_COMMITTER_EMAIL", "tester@example.com")
        .env("HGPLAIN", "1")
        .unset_env("GIT_SSH")
        .unset_env("GIT_SSH_COMMAND");
  }

  // Writes the tool's own settings file after filling placeholders, so cases can be written with
  // {code}, {home} and {project} instead of the fixture's generated paths.
  void settings(const std::string& yaml) { write_file(f.home() / ".config/projects/projects.yml", fill(yaml, values())); }
  fs::path code() const { return f.root() / "code"; }
  fs::path servers() const { return f.root() / "servers"; }
  // The order matters: index 3 is the config path, which the parse-error test reads as
  // `values()[3].second`.
  std::vector<std::pair<std::string, std::string>> values() const {
    return {{"code", code().string()}, {"home", f.home().string()}, {"project", f.project().string()},
            {"config", (f.home() / ".config/projects/projects.yml").string()}};
  }
  // Tests read a missing log as ssh never having been run, which is how refusals show that no
  // server was contacted.
  std::optional<std::string> ssh_log() const {
    if (!fs::exists(f.root() / "ssh.log")) return std::nullopt;
    return read_file(f.root() / "ssh.log");
  }

  // A server repository with one commit that holds README.
  void git_server_repo(const std::string& path) {
    // Builds the repository in a throwaway work folder, because a bare repository cannot take a
    // commit directly. It is then cloned bare into `path` under git.example, and the work folder
    // is removed. README holds "hello\n", which the clone tests read back; the commit message
    // "readme" is what the existing-project test expects on the server.
    sh("git init -q -b main work && echo hello > work/README && git -C work add README"
       " && git -C work -c user.name=t -c user.email=t@e commit -q -m readme"
       " && git clone -q --bare work " + qel::shell_quote(path) + " && rm -rf work",
       servers() / "git.example");
  }
  // The hg repository is made in place, since hg servers here are plain repositories. `commit -A`
  // adds the new README before committing. `path` is shell-quoted once and the same quoted text is
  // used three times.
  void hg_server_repo(const std::string& path) {
    const std::string repo = qel::shell_quote(path);
    sh("hg init " + repo + " && echo hello > " + repo + "/README && hg -R " + repo + " commit -q -A -u t -m readme",
       servers() / "hg.example");
  }

  // Runs through `bash -c`, so `args` is split by the shell, and specs such as `main@{upstream}`
  // pass through unquoted. Only stdout is returned and the exit status is ignored, so a failing
  // command shows up as an empty string in the comparison.
  std::string git(const fs::path& repo, const std::string& args) {
    auto r = qel::run_process({.argv = {"bash", "-c", "git " + args}, .cwd = repo, .capture_stdout = true});
    return r.out;
  }

  // The sandbox every helper above reads from: root, home, project, bin, environment and the tool
  // invocation.
  Fixture f;
};

// --- list ---

struct ListCase {
  // Used only as the gtest case name and in failure printouts.
  const char* name;
  // Lets gtest print the case by its name rather than as raw bytes.
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> settings;  // nothing: no settings file
  std::string expected;
  // The exit status `list` is expected to return; it stays 0 for the reporting cases and is 1 only
  // where dir cannot be used at all.
  int status = 0;
};

// Each case gets a fresh Repos fixture, so settings files do not leak between cases.
class ListTest : public Repos, public testing::WithParamInterface<ListCase> {};

// The same folder layout is built for every case, and only the settings decide which part of it
// `list` reads.
TEST_P(ListTest, ShowsTheSettingsAndTheProjects) {
  const ListCase& c = GetParam();
  // Mixed case and a hidden folder check the order and the filter. The expected listing is Zeta,
  // alpha, beta, linked: byte order puts uppercase first, and ".hidden" is left out.
  for (const char* folder : {"beta", "alpha", "Zeta", ".hidden"}) fs::create_directories(code() / folder);
  write_file(code() / "notes.txt", "a file\n");
  // A symlink to a folder is listed as a project ("linked"), while the plain file notes.txt is
  // not.
  fs::create_directory_symlink(code() / "alpha", code() / "linked");
  // Target of the "~/code" case, whose listing must show only "only".
  fs::create_directories(f.home() / "code" / "only");
  // A folder whose only child is hidden, for the "No projects found" case.
  fs::create_directories(f.root() / "hidden-only" / ".git");
  if (c.settings) settings(*c.settings);

  // `list` runs in the fixture's default working folder, and stderr must stay empty even for the
  // error cases.
  auto r = f.args({"list"}).run();
  EXPECT_EQ(r.out, fill(c.expected, values()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, c.status);
}

// The header `list` prints when no settings value is known; the config path line is always
// present.
constexpr const char* kHeadNone =
    "Config:  {config}\n"
    "dir:     (not set)\n"
    "resolved:(not set)\n"
    "active:  (not set)\n"
    "\n";

// Follows kHeadNone when dir is absent or empty; those cases exit with status 1.
constexpr const char* kDirNotSet =
    "Error: 'dir' is not set in {config}. Run 'projects gui' to set up, or add it to that file.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ListTest,
    testing::Values(
        ListCase{"MarksTheActiveProject", "dir: {code}\nactive: beta\n",
                 "Config:  {config}\n"
                 "dir:     '{code}'\n"
                 "resolved:'{code}'\n"
                 "active:  'beta'\n"
                 "\n"
                 "  Zeta\n"
                 "  alpha\n"
                 "  beta *\n"
                 "  linked\n"},
        ListCase{"TildeResolvesToHome", "dir: ~/code\n",
                 "Config:  {config}\n"
                 "dir:     '~/code'\n"
                 "resolved:'{home}/code'\n"
                 "active:  (not set)\n"
                 "\n"
                 "  only\n"},
        ListCase{"TildeAlone", "dir: '~'\nactive: code\n",
                 "Config:  {config}\n"
                 "dir:     '~'\n"
                 "resolved:'{home}'\n"
                 "active:  'code'\n"
                 "\n"
                 "  code *\n"},
        ListCase{"NoSettingsFile", std::nullopt, std::string(kHeadNone) + kDirNotSet, 1},
        ListCase{"OnlyAComment", "# set up later\n", std::string(kHeadNone) + kDirNotSet, 1},
        ListCase{"EmptyDir", "dir: ''\n",
                 "Config:  {config}\n"
                 "dir:     ''\n"
                 "resolved:''\n"
                 "active:  (not set)\n"
                 "\n"
                 + std::string(kDirNotSet), 1},
        ListCase{"MissingFolder", "dir: {code}/gone\n",
                 "Config:  {config}\n"
                 "dir:     '{code}/gone'\n"
                 "resolved:'{code}/gone'\n"
                 "active:  (not set)\n"
                 "\n"
                 "ERROR: directory does not exist: {code}/gone\n"},
        ListCase{"NoVisibleFolders", "dir: {code}/../hidden-only\n",
                 "Config:  {config}\n"
                 "dir:     '{code}/../hidden-only'\n"
                 "resolved:'{code}/../hidden-only'\n"
                 "active:  (not set)\n"
                 "\n"
                 "No projects found (no non-hidden subdirectories).\n"},
        // A tab is the one control character a value may hold; the path line shows it as '?'.
        ListCase{"QuotedFormEscapes", "dir: \"/no/it's\\\\a\\tb\"\nactive: \"é\"\n",
                 "Config:  {config}\n"
                 "dir:     '/no/it\\'s\\\\a\\tb'\n"
                 "resolved:'/no/it\\'s\\\\a\\tb'\n"
                 "active:  'é'\n"
                 "\n"
                 "ERROR: directory does not exist: /no/it's\\a?b\n"},
        ListCase{"NumbersStayAsWritten", "dir: 007\nactive: 0012345678901234567890123\n",
                 "Config:  {config}\n"
                 "dir:     '007'\n"
                 "resolved:'007'\n"
                 "active:  '0012345678901234567890123'\n"
                 "\n"
                 "ERROR: directory does not exist: 007\n"},
        ListCase{"HexAndExponentStayAsWritten", "dir: 0x1F\nactive: 1e3\n",
                 "Config:  {config}\n"
                 "dir:     '0x1F'\n"
                 "resolved:'0x1F'\n"
                 "active:  '1e3'\n"
                 "\n"
                 "ERROR: directory does not exist: 0x1F\n"},
        ListCase{"NumberAsItsText", "dir: 2024\nactive: true\n",
                 "Config:  {config}\n"
                 "dir:     '2024'\n"
                 "resolved:'2024'\n"
                 "active:  'true'\n"
                 "\n"
                 "ERROR: directory does not exist: 2024\n"},
        ListCase{"TopLevelNotAMapping", "- dir\n",
                 std::string(kHeadNone) + "ERROR: cannot read {config}: the top level is not a mapping\n"},
        ListCase{"ListWhereTextBelongs", "dir: [a, b]\n", "Invalid 'dir' in settings: expected text, found a list.\n",
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A YAML syntax error still gives the header and a single error line, and the status stays 0.
TEST_F(Repos, ListReportsASettingsFileItCannotParse) {
  settings("dir: [unclosed\n");
  auto r = f.args({"list"}).run();
  // Only the prefix up to "yaml-cpp: " is fixed; the parser's own message after it is not
  // compared.
  const std::string head = fill(kHeadNone, values()) + "ERROR: cannot read " + values()[3].second + ": yaml-cpp: ";
  EXPECT_TRUE(r.out.starts_with(head)) << r.out;
  // kHeadNone has five newlines, so six in total means the parser's message adds no extra lines.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
  // Unreadable settings are reported, not treated as a failure of `list`.
  EXPECT_EQ(r.status, 0);
}

// Settings entered in the GUI reach the tool where it has no file of its own; its own file
// wins wherever it exists. `list` names the file it read.
TEST_F(Repos, ListReadsTheGuisFileOnlyWhereTheToolHasNone) {
  // The second settings location, under ~/.projects, is the one the GUI uses.
  const fs::path gui = f.home() / ".projects/projects.yml";
  write_file(gui, "dir: /from/gui\n");
  auto from_gui = f.args({"list"}).run();
  // With only the GUI file present, the Config line names it and dir comes from it.
  EXPECT_TRUE(from_gui.out.starts_with("Config:  " + gui.string() + "\ndir:     '/from/gui'\n")) << from_gui.out;

  // Writing the tool's own file must switch `list` to it on the next run.
  settings("dir: /from/tool\n");
  auto from_tool = f.args({"list"}).run();
  EXPECT_TRUE(from_tool.out.starts_with(fill("Config:  {config}\ndir:     '/from/tool'\n", values()))) << from_tool.out;
  // The GUI file is read but never rewritten.
  EXPECT_EQ(read_file(gui), "dir: /from/gui\n");
}

// --- Refusals before anything runs ---

struct RefusalCase {
  // Case name, used for the gtest id and printing.
  const char* name;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
  // nullopt leaves no settings file at all.
  std::optional<std::string> settings;
  // The tool's arguments, starting with the command.
  std::vector<std::string> args;
  std::string expected;
  // Exit status: 1 for settings and name problems, 127 when a needed program is missing from PATH.
  int status;
  bool no_programs = false;  // PATH holds only the fixture's bin folder (with the ssh stand-in)
};

// One fresh fixture per refusal, so each one starts with empty code and project folders.
class RefusalTest : public Repos, public testing::WithParamInterface<RefusalCase> {};

// Every refusal is checked the same way: exact message on stdout, nothing on stderr, no ssh call,
// and nothing created in the code or project folders.
TEST_P(RefusalTest, SaysWhyAndTouchesNothing) {
  const RefusalCase& c = GetParam();
  if (c.settings) settings(*c.settings);
  // Replacing PATH with the bin folder alone hides git and hg but keeps the ssh shim reachable.
  if (c.no_programs) f.env("PATH", f.bin().string());
  auto r = f.args(c.args).run();
  EXPECT_EQ(r.out, fill(c.expected, values()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, c.status);
  // A missing log means the check happened before any ssh call.
  EXPECT_EQ(ssh_log(), std::nullopt);
  EXPECT_TRUE(fs::is_empty(code()));
  // Counts entries in the default working folder; zero shows the refusal created nothing there
  // either.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.project()), fs::directory_iterator()), 0);
}

// Any settings file without a usable text dir gives this, including comment-only, unparsable and
// top-level-list files.
constexpr const char* kNoDir = "Missing 'dir' in settings. Run 'projects gui' to configure first.\n";
// Text used by create and new, which list hg first.
constexpr const char* kNoVcsCreate =
    "No VCS configured. Add hg_host/hg_root (Mercurial) or git_host/git_root (Git) to settings.\n";
// Text used by clone and repos clone, which list git first.
constexpr const char* kNoVcsClone = "No VCS configured. Add git_host/git_root (or hg_host/hg_root) to settings.\n";
// Minimal git settings shared by many tests: dir plus git host and root.
constexpr const char* kGit = "dir: {code}\ngit_host: git.example\ngit_root: team\n";
// Minimal hg settings counterpart to kGit.
constexpr const char* kHg = "dir: {code}\nhg_host: hg.example\nhg_root: repos\n";

// Setting `vcs: hg`, or any hg_ key, picks hg, and then missing hg_host or hg_root is named.
// ReposCloneHgWithoutHost checks hg_host before dir, since no dir is set. A ~ in dir is resolved
// before the existence check, so the message shows {home}/gone. The last four cases exit 127 with
// the given program missing from PATH.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(
        RefusalCase{"CreateWithoutSettings", std::nullopt, {"create", "x"}, kNoDir, 1},
        RefusalCase{"CreateWithoutDir", "git_host: git.example\n", {"create", "x"}, kNoDir, 1},
        RefusalCase{"CreateWithNullDir", "dir:\ngit_host: git.example\n", {"create", "x"}, kNoDir, 1},
        RefusalCase{"CreateFromACommentOnlyFile", "# nothing\n", {"create", "x"}, kNoDir, 1},
        RefusalCase{"CreateFromABrokenFile", "dir: [x\n", {"create", "x"}, kNoDir, 1},
        RefusalCase{"CreateFromAList", "- dir\n", {"create", "x"}, kNoDir, 1},
        RefusalCase{"CreateWithoutVcs", "dir: {code}\n", {"create", "x"}, kNoVcsCreate, 1},
        RefusalCase{"NewWithoutVcs", "dir: {code}\n", {"new", "x"}, kNoVcsCreate, 1},
        RefusalCase{"CloneWithoutVcs", "dir: {code}\n", {"clone", "x"}, kNoVcsClone, 1},
        RefusalCase{"ReposCloneWithoutVcs", std::nullopt, {"repos", "clone", "x"}, kNoVcsClone, 1},
        RefusalCase{"CreateHgWithoutHost", "dir: {code}\nvcs: hg\nhg_root: repos\n", {"create", "x"},
                    "Missing 'hg_host' in settings.\n", 1},
        RefusalCase{"CreateHgWithoutRoot", "dir: {code}\nhg_host: hg.example\n", {"create", "x"},
                    "Missing 'hg_root' in settings.\n", 1},
        RefusalCase{"CloneHgWithoutRoot", "dir: {code}\nhg_host: hg.example\n", {"clone", "x"},
                    "Missing 'hg_root' in settings.\n", 1},
        RefusalCase{"ReposCloneHgWithoutHost", "vcs: hg\n", {"repos", "clone", "x"},
                    "Missing 'hg_host' in settings.\n", 1},
        RefusalCase{"CreateWithAMappingRoot", "dir: {code}\ngit_host: g\ngit_root: {a: b}\n", {"create", "x"},
                    "Invalid 'git_root' in settings: expected text, found a mapping.\n", 1},
        RefusalCase{"CloneWithAListDir", "dir: [a]\ngit_host: g\n", {"clone", "x"},
                    "Invalid 'dir' in settings: expected text, found a list.\n", 1},
        RefusalCase{"CreateHgIntoAMissingFolder", "dir: {code}/gone\nhg_host: hg.example\nhg_root: repos\n",
                    {"create", "x"}, "Error: directory does not exist: {code}/gone\n", 1},
        RefusalCase{"CloneIntoAMissingFolder", "dir: ~/gone\ngit_host: git.example\n", {"clone", "x"},
                    "Error: directory does not exist: {home}/gone\n", 1},
        RefusalCase{"CreateGitWithoutGit", kGit, {"create", "x"}, "Error: 'git' not found on PATH.\n", 127, true},
        RefusalCase{"CreateHgWithoutHg", kHg, {"create", "x"}, "Error: 'hg' not found on PATH.\n", 127, true},
        RefusalCase{"CloneWithoutGit", kGit, {"clone", "x"}, "Error: 'git' not found on PATH.\n", 127, true},
        RefusalCase{"ReposCloneWithoutHg", kHg, {"repos", "clone", "x"}, "Error: 'hg' not found on PATH.\n", 127,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that for hg create, ssh is required as well as hg.
TEST_F(Repos, CreateHgWithoutSshSaysSo) {
  settings(kHg);
  // Removes the shim from bin so no ssh is left on the reduced PATH below.
  fs::remove(f.bin() / "ssh");
  // Links the real hg into bin, so the only program missing is ssh.
  fs::create_symlink(*qel::find_program("hg"), f.bin() / "hg");
  // PATH is now just bin, which holds hg but no ssh, so the run must stop with 127 and name ssh.
  auto r = f.env("PATH", f.bin().string()).args({"create", "x"}).run();
  EXPECT_EQ(r.out, "Error: 'ssh' not found on PATH.\n");
  EXPECT_EQ(r.status, 127);
}

// --- create over SSH ---

TEST_F(Repos, CreateGitMakesTheWorkingCopyAndPushesIt) {
  // Uses kGit, so the push goes to the team folder on git.example through the shim.
  settings(kGit);
  auto r = f.args({"create", "My App"}).run();
  // The name "My App" becomes "my_app" in the local folder, remote path and messages alike.
  expect_lines_in_order(r.out, {fill("Initialising local Git repo in {code}/my_app...", values()),
                                "Pushing to git@git.example:team/my_app.git...",
                                fill("Project 'my_app' created. cd into {code}/my_app to use it.", values())});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const fs::path local = code() / "my_app";
  EXPECT_EQ(git(local, "remote get-url origin"), "git@git.example:team/my_app.git\n");
  // Confirms the push set main to track origin/main.
  EXPECT_EQ(git(local, "rev-parse --abbrev-ref main@{upstream}"), "origin/main\n");
  // The tool's first commit is named "Initial commit", and it must be on the server's main branch.
  EXPECT_EQ(git(servers() / "git.example/team/my_app.git", "log --format=%s main"), "Initial commit\n");
}

// Checks that new and create differ only in the project name.
TEST_F(Repos, NewDoesWhatCreateDoes) {
  settings(kGit);
  // Fixed dates give both runs the same commit, so the outputs can be compared whole.
  f.env("GIT_AUTHOR_DATE", "2024-01-01T00:00:00Z").env("GIT_COMMITTER_DATE", "2024-01-01T00:00:00Z");
  // Both runs share one fixture, and the second uses a different name so it does not hit an
  // existing folder.
  auto created = f.args({"create", "First"}).run();
  auto made = f.args({"new", "Second"}).run();
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(made.status, 0);
  // Turns output into a comparable shape. Example: "cd into /tmp/r/code/first" becomes "cd into
  // <>/code/<>" once the root "/tmp/r" and the name "first" are each replaced by "<>".
  auto general = [&](const std::string& out, const std::string& name) {
    std::string text = out;
    for (const std::string& part : {f.root().string(), name})
      for (size_t at; (at = text.find(part)) != std::string::npos;) text.replace(at, part.size(), "<>");
    return text;
  };
  // Equal after generalising means the two commands print the same steps in the same order.
  EXPECT_EQ(general(made.out, "second"), general(created.out, "first"));
  EXPECT_EQ(git(servers() / "git.example/team/second.git", "log --format=%s main"), "Initial commit\n");
}

// Checks that a dir that does not exist yet is created for create.
TEST_F(Repos, CreateGitMakesAMissingProjectsFolderAndShowsTheRawDir) {
  // No git_root, so the server path is the name plus ".git" directly under the host.
  settings("dir: ~/work/code\ngit_host: git.example\n");
  auto r = f.args({"create", "tool"}).run();
  expect_lines_in_order(r.out, {fill("Initialising local Git repo in {home}/work/code/tool...", values()),
                                "Pushing to git@git.example:tool.git...",
                                "Project 'tool' created. cd into ~/work/code/tool to use it."});
  EXPECT_EQ(r.status, 0);
  // A refs/heads/main file on the server shows the push landed without a root folder.
  EXPECT_TRUE(fs::exists(servers() / "git.example/tool.git/refs/heads/main"));
}

// Checks the exit code and cleanup when the push fails.
TEST_F(Repos, CreateGitEndsWithThePushStatusWhenItFails) {
  // nowhere.example has no folder under servers(), so the shim cannot reach a repository and the
  // push fails.
  settings("dir: {code}\ngit_host: nowhere.example\ngit_root: team\n");
  auto r = f.args({"create", "x"}).run();
  EXPECT_TRUE(r.out.ends_with("Pushing to git@nowhere.example:team/x.git...\n"
                              "Error: failed to push to remote git@nowhere.example:team/x.git\n"))
      << r.out;
  // 128 is git's push status, and the tool passes it on as its own.
  EXPECT_EQ(r.status, 128);
  // Nothing is left in the way of a retry.
  EXPECT_FALSE(fs::exists(code() / "x"));
}

// A push to a plain SSH server that has no such repository (the stand-in makes none here)
// fails, says how to make it there, and leaves nothing; once it exists the retry works, and
// an empty folder that was there before stays through both.
TEST_F(Repos, CreateGitOnAServerWithoutTheRepositorySaysHowToMakeIt) {
  // Checks the plain-server hint and the later retry.
  settings(kGit);
  // A pre-existing empty folder must be accepted and must survive the failed attempt unchanged.
  fs::create_directories(code() / "x");
  // This variable tells the shim not to make missing repositories on push, so the push fails as on
  // a plain SSH server.
  auto failed = f.env("SSH_SHIM_NO_NEW_REPOSITORIES", "1").args({"create", "x"}).run();
  // The suggested command nests shell quoting: the host and the remote command are each
  // single-quoted, and the path inside the remote command is quoted again, written as '\'' in the
  // outer layer.
  EXPECT_TRUE(failed.out.ends_with("Error: failed to push to remote git@git.example:team/x.git\n"
                                   "The server has no repository x.git; on a plain SSH server, create it with: ssh "
                                   "'git.example' 'git init --bare -b main '\\''team/x.git'\\''' and run this again.\n"))
      << failed.out;
  // git's own error reaches stderr while the tool's hint goes to stdout.
  EXPECT_NE(failed.err.find("does not appear to be a git repository"), std::string::npos) << failed.err;
  EXPECT_EQ(failed.status, 128);
  // The folder that was there before is kept and still empty, not removed with the failed attempt.
  EXPECT_TRUE(fs::is_directory(code() / "x"));
  EXPECT_TRUE(fs::is_empty(code() / "x"));

  // Makes the bare repository the hint asked for, by hand.
  sh("git init -q --bare -b main team/x.git", servers() / "git.example");
  // Unsetting the variable restores normal shim behaviour before the retry.
  auto retried = f.unset_env("SSH_SHIM_NO_NEW_REPOSITORIES").args({"create", "x"}).run();
  EXPECT_EQ(retried.status, 0) << retried.out << retried.err;
  EXPECT_EQ(git(servers() / "git.example/team/x.git", "log --format=%s main"), "Initial commit\n");
}

// A clone that fails after the server repository was made: the tool says what it left
// where and how to remove it, leaves no local folder, and the retry takes the empty
// repository it left.
TEST_F(Repos, CreateHgWhoseCloneFailsSaysWhatItLeftAndTheRetryWorks) {
  // Checks cleanup and reporting when the hg clone step fails.
  settings(kHg);
  // The script installed as hg leaves a partial my_app/.hg and exits 255 on clone, and runs the
  // real hg for everything else. The remote create still succeeds, and only the local clone fails.
  f.program("hg", "[ \"$1\" = clone ] && { mkdir -p my_app/.hg; exit 255; }\nexec " +
                      qel::find_program("hg")->string() + " \"$@\"\n");
  // The name "My App" becomes my_app here as in the git case.
  auto failed = f.args({"create", "My App"}).run();
  EXPECT_TRUE(failed.out.ends_with(fill(
      "Error: hg clone failed (exit status 255)\n"
      "Left on hg.example: the empty repository ssh://hg.example/repos/my_app; nothing is left in {code}.\n"
      "Run 'projects create my_app' again to reuse it, or remove it with: ssh 'hg.example' 'rm -rf -- '\\''repos/my_app'\\'''\n",
      values())))
      << failed.out;
  // The tool exits with the failed clone's status.
  EXPECT_EQ(failed.status, 255);
  // The partial folder the failed clone left is removed.
  EXPECT_FALSE(fs::exists(code() / "my_app"));
  // The server repository made before the clone is kept and reported.
  EXPECT_TRUE(fs::is_directory(servers() / "hg.example/repos/my_app/.hg"));

  // Removing the script from bin lets PATH reach the real hg again.
  fs::remove(f.bin() / "hg");
  // Same name again: the empty server repository left behind must be reused, not refused.
  auto retried = f.args({"create", "My App"}).run();
  EXPECT_EQ(retried.status, 0) << retried.out << retried.err;
  EXPECT_TRUE(retried.out.ends_with(fill("Project 'my_app' created. cd into {code}/my_app to use it.\n", values())));
  EXPECT_TRUE(fs::is_directory(code() / "my_app/.hg"));
}

// A server repository of that name that holds work is never taken for a new project.
TEST_F(Repos, CreateHgRefusesAServerRepositoryThatHoldsWork) {
  // A server repository with a commit already in it.
  hg_server_repo("repos/taken");
  settings(kHg);
  auto r = f.args({"create", "taken"}).run();
  // The refusal text comes from the remote command, so it arrives on stderr.
  EXPECT_NE(r.err.find("taken already exists on the server and is not an empty repository"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.ends_with("Error: creating the remote repository on hg.example failed (exit status 1)\n")) << r.out;
  EXPECT_EQ(r.status, 1);
  // The remote refusal stops before any local folder is made.
  EXPECT_FALSE(fs::exists(code() / "taken"));
}

// Checks the full hg create path: remote repository, then local clone.
TEST_F(Repos, CreateHgMakesTheServerRepositoryAndClonesIt) {
  settings(kHg);
  auto r = f.args({"create", "My App"}).run();
  expect_lines_in_order(
      r.out, {"Creating remote Mercurial repo 'my_app' on hg.example...",
              fill("Cloning ssh://hg.example/repos/my_app into {code}...", values()),
              fill("Project 'my_app' created. cd into {code}/my_app to use it.", values())});
  // The remote step is echoed after the working-folder prompt. It shows "--" before the host, and
  // the root quoted and changed into before the repository is made.
  EXPECT_NE(r.out.find(fill("\n{project} $ ssh -- 'hg.example' 'cd '\\''repos'\\'' && ", values())), std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::is_directory(servers() / "hg.example/repos/my_app/.hg"));
  EXPECT_TRUE(fs::is_directory(code() / "my_app/.hg"));
  // The clone records its source as the default path in hgrc.
  EXPECT_NE(read_file(code() / "my_app/.hg/hgrc").find("default = ssh://hg.example/repos/my_app"), std::string::npos);
}

// Checks that every settings value is quoted for both the local shell and the remote shell.
TEST_F(Repos, CreateHgQuotesEverySettingsValueForBothShells) {
  // The root folder name holds a quote and a command substitution, so it must reach the server as
  // literal text.
  fs::create_directories(servers() / "hg.example" / "it's $(touch pwned) dir");
  settings("dir: {code}\nhg_host: hg.example\nhg_root: \"it's $(touch pwned) dir\"\n");
  // The project name "a;b" must not split the remote command at ';'.
  auto r = f.args({"create", "a;b"}).run();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::is_directory(servers() / "hg.example/it's $(touch pwned) dir/a;b/.hg")) << r.out << r.err;
  // No marker file in the working folder means no local shell ran the substitution.
  EXPECT_FALSE(fs::exists(f.project() / "pwned"));
  EXPECT_FALSE(fs::exists(servers() / "hg.example/pwned"));
  // The ssh log line is host, a tab, then the remote command. The root arrives single-quoted with
  // the inner quote written as '\'', and the name is quoted too.
  EXPECT_TRUE(ssh_log().value_or("").starts_with("hg.example\tcd 'it'\\''s $(touch pwned) dir' && if [ -e 'a;b' ]"))
      << ssh_log().value_or("");
}

// Checks that a host text starting with '-' is not read by ssh as an option.
TEST_F(Repos, CreateHgWithAHostThatLooksLikeAnOptionPassesItAsTheHost) {
  settings("dir: {code}\nhg_host: -oProxyCommand=touch pwned\nhg_root: repos\n");
  auto r = f.args({"create", "x"}).run();
  // If ssh had read the text as an option, its ProxyCommand would have created the marker file.
  EXPECT_FALSE(fs::exists(f.project() / "pwned"));
  // The stand-in takes everything after "--" as the host, which has no server folder here.
  EXPECT_EQ(ssh_log().value_or("").substr(0, ssh_log().value_or("").find('\t')), "-oProxyCommand=touch pwned");
  // The shim finds no server folder for that host and fails with 255, which the tool reports under
  // the host text as given.
  EXPECT_TRUE(r.out.ends_with("Error: creating the remote repository on -oProxyCommand=touch pwned failed (exit status 255)\n"))
      << r.out;
  EXPECT_EQ(r.status, 255);
}

// Checks that an empty hg_root is accepted and means the login folder.
TEST_F(Repos, CreateHgWithAnEmptyRootWorksInTheLoginFolder) {
  settings("dir: {code}\nhg_host: hg.example\nhg_root: ''\n");
  auto r = f.args({"create", "x"}).run();
  // An empty root gives a bare `cd`, which goes to the login folder rather than `cd ''`.
  EXPECT_TRUE(ssh_log().value_or("").starts_with("hg.example\tcd && if [ -e 'x' ]")) << ssh_log().value_or("");
  // The repository lands directly in the host's server folder.
  EXPECT_TRUE(fs::is_directory(servers() / "hg.example/x/.hg"));
  // The address has no empty root in it: ssh://hg.example//x would name /x on the server.
  expect_lines_in_order(r.out, {fill("Cloning ssh://hg.example/x into {code}...", values()),
                                fill("Project 'x' created. cd into {code}/x to use it.", values())});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_directory(code() / "x/.hg"));
}

// Checks that a root beginning with '-' is not read by cd as an option.
TEST_F(Repos, CreateHgWithARootThatLooksLikeAnOptionChangesIntoThatFolder) {
  fs::create_directories(servers() / "hg.example" / "-repos");
  settings("dir: {code}\nhg_host: hg.example\nhg_root: -repos\n");
  auto r = f.args({"create", "x"}).run();
  // The root is prefixed with "./" so cd takes "-repos" as a folder, not an option.
  EXPECT_TRUE(ssh_log().value_or("").starts_with("hg.example\tcd './-repos' && if [ -e 'x' ]")) << ssh_log().value_or("");
  EXPECT_TRUE(fs::is_directory(servers() / "hg.example/-repos/x/.hg")) << r.out << r.err;
}

// Checks that create stops when the remote step fails.
TEST_F(Repos, CreateHgStopsAtAFailedRemoteStep) {
  settings("dir: {code}\nhg_host: hg.example\nhg_root: missing\n");
  auto r = f.args({"create", "x"}).run();
  // The root folder does not exist, so the remote `cd` fails and its status 2 becomes the tool's
  // exit status.
  EXPECT_TRUE(r.out.ends_with("Error: creating the remote repository on hg.example failed (exit status 2)\n")) << r.out;
  // No clone line and no success line show the tool stopped right after the remote step.
  EXPECT_EQ(r.out.find("Cloning"), std::string::npos);
  EXPECT_EQ(r.out.find("created."), std::string::npos);
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(code() / "x"));
}

// --- clone ---

struct CloneCase {
  // Case name for gtest.
  const char* name;
  friend void PrintTo(const CloneCase& c, std::ostream* os) { *os << c.name; }
  // Settings text, filled before writing.
  const char* settings;
  std::string server_repo;  // "git:<path>" or "hg:<path>" on its server
  std::string repo;         // the argument
  const char* message;      // the tool's one line
  const char* cloned;       // where the README lands
};

// One fresh fixture per clone case.
class CloneTest : public Repos, public testing::WithParamInterface<CloneCase> {};

// Checks only the tool's first line, the exit status, and the cloned README; output from git or hg
// itself is not compared.
TEST_P(CloneTest, ClonesOverSsh) {
  const CloneCase& c = GetParam();
  // The prefix picks the server kind: "git:team/tools.git" gives the git path "team/tools.git",
  // and "hg:repos/tools" gives "repos/tools".
  if (c.server_repo.starts_with("git:")) git_server_repo(c.server_repo.substr(4));
  else hg_server_repo(c.server_repo.substr(3));
  settings(c.settings);
  auto r = f.args({"clone", c.repo}).run();
  // `find('\n') + 1` keeps the first line with its newline.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), fill(c.message, values()) + "\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The README from the server repository holds "hello\n".
  EXPECT_EQ(read_file(fill(c.cloned, values())), "hello\n");
}

// With a token set, clone still uses the SSH address. Without dir, clone goes into the working
// folder shown as {project}. Names are passed through unchanged, so "My Tools" keeps its space and
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloneTest,
    testing::Values(
        CloneCase{"Git", kGit, "git:team/tools.git", "tools", "Cloning git@git.example:team/tools.git into {code}...",
                  "{code}/tools/README"},
        CloneCase{"GitKeepsSshWithAToken", "dir: {code}\ngit_host: git.example\ngit_root: team\ngit_token: t0k3n\n",
                  "git:team/tools.git", "tools", "Cloning git@git.example:team/tools.git into {code}...",
                  "{code}/tools/README"},
        CloneCase{"GitWithoutRoot", "dir: {code}\ngit_host: git.example\n", "git:tools.git", "tools",
                  "Cloning git@git.example:tools.git into {code}...", "{code}/tools/README"},
        CloneCase{"Hg", kHg, "hg:repos/tools", "tools", "Cloning ssh://hg.example/repos/tools into {code}...",
                  "{code}/tools/README"},
        CloneCase{"NoDirMeansTheCurrentFolder", "git_host: git.example\ngit_root: team\n", "git:team/tools.git",
                  "tools", "Cloning git@git.example:team/tools.git into {project}...", "{project}/tools/README"},
        CloneCase{"NameIsNotNormalised", kGit, "git:team/My Tools.git", "My Tools",
                  "Cloning git@git.example:team/My Tools.git into {code}...", "{code}/My Tools/README"}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings exist only in the GUI's file here.
TEST_F(Repos, CloneWorksWithSettingsEnteredInTheGui) {
  git_server_repo("team/tools.git");
  // Uses the GUI location under ~/.projects, with kGit filled.
  write_file(f.home() / ".projects/projects.yml", fill(kGit, values()));
  auto r = f.args({"clone", "tools"}).run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(code() / "tools/README"), "hello\n");
  // Cloning with GUI settings does not create the tool's own settings file.
  EXPECT_FALSE(fs::exists(f.home() / ".config/projects/projects.yml"));
}

// Checks the output and exit status when the repository does not exist.
TEST_F(Repos, CloneEndsWithTheClonesStatusWhenItFails) {
  settings(kHg);
  auto hg = f.args({"clone", "absent"}).run();
  // hg prints in between, so only the tool's first line and last line are checked.
  EXPECT_EQ(hg.out.substr(0, hg.out.find('\n')), fill("Cloning ssh://hg.example/repos/absent into {code}...", values()));
  EXPECT_EQ(hg.status, 255);

  EXPECT_TRUE(hg.out.ends_with("Error: hg clone failed (exit status 255)\n")) << hg.out;

  settings(kGit);
  auto git = f.args({"clone", "absent"}).run();
  // With git the whole stdout is exactly the tool's two lines, because git's errors go to stderr.
  EXPECT_EQ(git.out, fill("Cloning git@git.example:team/absent.git into {code}...\n"
                          "Error: git clone failed (exit status 128)\n",
                          values()));
  EXPECT_EQ(git.status, 128);
}

// --- repos clone ---

TEST_F(Repos, ReposCloneFetchesIntoTheCurrentFolderThroughTheShell) {
  // One server repository of each kind, each cloned into its own subfolder.
  git_server_repo("team/tools.git");
  hg_server_repo("repos/hgtools");
  // Separate folders keep the two clones from seeing each other's output.
  fs::create_directories(f.project() / "git" );
  fs::create_directories(f.project() / "hg");

  settings(kGit);
  // `cwd("git")` runs the tool inside project/git, and the clone lands there rather than in dir.
  auto git = f.cwd("git").args({"repos", "clone", "tools"}).run();
  // repos clone echoes the command with the working folder as a prompt, and prints nothing else on
  // stdout for git.
  EXPECT_EQ(git.out, fill("{project}/git $ git clone 'git@git.example:team/tools.git'\n", values()));
  EXPECT_EQ(git.status, 0);
  EXPECT_EQ(read_file(f.project() / "git/tools/README"), "hello\n");

  settings(kHg);
  auto hg = f.cwd("hg").args({"repos", "clone", "hgtools"}).run();
  // hg adds its own stdout lines, so only the echoed command line is checked.
  expect_lines_in_order(hg.out, {fill("{project}/hg $ hg clone 'ssh://hg.example/repos/hgtools'", values())});
  EXPECT_EQ(hg.status, 0);
  EXPECT_EQ(read_file(f.project() / "hg/hgtools/README"), "hello\n");
}

// Checks that repos clone reports a failed clone like clone does.
TEST_F(Repos, ReposCloneEndsWithTheClonesStatusWhenItFails) {
  settings(kGit);
  auto r = f.args({"repos", "clone", "absent"}).run();
  EXPECT_EQ(r.out, fill("{project} $ git clone 'git@git.example:team/absent.git'\n"
                        "Error: git clone failed (exit status 128)\n",
                        values()));
  // git's own error text is left on stderr.
  EXPECT_NE(r.err, "");
  EXPECT_EQ(r.status, 128);
}

// --- create over HTTPS with a token ---

// A local HTTPS Git server that accepts exactly the given user name and password.
class GitHttpsServer {
 public:
  // Creates a key and certificate, starts the HTTPS server as a child process, and reads the port
  // it reports before returning.
  GitHttpsServer(const fs::path& folder, const std::string& user, const std::string& password) : folder_(folder) {
    fs::create_directories(folder / "root");
    sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1"
       " -addext subjectAltName=IP:127.0.0.1 -keyout key.pem -out cert.pem 2>/dev/null",
       folder);
    // The child's stdout becomes this pipe, and its first line is the port it listens on.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    // Arguments for the server script: certificate, key, repository root, the one accepted user
    // and password, and the request log path.
    std::vector<std::string> argv = {"python3", VELMORA_CLI_TEST_DIR "/git_https_server.py", (folder / "cert.pem").string(),
                                     (folder / "key.pem").string(), (folder / "root").string(), user, password,
                                     log().string()};
    // On fork failure no child exists, so nothing needs stopping.
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Child: stdout goes to the pipe's write end, both original ends are closed, then the script
    // replaces the process. If the exec fails, `_exit(127)` skips the parent's destructors and
    // atexit handlers.
    if (pid_ == 0) {
      ::dup2(pipe_fds[1], STDOUT_FILENO);
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      // execvp needs mutable char pointers ending in nullptr, built here from the strings in argv.
      std::vector<char*> args;
      for (auto& arg : argv) args.push_back(arg.data());
      // The terminating null that execvp requires.
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    // The parent keeps only the read end. If the child exits without printing, fgets sees
    // end-of-file, because the write end is closed in both processes.
    FILE* out = ::fdopen(pipe_fds[0], "r");
    // 32 bytes is enough for a port number and its newline.
    char line[32] = {};
    // Blocks until the server prints its port or closes stdout.
    bool got = std::fgets(line, sizeof line, out) != nullptr;
    std::fclose(out);
    // No line means the server did not start: the child is reaped before throwing so it is not
    // left behind.
    if (!got) {
      stop();
      throw std::runtime_error("the HTTPS Git server did not start");
    }
    // stoi stops at the newline, so "43123\n" gives 43123.
    port_ = std::stoi(line);
  }
  // Ending the server with the object keeps one server per test.
  ~GitHttpsServer() { stop(); }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  fs::path cert() const { return folder_ / "cert.pem"; }
  fs::path root() const { return folder_ / "root"; }
  fs::path log() const { return folder_ / "requests.log"; }

 private:
  // SIGTERM then a blocking wait, so the child is reaped before the fixture's folders go away.
  void stop() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  fs::path folder_;
  // -1 until fork succeeds.
  pid_t pid_ = -1;
  int port_ = 0;
};

// Repos with a token-checking HTTPS server, a logging git, and a credential helper that would
// store anything it is given.
class TokenPush : public Repos {
 protected:
  // The only user name the server accepts, with an empty password.
  static constexpr const char* kToken = "tok-9f8e7d6c5b4a";

  // Members are built after the Repos base, so `f` already exists when the server folder is made
  // under its root.
  TokenPush() : server_(f.root() / "https", kToken, "") {
    // Makes git trust the self-signed certificate.
    f.env("GIT_SSL_CAINFO", server_.cert().string());
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) f.unset_env(proxy);
    // Every git the tool starts records its arguments on the way to the real one.
    f.program("git", "printf '%s\\n' \"$*\" >> " + (f.root() / "git-args.log").string() + "\nexec " +
                         qel::find_program("git")->string() + " \"$@\"\n");
    // A helper of the user's own that would keep whatever credentials it is handed.
    write_file(f.home() / ".gitconfig", "[credential]\n\thelper = store\n");
  }

  // The host includes the port, so the push goes to this server.
  void settings_with_token(const std::string& token) {
    settings("dir: {code}\ngit_host: " + server_.host() + "\ngit_root: team\ngit_token: " + token + "\n");
  }

  // Lives as long as the fixture and is stopped in its destructor.
  GitHttpsServer server_;
};

// Checks that the push authenticates while the token stays out of output, arguments, project files
// and the credential store.
TEST_F(TokenPush, PushesWithTheTokenWithoutKeepingOrShowingIt) {
  settings_with_token(kToken);
  auto r = f.args({"create", "My App"}).run();
  // The address as the tool shows it, with the user part masked as ***.
  const std::string shown = "https://***@" + server_.host() + "/team/my_app.git";
  expect_lines_in_order(r.out, {fill("Initialising local Git repo in {code}/my_app...", values()),
                                "Pushing to " + shown + "...",
                                fill("Project 'my_app' created. cd into {code}/my_app to use it.", values())});
  EXPECT_EQ(r.status, 0) << r.out << r.err;

  // The push authenticated, and the server holds the commit.
  EXPECT_NE(read_file(server_.log()).find("POST /team/my_app.git/git-receive-pack ok"), std::string::npos);
  // The commit reached the server's repository.
  EXPECT_EQ(git(server_.root() / "team/my_app.git", "log --format=%s main"), "Initial commit\n");

  // The remote is the address without the token.
  EXPECT_EQ(git(code() / "my_app", "remote get-url origin"), "https://" + server_.host() + "/team/my_app.git\n");
  // The token is nowhere but in the settings file: not in the output, not in an argument
  // vector, not in any file of the new project, not with the user's credential helper.
  EXPECT_EQ(r.out.find(kToken), std::string::npos);
  // Neither stream shows the token, even in the masked address.
  EXPECT_EQ(r.err.find(kToken), std::string::npos);
  // Every git invocation's arguments were logged by the wrapper; the token must be in none of
  // them.
  EXPECT_EQ(read_file(f.root() / "git-args.log").find(kToken), std::string::npos);
  // r.files holds the files after the run, keyed by path relative to the fixture root.
  for (const auto& [path, content] : r.files) {
    // The settings file is the one place the token is allowed.
    if (path != "home/.config/projects/projects.yml") {
      EXPECT_EQ(content.find(kToken), std::string::npos) << path;
    }
  }
  // With the store helper configured, a missing ~/.git-credentials shows git was never given the
  // token in a form the helper keeps.
  EXPECT_FALSE(r.file("home/.git-credentials"));
}

// Checks that a wrong token fails the push without showing the token.
TEST_F(TokenPush, AWrongTokenFailsThePush) {
  settings_with_token("not-the-token");
  auto r = f.args({"create", "x"}).run();
  const std::string shown = "https://***@" + server_.host() + "/team/x.git";
  // The failure names the masked address on both the push line and the error line.
  EXPECT_TRUE(r.out.ends_with("Pushing to " + shown + "...\nError: failed to push to remote " + shown + "\n")) << r.out;
  EXPECT_EQ(r.status, 128);
  // The wrong token must not show either.
  EXPECT_EQ(r.out.find("not-the-token"), std::string::npos);
  EXPECT_EQ(r.err.find("not-the-token"), std::string::npos);
}

// --- Hostile names ---

struct HostileName {
  // The name passed to the command.
  std::string name;
  // The name as the message shows it: control characters become '?', e.g. "a\tb" is shown as
  // "a?b".
  std::string shown;  // as the message shows it
  // Text after the colon in the error message.
  std::string reason;
};

// Fifteen names covering empty names, dot names, path separators, leading '-', control characters,
// repository data folders, and '#', '?' and '%'.
const HostileName kHostileNames[] = {
    {"", "", "the name is empty"},
    {".", ".", "'.' is not a folder of its own"},
    {"..", "..", "'..' is not a folder of its own"},
    {"../x", "../x", "it contains '/'"},
    {"/abs/path", "/abs/path", "it contains '/'"},
    {"a\\b", "a\\b", "it contains '\\'"},
    {"-", "-", "it begins with '-'"},
    {"-rf", "-rf", "it begins with '-'"},
    {"a\x1b[31mb", "a?[31mb", "it contains a control character"},
    {"a\tb", "a?b", "it contains a control character"},
    {".git", ".git", "'.git' is the folder of a repository's own data"},
    {".hg", ".hg", "'.hg' is the folder of a repository's own data"},
    {"a#default", "a#default", "it contains '#'"},
    {"a?b", "a?b", "it contains '?'"},
    {"a%2fb", "a%2fb", "it contains '%'"},
};

// One command for the name tests.
struct NameCommand {
  std::vector<std::string> words;  // the command before the name
  std::string vcs;                 // "git" or "hg"
};

// The parameter is a (name, command) pair, built by Combine below.
class HostileNameTest : public Repos, public testing::WithParamInterface<std::tuple<HostileName, NameCommand>> {};

// Each name must be refused with status 1 before anything is made or contacted.
TEST_P(HostileNameTest, IsRefusedBeforeAnythingIsMadeOrContacted) {
  const auto& [name, command] = GetParam();
  // The settings match the command's VCS, so the refusal is not a missing-VCS one.
  settings(command.vcs == "git" ? kGit : kHg);
  // Runs in the home folder, where `create ..` once made the home folder a repository.
  f.cwd("../home");
  // Copied because the name, and maybe "--", are appended.
  std::vector<std::string> args = command.words;
  // A name that begins with '-' reaches the command only after "--".
  if (name.name.starts_with('-')) args.push_back("--");
  // The empty name is still passed as an empty argument.
  args.push_back(name.name);
  auto r = f.args(args).run();
  // Exact text, with the shown form and the reason.
  EXPECT_EQ(r.out, "Error: invalid project name '" + name.shown + "': " + name.reason + "\n");
  EXPECT_EQ(r.status, 1);
  // No ssh call was made.
  EXPECT_EQ(ssh_log(), std::nullopt);
  EXPECT_TRUE(fs::is_empty(code()));
  // Neither the home folder nor the fixture root became a repository.
  EXPECT_FALSE(fs::exists(f.home() / ".git"));
  EXPECT_FALSE(fs::exists(f.home() / ".hg"));
  EXPECT_FALSE(fs::exists(f.root() / ".git"));
  // Both server roots are still empty.
  EXPECT_TRUE(fs::is_empty(servers() / "hg.example" / "repos"));
  EXPECT_TRUE(fs::is_empty(servers() / "git.example" / "team"));
}

// 15 names times 8 commands gives 120 cases.
INSTANTIATE_TEST_SUITE_P(
    NamesCommandsAndServers, HostileNameTest,
    testing::Combine(testing::ValuesIn(kHostileNames),
                     testing::Values(NameCommand{{"create"}, "git"}, NameCommand{{"create"}, "hg"},
                                     NameCommand{{"new"}, "git"}, NameCommand{{"new"}, "hg"},
                                     NameCommand{{"clone"}, "git"}, NameCommand{{"clone"}, "hg"},
                                     NameCommand{{"repos", "clone"}, "git"}, NameCommand{{"repos", "clone"}, "hg"})),
    [](const auto& info) {
      // Names can be empty or hold characters gtest ids do not allow, so the id is built from the
      // command and index only.
      const NameCommand& command = std::get<1>(info.param);
      std::string id;
      for (const auto& word : command.words) id += word;
      // Example: {"repos", "clone"} with "hg" at index 7 gives "reposclonehg_7"; the index keeps
      // each id unique.
      return id + command.vcs + "_" + std::to_string(info.index);
    });

// --- Existing work ---

TEST_F(Repos, CreateNeverTouchesAnExistingProject) {
  // An existing project with work of its own and a remote of its own.
  git_server_repo("team/app.git");
  // A local clone with its own commit and origin, in the folder create would use for "App".
  sh("git clone -q " + (servers() / "git.example/team/app.git").string() + " app", code());
  // Kept to show the local repository's HEAD does not change.
  const std::string head = git(code() / "app", "rev-parse HEAD");
  // Both families must refuse the same way, checked with one setup.
  for (const char* family : {"git", "hg"}) {
    SCOPED_TRACE(family);
    settings(std::string(family) == "git" ? kGit : kHg);

    // "App" becomes "app", the existing clone, so create must stop.
    auto r = f.args({"create", "App"}).run();
    EXPECT_EQ(r.out, fill("Error: {code}/app already exists\n", values()));
    EXPECT_EQ(r.status, 1);
    // The local repository is untouched.
    EXPECT_EQ(git(code() / "app", "rev-parse HEAD"), head);
    EXPECT_EQ(git(servers() / "git.example/team/app.git", "log --format=%s main"), "readme\n");
    // The refusal happens before any ssh call, for git and hg alike.
    EXPECT_EQ(ssh_log(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(servers() / "hg.example" / "repos"));
  }
}

// Checks that a regular file in the way is refused but an empty folder is used.
TEST_F(Repos, CreateRefusesAFileButTakesAnEmptyFolder) {
  settings(kGit);
  write_file(code() / "notes", "mine\n");
  // A regular file named like the project counts as existing.
  auto file = f.args({"create", "notes"}).run();
  EXPECT_EQ(file.out, fill("Error: {code}/notes already exists\n", values()));
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(read_file(code() / "notes"), "mine\n");

  // An empty folder is accepted and becomes the working copy.
  fs::create_directories(code() / "fresh");
  auto empty = f.args({"create", "fresh"}).run();
  EXPECT_EQ(empty.status, 0) << empty.out << empty.err;
  // The empty folder now holds the git repository.
  EXPECT_TRUE(fs::exists(code() / "fresh/.git"));
}

// Checks that create stops at the first failing git step.
TEST_F(Repos, CreateGitStopsAtTheFirstStepThatFails) {
  settings(kGit);
  // git itself, except that its commit fails.
  f.program("git", "[ \"$1\" = commit ] && exit 5\nexec " + qel::find_program("git")->string() + " \"$@\"\n");
  // The wrapper makes `git commit` exit 5, and everything else runs the real git.
  auto r = f.args({"create", "x"}).run();
  EXPECT_TRUE(r.out.ends_with("Error: git commit failed (exit status 5)\n")) << r.out;
  EXPECT_EQ(r.out.find("Pushing"), std::string::npos);
  EXPECT_EQ(r.out.find("created."), std::string::npos);
  // The failing step's status becomes the tool's exit status.
  EXPECT_EQ(r.status, 5);
  // Nothing was pushed, so no server repository exists.
  EXPECT_FALSE(fs::exists(servers() / "git.example/team/x.git"));
}

// --- Hostile settings files ---

TEST_F(Repos, AnAliasBombIsAFileThatCannotBeParsed) {
#ifdef __SANITIZE_ADDRESS__
  // The address-space bound below would make the sanitizer's shadow-memory reservation fail.
  GTEST_SKIP() << "the address-space bound this test sets leaves no room for the sanitizer's shadow memory";
#endif
  // Settings built by test_support::alias_bomb around a valid dir and git_host.
  settings(test_support::alias_bomb("dir: {code}\ngit_host: git.example\n"));
  // A bound on the address space ends a run that would grow instead of refusing.
  auto limited = [](std::vector<std::string> argv) {
    // `ulimit -v` counts kilobytes, so 400000 is about 400 MB, and an allocation beyond it fails
    // instead of growing further.
    std::string line = "ulimit -v 400000 && exec";
    // Each word is passed through qel::shell_quote and appended after `exec`, so the tool replaces
    // bash and keeps the same limit.
    for (const auto& word : argv) line += " " + qel::shell_quote(word);
    return std::vector<std::string>{"bash", "-c", line};
  };
  // The alias expansion must be refused with its own message, not by running out of memory.
  auto list = f.wrap(limited).args({"list"}).run();
  const std::string head = fill(std::string(kHeadNone) + "ERROR: cannot read {config}: YAML aliases expand to more than ",
                                values());
  // The count in the message is not fixed; only its start and end are checked.
  EXPECT_TRUE(list.out.starts_with(head) && list.out.ends_with(" values\n")) << list.out;
  EXPECT_EQ(list.err, "");
  EXPECT_EQ(list.status, 0);

  // create treats the unreadable file like one with no dir.
  auto create = f.wrap(limited).args({"create", "x"}).run();
  EXPECT_EQ(create.out, kNoDir);
  EXPECT_EQ(create.err, "");
  EXPECT_EQ(create.status, 1);
  EXPECT_TRUE(fs::is_empty(code()));
}

// --- Secrets ---

TEST_F(Repos, WarnsOnceWhereOthersCanReadTheToken) {
  // One settings variant, a file mode, and whether a warning is expected.
  struct Case {
    const char* settings;
    fs::perms mode;
    bool warns;
  };
  // The tool's own settings file, whose mode is changed per case.
  const fs::path file = f.home() / ".config/projects/projects.yml";
  // The warning names the file and the chmod to run.
  const std::string warning = "Warning: " + file.string() + " holds a token and is readable by others; run: chmod 600 " +
                              file.string() + "\n";
  // Group- or world-readable with a token warns; 0600, an empty token, or no token does not.
  for (const Case& c : {Case{"git_token: t0k\n", fs::perms(0644), true}, Case{"git_token: t0k\n", fs::perms(0640), true},
                        Case{"git_token: t0k\n", fs::perms(0600), false}, Case{"git_token: ''\n", fs::perms(0644), false},
                        Case{"git_host: g\n", fs::perms(0644), false}}) {
    SCOPED_TRACE(c.settings);
    settings(std::string("dir: {code}\n") + c.settings);
    fs::permissions(file, c.mode);
    // Both a read-only command and one that would use the token must behave the same.
    for (auto args : std::vector<std::vector<std::string>>{{"list"}, {"clone", "x"}}) {
      auto r = f.args(args).run();
      // The warning comes first on stderr when expected, and is absent otherwise.
      EXPECT_EQ(r.err.starts_with(warning), c.warns) << r.err;
      // Searching from offset 1 finds any second copy, so the warning appears at most once.
      EXPECT_EQ(r.err.find(warning, 1), std::string::npos);
      EXPECT_EQ(r.err.find("t0k"), std::string::npos);
    }
  }
}

// --- Text stays text ---

TEST_F(Repos, SettingsThatLookLikeNumbersAreUsedAsWritten) {
  // The server repository sits under a folder named "007".
  git_server_repo("007/tools.git");
  settings("dir: {code}\ngit_host: git.example\ngit_root: 007\n");
  // git_root 007 must stay "007"; read as a number it would become 7 and the clone would miss the
  // repository.
  auto r = f.args({"clone", "tools"}).run();
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), fill("Cloning git@git.example:007/tools.git into {code}...", values()));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(code() / "tools/README"), "hello\n");
}

}  // namespace
