// The tool's reading of projects.yml and the repository addresses built from it, in-process:
// the Windows legacy folder, version-control detection, the four address builders, the
// projects directory, and the text of each settings value.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/config.h"
#include "cli/repos_urls.h"
#include "qel/settings/yaml_scalar.h"
#include "tests/support/alias_bomb.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli::Projects;
using cli_test::Fixture;
using cli_test::read_file;
using cli_test::write_file;

namespace {

// Scalars are kept as written and the alias budget is sized to the input. An empty or comment-only
// document loads as a null node and becomes an empty object, so absent keys are tested against {}
// rather than null.
nlohmann::json parse(const std::string& yaml) {
  YAML::Node node = YAML::Load(yaml);
  qel::YamlBudget budget(yaml.size());
  return node.IsNull() ? nlohmann::json::object() : qel::yaml_to_json(node, budget, qel::YamlScalars::as_written);
}

// --- Windows settings folder, run on any system through its roaming folder ---

struct LegacyCase {
  const char* name;
  friend void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> legacy;   // projects.yml in .projects
  std::optional<std::string> current;  // projects.yml in projects
  bool current_blocked;                // a plain file stands where the folder belongs
  // Relative to the roaming folder: "projects" when the current folder is used, ".projects" when
  // the call falls back.
  const char* expected_folder;
  // The text of projects/projects.yml after the call, or nothing when no regular file is there.
  std::optional<std::string> current_after;
};

class WindowsConfigDirTest : public testing::TestWithParam<LegacyCase> {};

TEST_P(WindowsConfigDirTest, CopiesTheLegacyFileOnceAndFallsBackWhereItCannot) {
  const LegacyCase& c = GetParam();
  Fixture temp;
  const fs::path appdata = temp.root() / "AppData";
  fs::create_directories(appdata);
  if (c.legacy) write_file(appdata / ".projects" / "projects.yml", *c.legacy);
  if (c.current) write_file(appdata / "projects" / "projects.yml", *c.current);
  // A plain file named projects makes it impossible to create the folder, so the copy must fail.
  if (c.current_blocked) write_file(appdata / "projects", "not a folder");

  EXPECT_EQ(cli::_windows_config_dir(appdata), appdata / c.expected_folder);
  const fs::path current_file = appdata / "projects" / "projects.yml";
  EXPECT_EQ(fs::is_regular_file(current_file) ? std::optional(read_file(current_file)) : std::nullopt, c.current_after);
  // The legacy file must be left as it was: it is copied, never moved or rewritten.
  if (c.legacy) {
    EXPECT_EQ(read_file(appdata / ".projects" / "projects.yml"), *c.legacy);
  }
  // No half-done copy is left behind for the next run to trust.
  if (fs::is_directory(appdata / "projects")) {
    for (const auto& entry : fs::directory_iterator(appdata / "projects")) EXPECT_EQ(entry.path(), current_file);
  }
}

// An existing current file is never overwritten; with neither file nothing is created; a blocked
// folder falls back to .projects; an empty legacy file is still copied, so its presence decides,
// not its content.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsConfigDirTest,
    testing::Values(
        LegacyCase{"OnlyLegacyIsCopied", "dir: ~/old\n", std::nullopt, false, "projects", "dir: ~/old\n"},
        LegacyCase{"CurrentWins", "dir: ~/old\n", "dir: ~/new\n", false, "projects", "dir: ~/new\n"},
        LegacyCase{"NeitherCreatesNothing", std::nullopt, std::nullopt, false, "projects", std::nullopt},
        LegacyCase{"FailedCopyUsesLegacy", "dir: ~/old\n", std::nullopt, true, ".projects", std::nullopt},
        LegacyCase{"EmptyLegacyFileIsCopied", "", std::nullopt, false, "projects", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the current file exists, later calls must not copy again, so edits to the legacy file stay
// unseen.
TEST(WindowsConfigDir, LaterChangesToTheLegacyFileAreNoLongerSeen) {
  Fixture temp;
  const fs::path appdata = temp.root();
  write_file(appdata / ".projects" / "projects.yml", "dir: ~/old\n");
  ASSERT_EQ(cli::_windows_config_dir(appdata), appdata / "projects");
  write_file(appdata / ".projects" / "projects.yml", "dir: ~/changed\n");
  EXPECT_EQ(cli::_windows_config_dir(appdata), appdata / "projects");
  EXPECT_EQ(read_file(appdata / "projects" / "projects.yml"), "dir: ~/old\n");
  // The copy may hold a token: readable by its owner only.
  EXPECT_EQ(fs::status(appdata / "projects" / "projects.yml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// --- Version-control detection ---

struct VcsCase {
  const char* name;
  friend void PrintTo(const VcsCase& c, std::ostream* os) { *os << c.name; }
  const char* yaml;
  // The detected system, or nothing when no key points to one.
  std::optional<std::string> expected;
};

class DetectVcsTest : public testing::TestWithParam<VcsCase> {};

TEST_P(DetectVcsTest, Detects) { EXPECT_EQ(cli::_detect_vcs(parse(GetParam().yaml)), GetParam().expected); }

// A "vcs" value of exactly "git" or "hg" decides; otherwise hg_host wins over git_host. Other
// values, other case and lists are ignored, and a key with no value still counts as present.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectVcsTest,
    testing::Values(VcsCase{"Nothing", "", std::nullopt},
                    VcsCase{"OtherKeysOnly", "dir: ~/code\n", std::nullopt},
                    VcsCase{"HgHost", "hg_host: hg.example\n", "hg"},
                    VcsCase{"GitHost", "git_host: git.example\n", "git"},
                    VcsCase{"BothHostsMercurialWins", "hg_host: h\ngit_host: g\n", "hg"},
                    VcsCase{"VcsGitChoosesGit", "hg_host: h\ngit_host: g\nvcs: git\n", "git"},
                    VcsCase{"VcsHgWithGitHost", "git_host: g\nvcs: hg\n", "hg"},
                    VcsCase{"VcsAloneCounts", "vcs: git\n", "git"},
                    VcsCase{"OtherVcsIgnored", "hg_host: h\ngit_host: g\nvcs: svn\n", "hg"},
                    VcsCase{"VcsIsCaseSensitive", "git_host: g\nvcs: HG\n", "git"},
                    VcsCase{"VcsListIgnored", "git_host: g\nvcs: [hg]\n", "git"},
                    VcsCase{"EmptyHostIsPresent", "hg_host:\n", "hg"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Git addresses ---

struct GitUrlCase {
  const char* name;
  friend void PrintTo(const GitUrlCase& c, std::ostream* os) { *os << c.name; }
  const char* yaml;
  // The three expected results for the project name "tools": the SSH form, the HTTPS form, and the
  // one chosen as the remote.
  const char* ssh;
  const char* https;
  const char* remote;
};

class GitUrlTest : public testing::TestWithParam<GitUrlCase> {};

TEST_P(GitUrlTest, BuildsEachForm) {
  const GitUrlCase& c = GetParam();
  const nlohmann::json cfg = parse(c.yaml);
  EXPECT_EQ(Projects::Repos::GIT_SSH_URL("tools", cfg), c.ssh);
  EXPECT_EQ(Projects::Repos::GIT_HTTPS_URL("tools", cfg), c.https);
  EXPECT_EQ(Projects::Repos::GIT_REMOTE_URL("tools", cfg), c.remote);
}

// git_root loses its leading slashes but keeps trailing ones, so "//team/" gives
// "team//tools.git". A non-empty token makes the remote the HTTPS form with the token as user;
// empty or null keeps SSH. A missing host is left empty, and a host with a port is kept as
// written, giving two colons in the SSH form.
INSTANTIATE_TEST_SUITE_P(
    Cases, GitUrlTest,
    testing::Values(
        GitUrlCase{"HostOnly", "git_host: g.example\n", "git@g.example:tools.git", "https://g.example/tools.git",
                   "git@g.example:tools.git"},
        GitUrlCase{"WithRoot", "git_host: g.example\ngit_root: team\n", "git@g.example:team/tools.git",
                   "https://g.example/team/tools.git", "git@g.example:team/tools.git"},
        GitUrlCase{"LeadingSlashesGoTrailingStay", "git_host: g\ngit_root: //team/\n", "git@g:team//tools.git",
                   "https://g/team//tools.git", "git@g:team//tools.git"},
        GitUrlCase{"RootOfSlashesOnlyIsEmpty", "git_host: g\ngit_root: /\n", "git@g:tools.git", "https://g/tools.git",
                   "git@g:tools.git"},
        GitUrlCase{"TokenChoosesHttps", "git_host: g\ngit_root: team\ngit_token: abc123\n", "git@g:team/tools.git",
                   "https://abc123@g/team/tools.git", "https://abc123@g/team/tools.git"},
        GitUrlCase{"EmptyTokenKeepsSsh", "git_host: g\ngit_token: ''\n", "git@g:tools.git", "https://g/tools.git",
                   "git@g:tools.git"},
        GitUrlCase{"NullTokenKeepsSsh", "git_host: g\ngit_token:\n", "git@g:tools.git", "https://g/tools.git",
                   "git@g:tools.git"},
        GitUrlCase{"NumberRootAsItsText", "git_host: g\ngit_root: 2024\n", "git@g:2024/tools.git",
                   "https://g/2024/tools.git", "git@g:2024/tools.git"},
        GitUrlCase{"NoHost", "vcs: git\n", "git@:tools.git", "https:///tools.git", "git@:tools.git"},
        GitUrlCase{"HostWithPort", "git_host: 127.0.0.1:8443\ngit_token: t\n", "git@127.0.0.1:8443:tools.git",
                   "https://t@127.0.0.1:8443/tools.git", "https://t@127.0.0.1:8443/tools.git"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Mercurial address ---

struct HgUrlCase {
  const char* name;
  friend void PrintTo(const HgUrlCase& c, std::ostream* os) { *os << c.name; }
  const char* yaml;
  // Compared with the result or with what() of a SettingsError.
  const char* expected;  // the address, or the refusal
};

class SshUrlTest : public testing::TestWithParam<HgUrlCase> {};

// Refusals surface as SettingsError, and their text is compared like an address.
TEST_P(SshUrlTest, FillsTheTemplateOrRefuses) {
  const HgUrlCase& c = GetParam();
  std::string result;
  try {
    result = Projects::Repos::SSH_URL("tools", parse(c.yaml));
  } catch (const cli::SettingsError& e) {
    result = e.what();
  }
  EXPECT_EQ(result, c.expected);
}

// Host, root and name are joined with one slash each, so an absolute root gives "//" and a
// trailing slash doubles. The name argument wins over a project key; an empty root is left out.
// The host is checked before the root, a null host counts as missing, and a list root is refused
// by its kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, SshUrlTest,
    testing::Values(HgUrlCase{"HostAndRoot", "hg_host: hg.example\nhg_root: repos\n", "ssh://hg.example/repos/tools"},
                    HgUrlCase{"AbsoluteRootGivesTwoSlashes", "hg_host: h\nhg_root: /srv/hg\n", "ssh://h//srv/hg/tools"},
                    HgUrlCase{"UserAtHost", "hg_host: me@h\nhg_root: r/\n", "ssh://me@h/r//tools"},
                    HgUrlCase{"NameWinsOverAProjectKey", "hg_host: h\nhg_root: r\nproject: other\n", "ssh://h/r/tools"},
                    HgUrlCase{"EmptyRootIsTheLoginFolder", "hg_host: h\nhg_root: ''\n", "ssh://h/tools"},
                    HgUrlCase{"NoHost", "hg_root: r\n", "Missing 'hg_host' in settings."},
                    HgUrlCase{"NoRoot", "hg_host: h\n", "Missing 'hg_root' in settings."},
                    HgUrlCase{"NeitherNamesTheHostFirst", "vcs: hg\n", "Missing 'hg_host' in settings."},
                    HgUrlCase{"NullHost", "hg_host:\nhg_root: r\n", "Missing 'hg_host' in settings."},
                    HgUrlCase{"ListRoot", "hg_host: h\nhg_root: [a]\n",
                              "Invalid 'hg_root' in settings: expected text, found a list."}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the user part of an https address is replaced, even when the token itself holds an @; other
// forms and an empty token leave the address unchanged.
TEST(MaskToken, HidesOnlyTheTokenOfAnHttpsAddress) {
  EXPECT_EQ(cli::_mask_token("https://abc@g/team/x.git", "abc"), "https://***@g/team/x.git");
  EXPECT_EQ(cli::_mask_token("https://a@b@g/x.git", "a@b"), "https://***@g/x.git");
  EXPECT_EQ(cli::_mask_token("git@g:x.git", "abc"), "git@g:x.git");
  EXPECT_EQ(cli::_mask_token("https://g/x.git", ""), "https://g/x.git");
}

// --- Projects directory ---

class ScopedHome {
 public:
  // Sets HOME for the whole process for as long as the object lives; the destructor puts back the
  // earlier value, or unsets HOME if there was none.
  explicit ScopedHome(const char* home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home, 1);
  }
  ~ScopedHome() {
    if (old_) ::setenv("HOME", old_->c_str(), 1);
    else ::unsetenv("HOME");
  }

 private:
  // Empty when HOME was unset at construction.
  std::optional<std::string> old_;
};

struct DirCase {
  const char* name;
  friend void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }
  const char* home;
  std::optional<std::string> dir;
  // The resolved folder, or nothing when no dir is given.
  std::optional<std::string> expected;
};

class ResolveDirTest : public testing::TestWithParam<DirCase> {};

TEST_P(ResolveDirTest, ExpandsOnlyALeadingTilde) {
  ScopedHome home(GetParam().home);
  EXPECT_EQ(cli::_resolve_dir(GetParam().dir), GetParam().expected);
}

// Only a bare "~" or a leading "~/" is expanded; "~bob", a backslash or a later tilde stay as
// written. A home with a trailing slash is not doubled, and a home of "/" gives "/code".
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveDirTest,
    testing::Values(DirCase{"Nothing", "/home/u", std::nullopt, std::nullopt},
                    DirCase{"TildeAlone", "/home/u", "~", "/home/u"},
                    DirCase{"TildeSlash", "/home/u", "~/code", "/home/u/code"},
                    DirCase{"TildeSlashOnly", "/home/u", "~/", "/home/u/"},
                    DirCase{"Absolute", "/home/u", "/srv/code", "/srv/code"},
                    DirCase{"Relative", "/home/u", "code/~", "code/~"},
                    DirCase{"OtherUser", "/home/u", "~bob/code", "~bob/code"},
                    DirCase{"Backslash", "/home/u", "~\\code", "~\\code"},
                    DirCase{"Empty", "/home/u", "", ""},
                    DirCase{"HomeWithTrailingSlash", "/home/u/", "~/code", "/home/u/code"},
                    DirCase{"RootHome", "/", "~/code", "/code"},
                    DirCase{"RootHomeAlone", "/", "~", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Values as text ---

struct TextCase {
  const char* name;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
  const char* yaml;
  const char* expected;  // the text, "<none>", or the refusal
};

class SettingTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(SettingTextTest, GivesScalarsAsTextAndRefusesCollections) {
  std::string result;
  try {
    result = cli::setting_text(parse(GetParam().yaml), "git_root").value_or("<none>");
  } catch (const cli::SettingsError& e) {
    result = e.what();
  }
  EXPECT_EQ(result, GetParam().expected);
}

// Scalars come back as their written text, including leading zeros, hexadecimal, exponents and
// digits too long for any integer type; only an explicit !!int tag turns "007" into "7". Null and
// absent give nothing; lists and mappings are refused, naming the kind found.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingTextTest,
    testing::Values(TextCase{"Text", "git_root: team\n", "team"},
                    TextCase{"QuotedDigits", "git_root: '007'\n", "007"},
                    TextCase{"Integer", "git_root: 2024\n", "2024"},
                    TextCase{"Negative", "git_root: -5\n", "-5"},
                    TextCase{"Float", "git_root: 1.5\n", "1.5"},
                    TextCase{"Infinity", "git_root: -.inf\n", "-.inf"},
                    TextCase{"Boolean", "git_root: true\n", "true"},
                    TextCase{"LeadingZeros", "git_root: 007\n", "007"},
                    TextCase{"Hexadecimal", "git_root: 0x1F\n", "0x1F"},
                    TextCase{"Exponent", "git_root: 1e3\n", "1e3"},
                    TextCase{"LongDigits", "git_root: 0012345678901234567890123\n", "0012345678901234567890123"},
                    TextCase{"TaggedInteger", "git_root: !!int 007\n", "7"},
                    TextCase{"Null", "git_root: ~\n", "<none>"},
                    TextCase{"Absent", "dir: x\n", "<none>"},
                    TextCase{"List", "git_root: [a, b]\n", "Invalid 'git_root' in settings: expected text, found a list."},
                    TextCase{"Mapping", "git_root: {a: b}\n",
                             "Invalid 'git_root' in settings: expected text, found a mapping."}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Reading the file for `list` ---

struct ReadCase {
  const char* name;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> content;  // nothing: no file
  // An "error: " expectation is only the start of the message, since the parser's text goes on
  // with details.
  const char* expected;                // the document as JSON, or "error: <part of the reason>"
};

class LoadGuiSettingsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(LoadGuiSettingsTest, ReadsTheDocumentOrSaysWhy) {
  const ReadCase& c = GetParam();
  Fixture temp;
  const fs::path file = temp.root() / "projects.yml";
  if (c.content) write_file(file, *c.content);
  std::string result;
  try {
    result = cli::_load_gui_settings(file).dump();
  } catch (const std::runtime_error& e) {
    result = std::string("error: ") + e.what();
  }
  const std::string expected = c.expected;
  // Error results are matched by prefix; anything else must match the JSON dump exactly.
  if (expected.starts_with("error: ")) EXPECT_TRUE(result.starts_with(expected)) << result;
  else EXPECT_EQ(result, expected);
}

// No file, an empty file and a comment-only file all read as {}. The dump lists keys in sorted
// order. Numbers stay as their text and a top-level list is returned as is. More than one
// document, tags and runaway alias expansion are each refused with a reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadGuiSettingsTest,
    testing::Values(ReadCase{"NoFile", std::nullopt, "{}"},
                    ReadCase{"Empty", "", "{}"},
                    ReadCase{"CommentOnly", "# nothing yet\n", "{}"},
                    ReadCase{"Mapping", "dir: ~/code\nactive: x\n", R"({"active":"x","dir":"~/code"})"},
                    ReadCase{"NumbersStayAsWritten", "hg_root: 012\ngit_token: 1e3\n", R"({"git_token":"1e3","hg_root":"012"})"},
                    ReadCase{"ListIsReturned", "- a\n", R"(["a"])"},
                    ReadCase{"Broken", "dir: [a\n", "error: yaml-cpp: error at line"},
                    ReadCase{"TwoDocuments", "a: 1\n---\nb: 2\n", "error: expected a single document, found 2"},
                    ReadCase{"ProgramTag", "dir: !!python/object:os.system x\n", "error: YAML tag not allowed"},
                    ReadCase{"AliasBomb", test_support::alias_bomb(), "error: YAML aliases expand to more than "}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder where the file belongs gives an empty object and a warning on standard error, not an
// exception.
TEST(LoadGuiSettings, AFolderInPlaceOfTheFileIsPassedOverWithAWarning) {
  Fixture temp;
  fs::create_directories(temp.root() / "projects.yml");
  // Standard error is captured from here so the exact warning text can be compared.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli::_load_gui_settings(temp.root() / "projects.yml"), nlohmann::json::object());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: ignoring " + (temp.root() / "projects.yml").string() + ": not a regular file\n");
}

}  // namespace
