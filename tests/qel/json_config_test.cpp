/*
 * Checks JSONConfig, a mapping backed by one JSON file and kept apart from its defaults, and
 * user_config_folder, which picks where a config without a given file name lives. Constructing a
 * JSONConfig reads the file, creating it from the defaults when it is missing. Reads look in the
 * file's mapping first and fall back to the defaults; set writes the whole mapping back.
 */
#include "qel/error.h"
#include "qel/utilities/json_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qel/utilities/user_folders.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qel::utilities::JSONConfig;
using qel_test::read_text;
using qel_test::write_text;

namespace {

// The tail of the message for any unreadable file, which follows "The config file " and the path.
const std::string kInvalid =
    " is invalid, you should delete it. This is likely caused by a syntax error in the JSON formatting. Note that "
    "paths that use backslashes '\\' must have double-backslashes.";

}  // namespace

class JsonConfigFile : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
  std::string file = (root / "settings.json").string();
};

TEST_F(JsonConfigFile, AMissingFileIsCreatedFromTheDefaultsOnOneLine) {
  JSONConfig config(json{{"name", "Zoë"}, {"count", 2}, {"nested", {{"list", {1, 2.5, nullptr}}, {"on", true}}}}, file);
  // The new file holds the defaults on one line, with keys sorted and non-ASCII characters
  // escaped.
  EXPECT_EQ(read_text(file), R"({"count": 2, "name": "Zo\u00eb", "nested": {"list": [1, 2.5, null], "on": true}})");
  EXPECT_EQ(config["name"], "Zoë");
  EXPECT_TRUE(config.configExists());
}

TEST_F(JsonConfigFile, ReadsPreferTheFileAndNeverCopyDefaults) {
  write_text(file, R"({"shared": "from file", "only_file": 1})");
  JSONConfig config(json{{"shared", "default"}, {"only_default", 2}}, file);
  EXPECT_EQ(config["shared"], "from file");
  EXPECT_EQ(config["only_file"], 1);
  // A key found only in the defaults is returned but never copied into config or the file. A key
  // in neither throws.
  EXPECT_EQ(config["only_default"], 2);
  EXPECT_THROW(config["neither"], qel::Error);
  EXPECT_EQ(config.config, (json{{"shared", "from file"}, {"only_file", 1}}));
  EXPECT_EQ(read_text(file), R"({"shared": "from file", "only_file": 1})");
}

TEST_F(JsonConfigFile, AWriteRewritesEveryKeyTheFileHeldAndKeepsItsMode) {
  write_text(file, R"({"a": 1})");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  JSONConfig config(json{{"d", 0}}, file);
  // set writes the whole mapping, including keys read from the file, and the file's permission
  // bits survive the rewrite.
  config.set("b", json{{"x", "y"}});
  EXPECT_EQ(read_text(file), R"({"a": 1, "b": {"x": "y"}})");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(JsonConfigFile, UnreadableContentFailsWithTheHintAndChangesNothing) {
  // Malformed text, an empty file, and valid JSON that is not a mapping all fail the same way. In
  // each case the file is left untouched rather than replaced by the defaults.
  for (std::string content : {"{oops", "", "[1, 2]", "\"text\""}) {
    write_text(file, content);
    try {
      JSONConfig config(json{{"a", 1}}, file);
      ADD_FAILURE() << content;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "The config file " + file + kInvalid) << content;
    }
    EXPECT_EQ(read_text(file), content);
  }
}

TEST_F(JsonConfigFile, ALaterFailedLoadKeepsTheEarlierMapping) {
  JSONConfig config(json{{"a", 1}}, file);
  write_text(file, "broken");
  // A failing load throws and keeps the previous mapping; a later successful load replaces it and
  // returns it.
  EXPECT_THROW(config.load(), std::runtime_error);
  EXPECT_EQ(config.config, (json{{"a", 1}}));
  write_text(file, R"({"a": 5})");
  EXPECT_EQ(config.load(), (json{{"a", 5}}));
}

TEST_F(JsonConfigFile, AFailedWriteLeavesTheMappingAsItWas) {
  fs::create_directory(root / "sub");
  JSONConfig config(json::object(), (root / "sub/c.json").string());
  fs::remove_all(root / "sub");
  // Writing into a removed folder throws, and the key is not added to the mapping.
  EXPECT_THROW(config.set("k", 1), std::system_error);
  EXPECT_FALSE(config.config.contains("k"));
}

TEST_F(JsonConfigFile, StaticWriters) {
  // Writes a mapping in the same one-line form, with empty arrays and objects written as [] and
  // {}.
  JSONConfig::WritePrimitiveToFile(json{{"k", "v"}, {"e", json::array()}, {"o", json::object()}}, file);
  EXPECT_EQ(read_text(file), R"({"e": [], "k": "v", "o": {}})");
  // WriteObjectToFile refuses a json value and leaves the file as it was.
  EXPECT_THROW(JSONConfig::WriteObjectToFile(json{{"k", 1}}, file), qel::Error);
  EXPECT_EQ(read_text(file), R"({"e": [], "k": "v", "o": {}})");
}

// Without a name the file is the user's, never one beside the library or its build.
TEST_F(JsonConfigFile, WithoutANameTheFileIsInTheUsersConfigurationFolder) {
  qel_test::ScopedVariable home("HOME", (root / "home").c_str());
  {
    qel_test::ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
    JSONConfig config(json{{"a", 1}});
    // With XDG_CONFIG_HOME unset, the file is qel/utilities.json under HOME/.config, created from
    // the defaults.
    EXPECT_EQ(config.configFilename, (root / "home/.config/qel/utilities.json").string());
    EXPECT_EQ(read_text(config.configFilename), R"({"a": 1})");
  }
  qel_test::ScopedVariable xdg("XDG_CONFIG_HOME", (root / "xdg").c_str());
  // A set XDG_CONFIG_HOME takes the place of HOME/.config.
  EXPECT_EQ(JSONConfig().configFilename, (root / "xdg/qel/utilities.json").string());
}

TEST(UserConfigFolder, FollowsEachSystemsConvention) {
  qel_test::ScopedVariable home("HOME", "/home/u");
  qel_test::ScopedVariable appdata("APPDATA", "C:/Users/u/AppData/Roaming");
  {
    qel_test::ScopedVariable xdg("XDG_CONFIG_HOME", "relative/is/ignored");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME, and MacOS uses the same folder as
    // Linux.
    EXPECT_EQ(qel::utilities::user_config_folder(qel::Platform::Linux), fs::path("/home/u/.config"));
    EXPECT_EQ(qel::utilities::user_config_folder(qel::Platform::MacOS), fs::path("/home/u/.config"));
  }
  EXPECT_EQ(qel::utilities::user_config_folder(qel::Platform::Windows), fs::path("C:/Users/u/AppData/Roaming"));
  qel_test::ScopedVariable no_home("HOME", nullptr);
  qel_test::ScopedVariable no_xdg("XDG_CONFIG_HOME", nullptr);
  // With neither HOME nor XDG_CONFIG_HOME set, there is no folder to use and the call throws.
  EXPECT_THROW(qel::utilities::user_config_folder(qel::Platform::Linux), qel::Error);
}
