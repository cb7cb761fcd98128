// The settings file from one face to the other: whatever the GUI saves, the tool reads back
// as the same text, through its store (the repository commands), through its direct reader
// and in the quoted form of `list`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/config.h"
#include "gui/models/settings.h"
#include "gui/services/settings_service.h"
#include "qel/settings/yaml_settings.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;

namespace {

// These seven keys are checked in both readers after one save, and they match the seven record
// fields filled in the test.
constexpr const char* kKeys[] = {"dir", "hg_host", "hg_root", "git_host", "git_root", "git_token", "active"};

struct RoundTripCase {
  const char* name;
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
  std::string value;
  // The list form wraps the value in single quotes and escapes a backslash, a single quote and a
  // tab, so "it's" lists as 'it\'s'.
  std::string listed;  // the value in the quoted form of `list`
};

// The GUI saves under HOME, which is the fixture's home while a test runs.
class GuiHome : public testing::Test {
 protected:
  // f is a member, so it exists before this body runs and its home can replace HOME for the whole
  // test.
  GuiHome() {
    if (const char* home = std::getenv("HOME")) old_home_ = home;
    ::setenv("HOME", f.home().c_str(), 1);
  }
  // The old HOME is restored, or removed if there was none, so later tests see the environment
  // they started with.
  ~GuiHome() override {
    if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
    else ::unsetenv("HOME");
  }

  // Where the tool reads: the user keeps one file for both faces.
  fs::path copy_to_the_tools_folder() {
    // The GUI writes under ~/.projects while the tool reads under ~/.config/projects, so the file
    // is copied across.
    const fs::path tool_folder = f.home() / ".config/projects";
    fs::create_directories(tool_folder);
    // copy_file fails if the target already exists, so a test that copies more than once must
    // remove the target first.
    fs::copy_file(f.home() / ".projects/projects.yml", tool_folder / "projects.yml");
    return tool_folder;
  }

  Fixture f;
  std::optional<std::string> old_home_;
};

// Each case gets its own fixture and its own HOME through GuiHome.
class SettingsRoundTripTest : public GuiHome, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingsRoundTripTest, EveryFieldReadsBackUnchanged) {
  const RoundTripCase& c = GetParam();
  const QString value = QString::fromStdString(c.value);
  gui::Settings record;
  // One value in every field lets a single run check each key.
  record.dir = record.hgHost = record.hgRoot = record.gitHost = record.gitRoot = record.gitToken = record.active = value;
  gui::SettingsService::save(record);
  // If the GUI cannot read back its own record, checking the tool's readers would prove nothing.
  ASSERT_EQ(gui::SettingsService::load(), record);

  const fs::path tool_folder = copy_to_the_tools_folder();
  // The written text is used only in failure messages, to show what the GUI put in the file.
  const std::string written = cli_test::read_file(tool_folder / "projects.yml");

  // The store and the direct reader are separate paths into the same file, and each must return
  // plain text.
  const nlohmann::json stored = qel::YAMLSettings(tool_folder.string(), "projects.yml").Load();
  const nlohmann::json direct = cli::_load_gui_settings(tool_folder / "projects.yml");
  for (const char* key : kKeys) {
    EXPECT_EQ(cli::setting_text(stored, key), c.value) << key << " in\n" << written;
    EXPECT_EQ(cli::setting_text(direct, key), c.value) << key << " in\n" << written;
  }

  auto r = f.args({"list"}).run();
  const std::string head = "Config:  " + (tool_folder / "projects.yml").string() + "\n" +
                           "dir:     " + c.listed + "\n";
  // The first two lines are compared exactly; active is searched for further on, because other
  // lines come between.
  EXPECT_EQ(r.out.substr(0, head.size()), head) << written;
  EXPECT_NE(r.out.find("\nactive:  " + c.listed + "\n"), std::string::npos) << r.out;
}

// Scalars that YAML could read as numbers, booleans or null ("2024", "0x1F", ".inf", "True",
// "NULL", "~", "yes"), and values starting with an indicator such as -, [, &, * or %, must all
// come back as the same text.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsRoundTripTest,
    testing::Values(
        RoundTripCase{"Plain", "code", "'code'"},
        RoundTripCase{"InnerSpaces", "my projects", "'my projects'"},
        RoundTripCase{"SingleQuote", "it's", "'it\\'s'"},
        RoundTripCase{"Colon", "host:2222", "'host:2222'"},
        RoundTripCase{"Hash", "a#b", "'a#b'"},
        RoundTripCase{"DoubleQuote", "say \"hi\"", "'say \"hi\"'"},
        RoundTripCase{"WindowsPath", "C:\\Repos", "'C:\\\\Repos'"},
        RoundTripCase{"LeadingSpace", " lead", "' lead'"},
        RoundTripCase{"TrailingSpace", "trail ", "'trail '"},
        RoundTripCase{"Empty", "", "''"},
        RoundTripCase{"Digits", "2024", "'2024'"},
        RoundTripCase{"LeadingZeros", "007", "'007'"},
        RoundTripCase{"Hex", "0x1F", "'0x1F'"},
        RoundTripCase{"Float", "1.50", "'1.50'"},
        RoundTripCase{"Exponent", "1e3", "'1e3'"},
        RoundTripCase{"Negative", "-3", "'-3'"},
        RoundTripCase{"Infinity", ".inf", "'.inf'"},
        RoundTripCase{"True", "true", "'true'"},
        RoundTripCase{"FalseCapital", "False", "'False'"},
        RoundTripCase{"Null", "null", "'null'"},
        RoundTripCase{"NullUpper", "NULL", "'NULL'"},
        RoundTripCase{"Tilde", "~", "'~'"},
        RoundTripCase{"TildePath", "~/code", "'~/code'"},
        RoundTripCase{"Yes", "yes", "'yes'"},
        RoundTripCase{"Dash", "-x", "'-x'"},
        RoundTripCase{"DashSpace", "- x", "'- x'"},
        RoundTripCase{"Bracket", "[x]", "'[x]'"},
        RoundTripCase{"Brace", "{x}", "'{x}'"},
        RoundTripCase{"Ampersand", "&a", "'&a'"},
        RoundTripCase{"Asterisk", "*a", "'*a'"},
        RoundTripCase{"Exclamation", "!a", "'!a'"},
        RoundTripCase{"Percent", "%a", "'%a'"},
        RoundTripCase{"At", "@a", "'@a'"},
        RoundTripCase{"Backtick", "`a", "'`a'"},
        RoundTripCase{"Pipe", "|a", "'|a'"},
        RoundTripCase{"Greater", ">a", "'>a'"},
        RoundTripCase{"Question", "?a", "'?a'"},
        RoundTripCase{"Comma", ",a", "',a'"},
        RoundTripCase{"Tab", "a\tb", "'a\\tb'"},
        RoundTripCase{"LeadingTab", "\tx", "'\\tx'"},
        RoundTripCase{"Unicode", "Projekte für Jürgen", "'Projekte für Jürgen'"},
        RoundTripCase{"Mixed", "a\\b'c\"d:e #f ", "'a\\\\b\\'c\"d:e #f '"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line break or another control character in a value would change what it names: the
// GUI writes it escaped, so the file stays readable, and both faces refuse it on reading.
TEST_F(GuiHome, ControlCharactersAreRefusedByBothFaces) {
  // The NUL value is built with an explicit length of 3, because a literal would end at the NUL.
  const std::vector<std::string> values{"two\nlines", "a\rb", std::string("a\x01") + "b", std::string("a\0b", 3)};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    gui::Settings record;
    record.dir = QString::fromStdString(value);
    gui::SettingsService::save(record);
    // The GUI's own loader refuses the value and returns a default record.
    EXPECT_EQ(gui::SettingsService::load(), gui::Settings());

    const fs::path tool_folder = copy_to_the_tools_folder();
    const nlohmann::json stored = qel::YAMLSettings(tool_folder.string(), "projects.yml").Load();
    // The tool's text accessor throws instead of returning the control character.
    EXPECT_THROW(cli::setting_text(stored, "dir"), cli::SettingsError);
    auto r = f.args({"list"}).run();
    // The error goes to standard output, and the run ends with status 1.
    EXPECT_EQ(r.out, "Invalid 'dir' in settings: expected text, found a control character.\n");
    EXPECT_EQ(r.status, 1);
    // Removing the copy lets the next value's copy_file succeed.
    fs::remove(tool_folder / "projects.yml");
  }
}

TEST_F(GuiHome, AnEmptyRecordListsAsNotSet) {
  gui::SettingsService::save(gui::Settings());
  const fs::path tool_folder = copy_to_the_tools_folder();
  auto r = f.args({"list"}).run();
  // An empty record lists each field as not set, then an error naming the file, all on standard
  // output.
  EXPECT_EQ(r.out, "Config:  " + (tool_folder / "projects.yml").string() +
                       "\ndir:     (not set)\nresolved:(not set)\nactive:  (not set)\n\n"
                       "Error: 'dir' is not set in " + (tool_folder / "projects.yml").string() +
                       ". Run 'projects gui' to set up, or add it to that file.\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
