/*
 * Tests `YAMLSettings`. `Path` joins a folder and a file name lexically for each platform. `Load`
 * reads the file's YAML as JSON and gives an empty object for a missing, empty, malformed, tagged,
 * cyclic or alias-heavy file. `Save` writes the whole mapping back, creating its folders, with
 * owner-only permissions, so that `Load` returns an equal value. If a save fails, whether from a
 * full disk, a read-only folder or an unwritable value, the earlier file is kept intact and no
 * temporary file is left. The failing saves run in a forked child, so the lowered limits and
 * rights never reach the test process.
 */
#include "qel/error.h"
#include "qel/settings/yaml_settings.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qel::Platform;
using qel::YAMLSettings;
using qel_test::read_text;
using qel_test::TempFolder;
using qel_test::write_text;

// One row: platform, folder, file name and the path expected back.
struct PathCase {
  Platform platform;
  std::string dir, filename, path;
};

// Notable rows: "/../.." stops at the root, a relative "a/../../b" keeps its leading "..", an
// absolute file name replaces the folder, and on Linux neither "~" nor a backslash is treated
// specially.
TEST(YamlSettingsPath, JoinsAndNormalisesLexically) {
  const std::vector<PathCase> cases{
      {Platform::Linux, "/home/u/.config/projects/", "projects.yml", "/home/u/.config/projects/projects.yml"},
      {Platform::Linux, "/home/u/.config/projects", "projects.yml", "/home/u/.config/projects/projects.yml"},
      {Platform::Linux, "/a//b/./c//", "f.yml", "/a/b/c/f.yml"},
      {Platform::Linux, "/a/b/../c", "f.yml", "/a/c/f.yml"},
      {Platform::Linux, "/../..", "f.yml", "/f.yml"},
      {Platform::Linux, "a/../../b", "f.yml", "../b/f.yml"},
      {Platform::Linux, "a", "..", "."},
      {Platform::Linux, "a", "sub/", "a/sub"},
      {Platform::Linux, "/etc", "/abs/f.yml", "/abs/f.yml"},
      {Platform::Linux, "", "f.yml", "f.yml"},
      {Platform::Linux, "~/x", "f.yml", "~/x/f.yml"},
      {Platform::Linux, "/a\\b", "f.yml", "/a\\b/f.yml"},
      {Platform::Windows, "C:\\Users\\u\\AppData\\Roaming/projects/", "projects.yml",
       "C:\\Users\\u\\AppData\\Roaming\\projects\\projects.yml"},
      {Platform::Windows, "C:/a/../b//", "f.yml", "C:\\b\\f.yml"},
      {Platform::Windows, "x", "D:\\abs.yml", "D:\\abs.yml"},
  };
  // Each row gets a fresh store, so only `Path` and the platform are under test.
  for (const auto& c : cases)
    EXPECT_EQ(YAMLSettings(c.dir, c.filename).Path(c.platform), c.path) << c.dir << " + " << c.filename;
}

// The store points at a folder that does not exist yet, given with a trailing slash; `file` is the
// path Save must produce there.
class YamlSettingsFile : public ::testing::Test {
 protected:
  TempFolder folder;
  // Members initialise in declaration order, so `folder` exists before `store` and `file` use it.
  YAMLSettings store{(folder / "config/projects/").string(), "projects.yml"};
  fs::path file = folder / "config/projects/projects.yml";
};

TEST_F(YamlSettingsFile, LoadOfAMissingFileIsEmptyAndCreatesNothing) {
  EXPECT_EQ(store.Load(), json::object());
  // Load must not create the folder, not even its parent "config".
  EXPECT_FALSE(fs::exists(folder / "config"));
}

// Any non-empty top level other than a mapping comes back as it is, while "~", multiple documents,
// foreign tags, a cycle and the four-level alias growth of 9^4 values all fall back to the empty
// mapping.
TEST_F(YamlSettingsFile, LoadGivesTheDocumentOrElseTheEmptyMapping) {
  const std::vector<std::pair<std::string, json>> cases{
      {"dir: ~/code\ngit_host: example.org\n", {{"dir", "~/code"}, {"git_host", "example.org"}}},
      {"hg_root: 12\nvcs: hg # comment\n", {{"hg_root", 12}, {"vcs", "hg"}}},
      {"", json::object()},
      {"\n\n   \n", json::object()},
      {"# only a comment\n", json::object()},
      {"---\n", json::object()},
      // A top level other than a mapping comes back as written.
      {"- a\n- b: 1\n", json::array({"a", {{"b", 1}}})},
      {"just-a-word\n", "just-a-word"},
      {"~\n", json::object()},
      {"dir: [unclosed\n", json::object()},
      // Four bytes on which the YAML parser, left alone, builds nodes without end.
      {",\n{", json::object()},
      {"dir: a\n---\ndir: b\n", json::object()},
      {"dir: !!python/object/apply:os.system [ls]\n", json::object()},
      {"dir: &loop [1, *loop]\n", json::object()},
      {"a: &a [x,x,x,x,x,x,x,x,x]\nb: &b [*a,*a,*a,*a,*a,*a,*a,*a,*a]\nc: &c [*b,*b,*b,*b,*b,*b,*b,*b,*b]\n"
       "d: [*c,*c,*c,*c,*c,*c,*c,*c,*c]\n",
       json::object()},
  };
  // The same file is rewritten for each case, so each Load sees only that text.
  for (const auto& [text, expected] : cases) {
    write_text(file, text);
    EXPECT_EQ(store.Load(), expected) << text;
  }
  fs::remove(file);
  // A folder where the file should be also loads as the empty mapping rather than throwing.
  fs::create_directory(file);
  EXPECT_EQ(store.Load(), json::object());
}

TEST_F(YamlSettingsFile, SaveCreatesTheFoldersAndLoadGivesBackAnEqualMapping) {
  // The values are chosen so that each string would read back as a number, boolean, null,
  // indicator or something else if written plain; Save must quote them all.
  const json settings{
      {"dir", "~/My Projects"},
      {"numbers_as_text", json::array({"12", "0x1F", "1e3", ".inf"})},
      {"words_as_text", json::array({"true", "False", "null", "~", ""})},
      {"indicators", json::array({"- x", "[a]", "{b}", "&c", "*d", "!e", "%f", "@g", "`h", "|", ">", "? q"})},
      {"punctuation", json::array({"a: b", "#c", "it's", "say \"hi\"", "C:\\Repos", " lead", "trail "})},
      {"breaks", json::array({"two\nlines", "tab\there", "Zürich"})},
      {"plain", json{{"int", -3}, {"big", 18446744073709551615ull}, {"float", 0.1}, {"yes", true}, {"none", nullptr}}},
      {"floats", json::array({1.0, -2.0, 1e20, 123456.0, 1.5e-300, -0.0})},
      {"12", "numeric key"},
      {"empty", json::object()},
  };
  store.Save(settings);
  const json loaded = store.Load();
  // On failure, the written YAML is printed alongside.
  EXPECT_EQ(loaded, settings) << read_text(file);
  // Whole-number floats come back as floats, and -0.0 keeps its sign.
  for (const auto& number : loaded["floats"]) EXPECT_TRUE(number.is_number_float()) << number;
  // The last element is -0.0, which compares equal to 0.0, so its sign is checked separately.
  EXPECT_TRUE(std::signbit(loaded["floats"].back().get<double>()));

  // A new file is for its owner only: settings can hold access tokens.
  struct stat info {};
  // ASSERT stops the test before `st_mode` is read from a failed `stat`.
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(YamlSettingsFile, SaveReplacesTheWholeFile) {
  store.Save({{"dir", "/a"}, {"git_token", "secret"}});
  store.Save({{"dir", "/b"}});
  EXPECT_EQ(store.Load(), (json{{"dir", "/b"}}));
  // The token missing from the raw text shows the second Save replaced the file rather than
  // merging into it.
  EXPECT_EQ(read_text(file).find("secret"), std::string::npos);
}

// Runs `save` in a child process (which may lower its own limits or rights) and reports
// whether the save failed there with an error.
bool fails_in_child(const std::function<void()>& prepare, const std::function<void()>& save) {
  // In the child, only an exception thrown by `save` exits with 0; a save that returns exits with
  // 1.
  pid_t pid = ::fork();
  if (pid == 0) {
    prepare();
    try {
      save();
    } catch (const std::exception&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal, or one that exits with 2 because it could not drop its rights,
  // counts as not having failed the save, so the test fails.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class YamlSettingsFailedSave : public YamlSettingsFile {
 protected:
  // Each test starts from a saved file and keeps its exact bytes for comparison.
  void SetUp() override {
    store.Save(before);
    original = read_text(file);
  }
  void ExpectEarlierFileIntact() {
    EXPECT_EQ(read_text(file), original);
    EXPECT_EQ(store.Load(), before);
    // No temporary file left behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  }
  json before{{"dir", "~/code"}, {"git_host", "example.org"}};
  // A 1 MiB value, far above the 4096-byte file size limit the child sets.
  json large{{"dir", std::string(1 << 20, 'x')}};
  std::string original;
};

TEST_F(YamlSettingsFailedSave, FullDiskLeavesTheEarlierFile) {
  auto limit_file_size = [] {
    ::signal(SIGXFSZ, SIG_IGN);  // turns the size limit into a write error, as a full disk does
    // The soft and hard limits are both 4096 bytes, so the child cannot raise them again.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  EXPECT_TRUE(fails_in_child(limit_file_size, [&] { store.Save(large); }));
  ExpectEarlierFileIntact();
}

TEST_F(YamlSettingsFailedSave, ReadOnlyFolderLeavesTheEarlierFile) {
  // The others_exec bit on the upper folders lets a child running as another user reach the
  // settings folder, which has no write bit for anyone.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
  fs::permissions(folder / "config", fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
  fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                          fs::perms::others_exec, fs::perm_options::replace);
  auto without_root = [] {
    // The superuser writes anywhere; the folder is read-only for everybody else.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
  };
  EXPECT_TRUE(fails_in_child(without_root, [&] { store.Save({{"dir", "/elsewhere"}}); }));
  // The owner's write bit comes back so the folder can be emptied and removed afterwards.
  fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
  ExpectEarlierFileIntact();
}

TEST_F(YamlSettingsFailedSave, UnwritableValueLeavesTheEarlierFile) {
  // JSON binary data has no YAML form here, so Save throws before anything replaces the file.
  EXPECT_THROW(store.Save({{"blob", json::binary({1, 2})}}), qel::Error);
  ExpectEarlierFileIntact();
}

}  // namespace
