/*
 * Checks the process-wide settings store. Init lays application values over a fixed default
 * mapping, and Get, Set and GetByPlatform read and write the shared context. Groups merge mappings
 * with JSON or YAML files. The fixture empties the context and clears the development flag before
 * and after each test, because both are shared by the whole process; the static initialiser runs
 * earlier than any of that. Load, SaveToFile and AsObject are exercised against files in a
 * temporary folder.
 */
#include "qel/error.h"
#include "qel/settings/settings.h"

#include <gtest/gtest.h>
#include <yaml-cpp/exceptions.h>

#include <filesystem>
#include <system_error>

#include "temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qel::Platform;
using qel::Settings;
using qel_test::read_text;
using qel_test::write_text;

namespace {

// A program's own static initialiser, which may run before the library's files are set up.
const bool kInitialisedEarly = [] {
  // Init runs here before main and before any fixture. The test that follows finds both this value
  // and the defaults in the context, so Init needs no earlier setup step.
  Settings::Init(json{{"Early_Value", "kept"}});
  return true;
}();

}  // namespace

// Runs before any fixture resets the context, in a process of its own under CTest.
TEST(GroupedSettingsAtStart, AnInitFromAStaticInitialiserIsKept) {
  ASSERT_TRUE(kInitialisedEarly);
  EXPECT_EQ(Settings::Get("Early_Value"), "kept");
  // Stats_FlushLimiter is 5 among the defaults, so finding it shows Init merged the defaults even
  // this early.
  EXPECT_EQ(Settings::Get("Stats_FlushLimiter"), 5) << "the defaults were there already";
}

// The context and the development flag are process-wide: every test starts from nothing.
class GroupedSettings : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    // Assigning an empty object, rather than the defaults, leaves the store as it is before any
    // Init. The first fixture test relies on that state.
    Settings::Context() = json::object();
    Settings::DEVELOPMENT_MODE = false;
  }
  // Writes the content under the temporary folder and returns the path as a string, the form the
  // settings calls take.
  std::string File(const std::string& name, const std::string& content) {
    write_text(root / name, content);
    return (root / name).string();
  }
  qel_test::TempFolder root;
};

TEST_F(GroupedSettings, BeforeInitEveryReadGivesItsDefault) {
  // With an empty context, indexing yields null rather than throwing. Get and GetByPlatform both
  // return the fallback they are given.
  EXPECT_TRUE(Settings()["Log_Disable"].is_null());
  EXPECT_EQ(Settings::Get("Log_Disable", "fallback"), "fallback");
  EXPECT_EQ(Settings::GetByPlatform("Log_ClientLogPath", 7, Platform::Linux), 7);
}

TEST_F(GroupedSettings, InitPutsTheApplicationsValuesOverTheDefaults) {
  Settings::Init();
  EXPECT_EQ(Settings::Get("Stats_FlushLimiter"), 5);
  // With no argument, Init leaves the context equal to the default mapping, with nothing added.
  EXPECT_EQ(Settings::Context(), Settings::DefaultSettings().Settings);

  // Each Init merges from the defaults again. Here Stats_FlushLimiter becomes 10 and App_Name is
  // new, while every other default key keeps its default value, as the loop checks.
  Settings::Init(json{{"Stats_FlushLimiter", 10}, {"App_Name", "demo"}});
  EXPECT_EQ(Settings()["Stats_FlushLimiter"], 10);
  EXPECT_EQ(Settings()["App_Name"], "demo");
  for (const auto& [key, value] : Settings::DefaultSettings().Settings.items()) {
    if (key != "Stats_FlushLimiter") {
      EXPECT_EQ(Settings::Get(key), value) << key;
    }
  }

  // Init also accepts a Group, whose mapping is laid over the defaults the same way; the stored
  // defaults stay as they were.
  Settings::Init(Settings::Group("app", json{{"Log_Disable", true}}));
  EXPECT_EQ(Settings::Get("Log_Disable"), true);
  EXPECT_EQ(Settings::DefaultSettings().Get("Log_Disable"), false) << "the defaults themselves never change";
}

TEST_F(GroupedSettings, PerSystemKeysCarryTheSystemsName) {
  Settings::Init();
  struct Case {
    Platform platform;
    std::string key;
    json expected;
  } cases[] = {
      {Platform::MacOS, "Log_ClientLogPath", "tmp/velmoramail-clientlog.txt"},
      {Platform::Linux, "Log_ClientLogPath", "tmp/var/log/velmoramail/client.log"},
      {Platform::Windows, "Log_ClientLogPath", "c:/VMData/ClientLog.txt"},
      {Platform::Linux, "Stats_LocalFilePath", "none"},  // only a Windows value exists
      {Platform::Linux, "Stats_FlushLimiter", "none"},   // the plain key is no fallback
  };
  // The lookup uses a key that carries the platform's name. A key with no value for that platform
  // gives the fallback, and the plain key is not consulted even when it exists, as with
  // Stats_FlushLimiter.
  for (const auto& c : cases) EXPECT_EQ(Settings::GetByPlatform(c.key, "none", c.platform), c.expected) << c.key;
}

TEST_F(GroupedSettings, GetAndSetKeepNullAndFalseValues) {
  Settings::Set("Flag", false);
  Settings::Set("Nothing", nullptr);
  // Get tells missing from present by the key alone, so a stored false or null comes back as it is
  // rather than being replaced by the fallback.
  EXPECT_EQ(Settings::Get("Flag", true), false);
  EXPECT_TRUE(Settings::Get("Nothing", "default").is_null());
  // Set overwrites whatever type the old value had.
  Settings::Set("Flag", "replaced");
  EXPECT_EQ(Settings()["Flag"], "replaced");
}

TEST_F(GroupedSettings, MergeAsDefaultOnlyFillsMissingKeys) {
  Settings::Init(json{{"Stats_FlushLimiter", 10}});
  // MergeAsDefault only adds keys absent from the context. The group's Stats_FlushLimiter of 1
  // loses to the 10 already there, while New_Key is added; a plain mapping is accepted too.
  Settings::MergeAsDefault(Settings::Group("extra", json{{"Stats_FlushLimiter", 1}, {"New_Key", "added"}}));
  EXPECT_EQ(Settings::Get("Stats_FlushLimiter"), 10);
  EXPECT_EQ(Settings::Get("New_Key"), "added");
  Settings::MergeAsDefault(json{{"Other_Key", 3}});
  EXPECT_EQ(Settings::Get("Other_Key"), 3);
}

TEST_F(GroupedSettings, MergingTakesEachKeyFromItsFirstHolderAndSkipsNonMappings) {
  Settings::Group group("g", json{{"a", "group"}, {"b", "group"}});
  // Sources are read in order, and each key keeps the value of the first source holding it. Here
  // "a" comes from the group and "c" only from the later mapping; the null source is skipped.
  EXPECT_EQ(Settings::Group::MergeGroupsToDict(group, nullptr, json{{"a", "map"}, {"c", "map"}}),
            (json{{"a", "group"}, {"b", "group"}, {"c", "map"}}));
  // Arrays and strings are not mappings and contribute nothing, leaving only the third source's
  // keys. With no source at all, the result is an empty object.
  EXPECT_EQ(Settings::Group::MergeGroupsToDict(json{1, 2}, json("text"), json{{"a", 1}}), (json{{"a", 1}}));
  EXPECT_EQ(Settings::Group::MergeGroupsToDict(), json::object());
  EXPECT_EQ(group.Settings, (json{{"a", "group"}, {"b", "group"}})) << "sources stay as they were";
}

TEST_F(GroupedSettings, AGroupsFileWinsOverItsMapping) {
  const json given = {{"shared", "dict"}, {"only_dict", 1}};
  for (const std::string& file : {File("g.json", R"({"shared": "file", "only_file": 2})"),
                                  File("g.yml", "shared: file\nonly_file: 2\n"),
                                  File("g.yaml", "{shared: file, only_file: 2}")}) {
    // For each extension, the file's value wins where a key is in both, and keys from either side
    // are kept. The group's Get falls back like Settings::Get.
    Settings::Group group("g", given, file);
    EXPECT_EQ(group.Name, "g");
    EXPECT_EQ(group.Settings, (json{{"shared", "file"}, {"only_dict", 1}, {"only_file", 2}})) << file;
    EXPECT_EQ(group.Get("only_file"), 2);
    EXPECT_EQ(group.Get("absent", "d"), "d");
  }
}

TEST_F(GroupedSettings, GroupFilesThatGiveNothing) {
  const json given = {{"kept", true}};
  struct Case {
    std::string name;
    std::optional<std::string> content;  // nothing: the file does not exist
  } cases[] = {
      {"missing.json", std::nullopt},  // created as "{}"
      {"empty.yml", ""},
      {"comments.yaml", "# nothing here\n"},
      {"list.yml", "- a\n- b\n"},  // not a mapping: contributes nothing
  };
  for (const auto& c : cases) {
    std::string path = (root / c.name).string();
    if (c.content) write_text(path, *c.content);
    // Each case leaves the given mapping unchanged. A missing JSON file is created holding "{}",
    // and an empty, comment-only or list-valued YAML file adds no keys.
    EXPECT_EQ(Settings::Group("g", given, path).Settings, given) << c.name;
  }
  EXPECT_EQ(read_text(root / "missing.json"), "{}");
}

TEST_F(GroupedSettings, GroupFilesThatFail) {
  // Returns the thrown message, or "no error" when construction succeeds, so messages can be
  // compared as text.
  auto message_of = [](const std::function<void()>& make) -> std::string {
    try {
      make();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  };
  std::string invalid_json = File("bad.json", "{oops");
  // Malformed JSON is reported with the file's path and a hint about doubling backslashes.
  EXPECT_EQ(message_of([&] { Settings::Group("g", nullptr, invalid_json); }),
            "The config file " + invalid_json +
                " is invalid, you should delete it. This is likely caused by a syntax error in the JSON formatting. "
                "Note that paths that use backslashes '\\' must have double-backslashes.");
  std::string empty_json = File("empty.json", "");
  // Unlike an empty YAML file, an empty JSON file is an error; only the start of the message is
  // checked.
  EXPECT_EQ(message_of([&] { Settings::Group("g", nullptr, empty_json); }).rfind("The config file " + empty_json, 0), 0u);
  // The extension test is exact and case-sensitive. .txt, no extension at all (which leaves the
  // name in the message empty) and upper-case .JSON are all refused.
  EXPECT_EQ(message_of([&] { Settings::Group("g", nullptr, File("s.txt", "a: 1")); }), "Unknown extension .txt");
  EXPECT_EQ(message_of([&] { Settings::Group("g", nullptr, File("settings", "a: 1")); }), "Unknown extension ");
  EXPECT_EQ(message_of([&] { Settings::Group("g", nullptr, File("s.JSON", "{}")); }), "Unknown extension .JSON");

  // A missing YAML file is not created, unlike a JSON one, and the constructor fails with a system
  // error.
  EXPECT_THROW(Settings::Group("g", nullptr, (root / "missing.yml").string()), std::system_error);
  EXPECT_FALSE(fs::exists(root / "missing.yml")) << "a YAML file is never created";
  // YAML syntax errors surface as yaml-cpp exceptions, while a tagged node is refused with the
  // library's own error type.
  EXPECT_THROW(Settings::Group("g", nullptr, File("broken.yml", "a: [1, 2\n")), YAML::Exception);
  EXPECT_THROW(Settings::Group("g", nullptr, File("tagged.yml", "a: !!python/object x\n")), qel::Error);
}

TEST_F(GroupedSettings, DevelopmentOnlyGroupsHoldSettingsOnlyInDevelopmentMode) {
  std::string file = (root / "dev.json").string();
  // A development-only group holds nothing while DEVELOPMENT_MODE is false, yet its file is still
  // read and created when missing.
  EXPECT_EQ(Settings::Group("dev", json{{"a", 1}}, file, true).Settings, json::object());
  EXPECT_TRUE(fs::exists(file)) << "the file is read (and created) either way";
  Settings::DEVELOPMENT_MODE = true;
  // Once the flag is set, the same group keeps its mapping.
  EXPECT_EQ(Settings::Group("dev", json{{"a", 1}}, file, true).Settings, (json{{"a", 1}}));
}

TEST_F(GroupedSettings, LoadTakesTheFileAndLetsOverridesOnlyFillGaps) {
  for (const std::string& file :
       {File("app.json", R"({"Shared": "file", "Only_File": 1})"), File("app.yml", "Shared: file\nOnly_File: 1\n")}) {
    // Init first, so the test can see that Load replaces the earlier context instead of merging
    // with it: Before disappears.
    Settings::Init(json{{"Before", true}});
    // Load makes the file's mapping the context, then adds override keys only where the file has
    // none. Shared stays "file" and Only_Override 2 is added; the returned value can be indexed
    // like the context.
    EXPECT_EQ(Settings::Load(file, json{{"Shared", "override"}, {"Only_Override", 2}})["Shared"], "file");
    EXPECT_EQ(Settings::Context(), (json{{"Shared", "file"}, {"Only_File", 1}, {"Only_Override", 2}})) << file;

    // Overrides may also be a Group. Each Load starts again from the file, so Only_Override is now
    // 3, and a Load without overrides drops it.
    Settings::Load(file, Settings::Group("o", json{{"Only_Override", 3}}));
    EXPECT_EQ(Settings::Get("Only_Override"), 3);
    EXPECT_EQ(Settings::Load(file).Get("Only_File"), 1);
    EXPECT_EQ(Settings::Context(), (json{{"Shared", "file"}, {"Only_File", 1}})) << "no defaults come in";
  }
}

TEST_F(GroupedSettings, LoadOfAMissingJsonFileLeavesAnEmptyFileBehindAndFails) {
  Settings::Init();
  std::string file = (root / "absent.json").string();
  try {
    // The missing file is first created as "{}", which loads as an empty context, and an empty
    // context is then refused.
    Settings::Load(file);
    FAIL() << "Load should fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to load settings from file:" + file);
  }
  EXPECT_EQ(read_text(file), "{}");
  EXPECT_EQ(Settings::Context(), json::object()) << "the context was replaced before the check";

  // Overrides alone make a context, so the same file then loads.
  EXPECT_EQ(Settings::Load(file, json{{"Only_Override", 2}})["Only_Override"], 2);
}

TEST_F(GroupedSettings, LoadOfAnEmptyYamlFileFails) {
  Settings::Init();
  // An empty YAML file also gives an empty context and the same refusal. A missing YAML file fails
  // earlier with a system error, since it is never created.
  EXPECT_THROW(Settings::Load(File("empty.yaml", "")), std::runtime_error);
  EXPECT_THROW(Settings::Load((root / "absent.yml").string()), std::system_error);
}

TEST_F(GroupedSettings, SaveToFileWritesOnlyWhereNothingExists) {
  Settings::Group group("g", json{{"a", 1}, {"b", "Zoë"}});
  std::string fresh = (root / "fresh.json").string();
  group.SaveToFile(fresh);
  EXPECT_EQ(read_text(fresh), R"({"a": 1, "b": "Zo\u00eb"})");

  std::string existing = File("existing.json", R"({"kept": true})");
  // An existing file is left as it is. It is still parsed, though, so a malformed one throws.
  group.SaveToFile(existing);
  EXPECT_EQ(read_text(existing), R"({"kept": true})");
  EXPECT_THROW(group.SaveToFile(File("broken.json", "{")), std::runtime_error);
}

TEST_F(GroupedSettings, AsObjectReachesNestedMappingsByNameAndIsACopy) {
  Settings::Init(json{{"Servers", {{{"Host", "alpha"}, {"Ports", {22, 80}}}, {{"Host", "beta"}}}},
                      {"Db", {{"Name", "vmstats"}}}});
  // AsObject takes a snapshot of the context, including the defaults merged by Init. Mappings are
  // reached by key and lists by index.
  auto settings = Settings::AsObject();
  EXPECT_EQ(settings["Db"]["Name"].as<std::string>(), "vmstats");
  EXPECT_EQ(settings["Servers"][1]["Host"].as<std::string>(), "beta");
  EXPECT_EQ(settings["Servers"][0]["Ports"][1].as<int>(), 80);
  EXPECT_EQ(settings["Stats_FlushLimiter"].as<int>(), 5);
  EXPECT_TRUE(settings.has("Log_Disable"));
  // A missing key, an index past a list's end, or an index into a mapping each throw qel::Error.
  EXPECT_THROW(settings["Nope"], qel::Error);
  EXPECT_THROW(settings["Servers"][2], qel::Error);
  EXPECT_THROW(settings["Db"][0], qel::Error);

  Settings::Set("Db", "changed");
  EXPECT_EQ(settings["Db"]["Name"].as<std::string>(), "vmstats") << "later changes are not shared";
}
