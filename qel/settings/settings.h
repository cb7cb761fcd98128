#pragma once
// The process-wide settings context: one flat mapping from setting names (area, underscore,
// name: `Log_Disable`; per-system ones end in the system's name: `Log_ClientLogPath_Linux`)
// to plain-data values, built from named groups that may come from JSON or YAML files.
// Wherever sources are merged, the first source that holds a key gives its value.
// Thread safety: not safe for writes: set the context up from one thread, then any thread may read it.

#include "qel/settings/settings_object.h"
#include "qel/shell/platform.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qel {

class Settings {
 public:
  // A named mapping of settings, from a mapping given in code and/or a file.
  class Group {
   public:
    // The file's settings merged over `settingsDict` (the file wins). A development-only
    // group keeps them only while DEVELOPMENT_MODE is set; its file is read in either case.
    // Throws what GetDictFromFile throws.
    explicit Group(std::string name, const nlohmann::json& settingsDict = nullptr, const std::string& settingsFile = {},
                   bool devModeOnly = false);

    // The plain data of a ".json" file (created from the group's current settings when
    // missing) or of a ".yml"/".yaml" file (null for an empty document). Throws
    // qel::Error "Unknown extension <ext>" for any other extension, the
    // system's error for a YAML file that cannot be read, the YAML reader's error for
    // malformed YAML and the JSON configuration's error for invalid JSON.
    nlohmann::json GetDictFromFile(const std::string& file) const;

    // Writes the group's settings as JSON where no file exists yet; an existing file is
    // only read, never overwritten.
    void SaveToFile(const std::string& file) const;

    nlohmann::json Get(const std::string& key, const nlohmann::json& defaultValue = nullptr) const;

    // Merges groups and mappings in argument order, the first holder of a key winning;
    // anything else (null, a list, a text) is skipped.
    template <class... Sources>
    static nlohmann::json MergeGroupsToDict(const Sources&... sources) {
      return MergeDicts({Contribution(sources)...});
    }

    std::string Name;
    nlohmann::json Settings = nlohmann::json::object();

   private:
    static nlohmann::json MergeDicts(const std::vector<nlohmann::json>& sources);
    static nlohmann::json Contribution(const Group& group) { return group.Settings; }
    static nlohmann::json Contribution(const nlohmann::json& value) { return value.is_object() ? value : nullptr; }
  };

  // The process-wide context; empty until Init or Load. Both are made on first use, so that
  // static initialisers in other files may already call Init, Set or Get.
  static nlohmann::json& Context();
  // The library's defaults; they enter the context only through Init or MergeAsDefault.
  static const Group& DefaultSettings();
  // Set by the application; development-only groups hold settings only while it is true.
  static inline bool DEVELOPMENT_MODE = false;

  // The class read like a mapping: `Settings()["Log_Disable"]` is Get with the default
  // null, so a missing key is never an error.
  nlohmann::json operator[](const std::string& key) const { return Get(key); }

  // Context becomes the application's settings merged over the defaults.
  static void Init(const nlohmann::json& appSettings = nullptr);
  static void Init(const Group& appSettings);

  // Context becomes the settings of `filename` (a group named "settings"), with
  // `overrides` only filling in keys the file lacks. Throws qel::Error "Unable to
  // load settings from file:<filename>" when that leaves the context empty (the context is
  // then empty), and what Group throws for the file. Gives the class back, so that
  // `Settings::Load(file)["key"]` reads on directly.
  static Settings Load(const std::string& filename, const nlohmann::json& overrides = nullptr);
  static Settings Load(const std::string& filename, const Group& overrides);

  // A copy of the context whose members, and the members of mappings nested in it (in
  // lists too), are reached by name.
  static SettingsObject AsObject();

  // The group fills in the keys the context lacks; keys it already holds keep their value.
  static void MergeAsDefault(const nlohmann::json& settingsGroup);
  static void MergeAsDefault(const Group& settingsGroup);

  // The value in the context, also when it is null or false; else `defaultValue`.
  static nlohmann::json Get(const std::string& key, const nlohmann::json& defaultValue = nullptr);
  // Get of `key` + "_" + the system's name ("Linux", "Darwin", "Windows"); no fallback to
  // the plain key.
  static nlohmann::json GetByPlatform(const std::string& key, const nlohmann::json& defaultValue = nullptr,
                                     Platform platform = host_platform());
  static void Set(const std::string& key, nlohmann::json value);
};

}  // namespace qel
