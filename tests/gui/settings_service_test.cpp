// The settings file as the GUI writes and reads it: exact lines, quoting that reads back
// unchanged, what counts as no settings, and saves that fail without harming the old file.

#include "gui/services/settings_service.h"
#include "gui_test_support.h"
#include "tests/support/alias_bomb.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gui {
namespace {

using test::inChild;
using test::readFile;
using test::ScopedEnv;
using test::writeFile;

// Each test gets its own temporary HOME, so the settings folder starts empty; home_ is declared
// before homeEnv_ so the folder exists before its path is put into HOME, and ScopedEnv puts HOME
// back when the test ends.
class SettingsServiceTest : public testing::Test {
 protected:
  QString configDir() const { return home_.path() + "/.projects"; }
  QString configPath() const { return configDir() + "/projects.yml"; }
  void writeConfig(const QByteArray& bytes) const {
    QDir().mkpath(configDir());
    writeFile(configPath(), bytes);
  }
  // Lists every file, hidden ones included, in the settings folder; a result of only projects.yml
  // shows that a save left no temporary or backup file beside it.
  QStringList leftovers() const { return QDir(configDir()).entryList(QDir::Files | QDir::Hidden); }
  // The settings file's permission bits, or -1 where it cannot be read.
  int configMode() const {
    struct stat info {};
    // Masking st_mode with 0777 keeps only the permission bits, so a private file compares equal
    // to 0600 without its file-type bits.
    return ::stat(QFile::encodeName(configPath()).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
  }

  QTemporaryDir home_;
  ScopedEnv homeEnv_{"HOME", home_.path().toUtf8()};
};

// One quoting example: the value put in dir, and the exact text expected after "dir: " once it is
// saved.
struct QuotingCase {
  const char* label;
  QString value;
  QString written;  // what follows "dir: " in the file
};

// The first group are the quoting rule's own triggers; the rest would read back as
// something else if written plain.
const QuotingCase kQuotingCases[] = {
    {"plain path", "/home/u/Projects", "/home/u/Projects"},
    {"inner spaces", "My Projects dir", "My Projects dir"},
    {"single quote", "it's", "'it''s'"},
    {"colon", "host:22", "'host:22'"},
    {"hash", "a#b", "'a#b'"},
    {"double quote", "say \"hi\"", "'say \"hi\"'"},
    {"windows path", "C:\\Repos", "'C:\\Repos'"},
    {"leading space", " lead", "' lead'"},
    {"trailing space", "trail ", "'trail '"},
    {"backslash alone", "back\\slash", "back\\slash"},
    {"non-ascii", "Café ☕", "Café ☕"},
    {"yes is text", "yes", "yes"},
    {"empty", "", "''"},
    {"digits", "2024", "'2024'"},
    {"negative number", "-7", "'-7'"},
    {"hex", "0x1F", "'0x1F'"},
    {"octal", "0o17", "'0o17'"},
    {"float", "1.5", "'1.5'"},
    {"exponent", "1e3", "'1e3'"},
    {"infinity", ".inf", "'.inf'"},
    {"not a number", ".NaN", "'.NaN'"},
    {"true", "true", "'true'"},
    {"False", "False", "'False'"},
    {"NULL", "NULL", "'NULL'"},
    {"tilde", "~", "'~'"},
    {"dash", "-x", "'-x'"},
    {"bracket", "[a]", "'[a]'"},
    {"brace", "{a}", "'{a}'"},
    {"ampersand", "&a", "'&a'"},
    {"asterisk", "*a", "'*a'"},
    {"exclamation", "!a", "'!a'"},
    {"percent", "%a", "'%a'"},
    {"at", "@a", "'@a'"},
    {"backtick", "`a", "'`a'"},
    {"question mark", "?a", "'?a'"},
    {"pipe", "|a", "'|a'"},
    {"greater than", ">a", "'>a'"},
    {"comma", ",a", "',a'"},
    {"tab inside", "a\tb", "'a\tb'"},
    {"tab at end", "a\t", "'a\t'"},
    {"line break", "one\ntwo", "\"one\\ntwo\""},
    {"line break with colon", "a: b\nc\\d \"e\"", "\"a: b\\nc\\\\d \\\"e\\\"\""},
    {"carriage return", "a\r", "\"a\\r\""},
    {"control character", QString("a") + QChar(1) + "b", "\"a\\x01b\""},
};

// Each case starts from a record with only dir set, so the whole file must be the single line
// "dir: " plus the expected text.
TEST_F(SettingsServiceTest, EveryValueIsWrittenAsExpectedAndReadsBackUnchanged) {
  for (const auto& c : kQuotingCases) {
    SCOPED_TRACE(c.label);
    Settings settings;
    settings.dir = c.value;
    SettingsService::save(settings);
    EXPECT_EQ(QString::fromUtf8(readFile(configPath())), "dir: " + c.written + "\n");
    // Written so that the file stays YAML, but a control character other than the tab
    // changes what a value names: such a value is refused on reading, as a number would be.
    const bool refused = std::any_of(c.value.begin(), c.value.end(), [](QChar ch) { return ch < u' ' && ch != u'\t'; });
    // For example, "a\r" holds a character below space, so its load must give an empty record;
    // "a\tb" passes because the tab is excepted.
    EXPECT_EQ(SettingsService::load(), refused ? Settings() : settings);
  }
}

// The fields are set in an order unlike the file's, so the output shows that the written order is
// fixed by save rather than taken from the record.
TEST_F(SettingsServiceTest, WritesOneLinePerPresentFieldInTheFixedOrder) {
  Settings settings;
  settings.active = "app";
  settings.gitRoot = "me";
  settings.gitHost = "git.example.com";
  settings.dir = "~/Projects";
  SettingsService::save(settings);
  EXPECT_EQ(readFile(configPath()), "dir: ~/Projects\ngit_host: git.example.com\ngit_root: me\nactive: app\n");
  EXPECT_EQ(SettingsService::load(), settings);

  // The aggregate fills the seven fields in declaration order: dir, hg host, hg root, git host,
  // git root, git token, active, matching the keys expected below.
  Settings all{"d", "hh", "hr", "gh", "gr", "tok", "act"};
  SettingsService::save(all);
  EXPECT_EQ(readFile(configPath()),
            "dir: d\nhg_host: hh\nhg_root: hr\ngit_host: gh\ngit_root: gr\ngit_token: tok\nactive: act\n");
  EXPECT_EQ(SettingsService::load(), all);

  // A record with nothing set writes no lines at all.
  SettingsService::save(Settings());
  EXPECT_EQ(readFile(configPath()), "");
}

TEST_F(SettingsServiceTest, UnreadableOrUnsuitableFilesGiveAnEmptyRecord) {
  EXPECT_EQ(SettingsService::load(), Settings()) << "no file";

  // Several cases hold a valid dir beside one bad value; they still expect an empty record, so one
  // unsuitable entry discards the whole file, not just that key.
  const std::pair<const char*, QByteArray> cases[] = {
      {"zero bytes", ""},
      {"blank lines", "\n  \n\n"},
      {"a list", "- dir\n- /p\n"},
      {"a single word", "projects\n"},
      {"two documents", "dir: /a\n---\ndir: /b\n"},
      {"a tagged number among the seven", "dir: /p\nhg_root: !!int 12\n"},
      {"a list among the seven", "dir: [a, b]\n"},
      {"a key that is not text", "dir: /p\n12: x\n"},
      {"bytes that are not UTF-8", "dir: /p\xff\n"},
      {"malformed YAML", "dir: [open\n"},
      {"a tag that builds objects", "dir: !python/object x\n"},
      {"a NUL written as an escape", "dir: /p\ngit_host: \"gh.local\\0evil\"\n"},
      {"a raw NUL", QByteArray("dir: /p\ngit_host: gh.local\0evil\n", 33)},
      {"an escape character", "dir: /p\ngit_host: \"gh\\e[31m\"\n"},
      {"a C1 control character", "dir: /p\ngit_host: \"gh\\x85\"\n"},
      {"a line break", "dir: \"/p\\nx\"\n"},
  };
  for (const auto& [label, content] : cases) {
    SCOPED_TRACE(label);
    writeConfig(content);
    EXPECT_EQ(SettingsService::load(), Settings());
  }

  // A folder made at the settings path itself must also read as no settings.
  QFile::remove(configPath());
  QDir().mkpath(configPath());
  EXPECT_EQ(SettingsService::load(), Settings()) << "a folder in place of the file";
}

// Whatever stands at the path, load ends at once, in little memory, with one warning: a
// FIFO is not waited on, a device or a huge file is not read past the bound.
TEST_F(SettingsServiceTest, WhatIsNotASettingsFileIsPassedOverWithAWarning) {
  // The large file is five bytes of text stretched to 100 MiB (100 << 20 bytes) by resize, and
  // reaches the settings path only through a link.
  QTemporaryDir elsewhere;
  const QString big = elsewhere.path() + "/big.yml";
  writeFile(big, "dir: ");
  ASSERT_TRUE(QFile::resize(big, qint64(100) << 20));
  // Each case plants something at a path and gives the reason the warning must name.
  const std::pair<std::function<void(const QString&)>, QString> cases[] = {
      {[](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
       "not a regular file"},
      {[](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, "not a regular file"},
      {[](const QString& path) { ASSERT_TRUE(QFile::link("/dev/urandom", path)); }, "not a regular file"},
      {[&](const QString& path) { ASSERT_TRUE(QFile::link(big, path)); }, "larger than 1 MiB"},
  };
  QDir().mkpath(configDir());
  // ru_maxrss is the process's highest resident size so far; it never falls, so the difference
  // after all loads bounds the growth of any single one.
  auto peak = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB
  };
  const long peak_before = peak();
  // The settings, and the window's own state beside them.
  const QString statePath = configDir() + "/gui-state.yml";
  // The same plants are tried on the window's state file, where reading nothing means
  // loadConsoleHeight gives an empty optional.
  const std::pair<QString, std::function<bool()>> files[] = {
      {configPath(), [] { return SettingsService::load() == Settings(); }},
      {statePath, [] { return !SettingsService::loadConsoleHeight(); }},
  };
  for (const auto& [path, readsNothing] : files) {
    for (const auto& [plant, reason] : cases) {
      SCOPED_TRACE((path + ": " + reason).toStdString());
      // mkfifo and link fail when the path already exists, so whatever the last case left is
      // removed first.
      QFile::remove(path);
      plant(path);
      test::CapturedWarnings warnings;
      EXPECT_TRUE(readsNothing());
      // Exactly one warning per load: a second one would mean the path was reported twice or read
      // again.
      ASSERT_EQ(warnings.messages().size(), 1);
      EXPECT_EQ(warnings.messages().front(), "Warning: ignoring " + path + ": " + reason);
      QFile::remove(path);
    }
  }
  // 50 * 1024 KiB is 50 MiB, half the planted file, so reading it whole would fail this bound.
  EXPECT_LT(peak() - peak_before, 50 * 1024);
}

// A repeated key is not an error: the later value replaces the earlier one and a single warning
// names the key.
TEST_F(SettingsServiceTest, AKeySetTwiceIsSaidAndTheLastValueCounts) {
  writeConfig("dir: /first\nactive: a\ndir: /second\n");
  test::CapturedWarnings warnings;
  Settings expected;
  expected.dir = "/second";
  expected.active = "a";
  EXPECT_EQ(SettingsService::load(), expected);
  ASSERT_EQ(warnings.messages().size(), 1);
  EXPECT_EQ(warnings.messages().front(), "Warning: " + configPath() + ": 'dir' is set twice; the last value is used");
}

// Plain scalars that YAML could read as numbers or booleans keep their exact text, such as leading
// zeros in 007 or the case of True.
TEST_F(SettingsServiceTest, ValuesThatLookLikeNumbersAreReadAsWritten) {
  writeConfig("dir: 007\nhg_host: 0x1F\nhg_root: 1e3\ngit_token: 0012345678901234567890123\nactive: True\n");
  Settings expected;
  expected.dir = "007";
  expected.hgHost = "0x1F";
  expected.hgRoot = "1e3";
  expected.gitToken = "0012345678901234567890123";
  expected.active = "True";
  EXPECT_EQ(SettingsService::load(), expected);
}

// The alias bomb is built from a small document; the load must refuse it with a warning instead of
// expanding the aliases.
TEST_F(SettingsServiceTest, AnAliasBombGivesAnEmptyRecordAndOneWarning) {
  writeConfig(QByteArray::fromStdString(test_support::alias_bomb("dir: /p\n")));
  test::CapturedWarnings warnings;
  EXPECT_EQ(SettingsService::load(), Settings());
  ASSERT_EQ(warnings.messages().size(), 1);
  EXPECT_TRUE(warnings.messages().front().startsWith("Warning: ignoring " + configPath() + ": YAML aliases expand"))
      << warnings.messages().front().toStdString();
}

// Both "~" and an empty value count as unset; the unknown key vcs is kept nowhere, so the next
// save writes only dir.
TEST_F(SettingsServiceTest, NullValuesAreAbsentAndOtherKeysAreDroppedOnTheNextSave) {
  writeConfig("dir: /p\nvcs: git\nactive: ~\ngit_host:\n");
  Settings settings = SettingsService::load();
  Settings expected;
  expected.dir = "/p";
  EXPECT_EQ(settings, expected);

  SettingsService::save(settings);
  EXPECT_EQ(readFile(configPath()), "dir: /p\n");
}

// fromYaml takes parsed JSON: known keys accept text or null, an unknown key is ignored whatever
// its type, and a number, boolean, object, non-object document or text with a NUL throws
// invalid_argument.
TEST(SettingsFromYamlTest, AcceptsTextAndNullAndRefusesOtherValues) {
  Settings settings = Settings::fromYaml({{"dir", "/p"}, {"active", nullptr}, {"other", 5}});
  EXPECT_EQ(settings.dir, "/p");
  EXPECT_FALSE(settings.active);
  EXPECT_THROW(Settings::fromYaml({{"hg_root", 12}}), std::invalid_argument);
  EXPECT_THROW(Settings::fromYaml({{"git_host", true}}), std::invalid_argument);
  EXPECT_THROW(Settings::fromYaml({{"dir", nlohmann::json::object()}}), std::invalid_argument);
  EXPECT_THROW(Settings::fromYaml(nlohmann::json::array()), std::invalid_argument);
  EXPECT_THROW(Settings::fromYaml({{"git_host", std::string("gh\0x", 4)}}), std::invalid_argument);
  EXPECT_EQ(Settings::fromYaml({{"git_root", "a\tb"}}).gitRoot, "a\tb");
}

// The file holding a token is created with mode 0600, and rewriting it keeps that mode without
// leaving extra files.
TEST_F(SettingsServiceTest, NewFileIsPrivateAndAResaveKeepsItSo) {
  Settings settings;
  settings.gitToken = "secret";
  SettingsService::save(settings);
  EXPECT_EQ(configMode(), 0600);

  settings.dir = "/p";
  SettingsService::save(settings);
  EXPECT_EQ(configMode(), 0600);
  EXPECT_TRUE(leftovers() == QStringList{"projects.yml"});
}

// Saving over a file that others could read resets it to 0600 rather than keeping its old mode.
TEST_F(SettingsServiceTest, ASaveOverAFileOthersCanReadMakesItPrivate) {
  writeConfig("dir: /p\n");
  ::chmod(QFile::encodeName(configPath()).constData(), 0644);
  Settings settings;
  settings.gitToken = "secret";
  SettingsService::save(settings);
  EXPECT_EQ(configMode(), 0600);
}

// With HOME unset the settings folder is .projects under the working folder; the results are
// gathered first so the working folder is restored before any check.
TEST(SettingsServiceNoHomeTest, WithoutHomeTheFolderIsRelativeToTheWorkingFolder) {
  QTemporaryDir cwd;
  const QString before = QDir::currentPath();
  ScopedEnv noHome("HOME", std::nullopt);
  ASSERT_TRUE(QDir::setCurrent(cwd.path()));
  Settings settings;
  settings.dir = "/p";
  SettingsService::save(settings);
  const bool written = QFileInfo(cwd.path() + "/.projects/projects.yml").isFile();
  const Settings loaded = SettingsService::load();
  QDir::setCurrent(before);
  EXPECT_TRUE(written);
  EXPECT_EQ(loaded, settings);
}

// 0 when save fails with an error, 1 when it claims success.
int saveFails(const Settings& settings) {
  // The 0 or 1 serves as the exit code of the child process that inChild runs, so a save that
  // throws there can be seen from the parent.
  try {
    SettingsService::save(settings);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

TEST_F(SettingsServiceTest, AFailedSaveLeavesThePreviousFileIntact) {
  Settings old;
  old.dir = "/old";
  old.gitHost = "git.example.com";
  SettingsService::save(old);
  const QByteArray before = readFile(configPath());
  Settings changed;
  // A 4096-character dir makes the new file far larger than the eight-byte limit set in the child.
  changed.dir = QString(4096, u'x');

  // Disk full: no file may grow beyond a few bytes.
  EXPECT_EQ(inChild([&] {
              // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of
              // killing the child, so save must report the failure itself.
              std::signal(SIGXFSZ, SIG_IGN);
              rlimit limit{8, 8};
              ::setrlimit(RLIMIT_FSIZE, &limit);
              return saveFails(changed);
            }),
            0);
  EXPECT_EQ(readFile(configPath()), before);
  EXPECT_TRUE(leftovers() == QStringList{"projects.yml"}) << leftovers().join(", ").toStdString();

  // A folder we may not write to.
  ::chmod(QFile::encodeName(home_.path()).constData(), 0755);
  ::chmod(QFile::encodeName(configDir()).constData(), 0555);
  // The root user writes through 0555, so the child first gives up root; 4 means it could not, and
  // the parent skips the check.
  const int code = inChild([&] { return test::dropRoot() ? saveFails(changed) : 4; });
  ::chmod(QFile::encodeName(configDir()).constData(), 0755);
  // The folder's mode is already restored here, so skipping still leaves a folder the temporary
  // directory can remove.
  if (code == 4) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(configPath()), before);
  EXPECT_TRUE(leftovers() == QStringList{"projects.yml"});
}

// An empty optional for home or userProfile unsets that variable during the case.
struct ResolveCase {
  const char* dir;
  std::optional<QByteArray> home;
  std::optional<QByteArray> userProfile;
  const char* expected;
};

// Only "~" itself or a leading "~/" is expanded; an empty HOME still takes precedence over
// USERPROFILE, giving "", and "~other" and "$HOME" stay literal.
TEST(SettingsResolvedDirTest, ExpandsOnlyALeadingTildeFromHomeThenUserProfile) {
  const ResolveCase cases[] = {
      {"~", "/home/u", std::nullopt, "/home/u"},
      {"~", "", "C:\\Users\\u", ""},
      {"~/P", std::nullopt, "C:\\Users\\u", "C:\\Users\\u/P"},
      {"~/P", std::nullopt, std::nullopt, "/P"},
      {"~", std::nullopt, std::nullopt, "~"},
      {"~other/P", "/home/u", std::nullopt, "~other/P"},
      {"/abs", "/home/u", std::nullopt, "/abs"},
      {"$HOME/P", "/home/u", std::nullopt, "$HOME/P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    ScopedEnv home("HOME", c.home);
    ScopedEnv profile("USERPROFILE", c.userProfile);
    Settings settings;
    settings.dir = c.dir;
    EXPECT_EQ(settings.resolvedDir(), QString(c.expected));
  }
  // With no dir set, resolvedDir gives an empty optional rather than an empty text.
  EXPECT_FALSE(Settings().resolvedDir());
}

}  // namespace
}  // namespace gui
