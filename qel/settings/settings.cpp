/*
 * Keeps the process-wide settings as one JSON object in Context, replaced by Init, Load and
 * MergeAsDefault and read or changed by the static Get, GetByPlatform and Set. A Group is one
 * named JSON object built from a JSON or YAML file and a given dictionary. Until one of those
 * replaces it, Context is an empty object, so every Get returns its default.
 */
#include "qel/settings/settings.h"

#include "qel/error.h"

#include "qel/settings/yaml_documents.h"
#include "qel/settings/yaml_scalar.h"
#include "qel/shell/system_name.h"
#include "qel/utilities/file.h"
#include "qel/utilities/json_config.h"

#include <yaml-cpp/yaml.h>

#include <stdexcept>

using nlohmann::json;

namespace qel {

json& Settings::Context() {
  // Never destroyed: static destructors elsewhere may still log, and logging reads it.
  static json* context = new json(json::object());
  return *context;
}

// Allocated once and never freed, like Context, so the defaults stay readable during static
// destruction.
const Settings::Group& Settings::DefaultSettings() {
  static const Group* defaults = new Group("Default", json{
    {"Client_PretendIsOnline", false},
    {"Client_SkipInitialServerHello", false},
    {"Client_DisableEmailSends", false},
    {"Stats_Disable", false},
    {"Stats_SendToLog", true},
    {"Stats_SendToLocalFile", true},
    {"Stats_LocalFilePath_Windows", "c:/VMData/VMStats.json"},
    {"Stats_SendToStatsServer", true},
    {"Stats_FlushLimiter", 5},
    {"Stats_DBHost", "localhost"},
    {"Stats_DBUser", "root"},
    {"Stats_DBPwd", ""},
    {"Stats_DBName", "vmstats"},
    {"Stats_DBCreateRowsForTaxonomys", true},
    {"Log_Disable", false},
    {"Log_ShortToPrimitive", false},
    {"Log_ClientLogPath_Windows", "c:/VMData/ClientLog.txt"},
    {"Log_ClientLogPath_Darwin", "tmp/velmoramail-clientlog.txt"},
    {"Log_ClientLogPath_Linux", "tmp/var/log/velmoramail/client.log"},
    {"Log_ServerLogPath_Linux", "tmp/var/log/velmoramail/server.log"},
    {"Log_ServerLogPath_Darwin", "tmp/velmoramaillog/"},
    {"Log_ServerLogPath_Windows", "c:/VMData/"},
  });
  return *defaults;
}

Settings::Group::Group(std::string name, const json& settingsDict, const std::string& settingsFile, bool devModeOnly)
    : Name(std::move(name)) {
  // With no file name the file part is null; the file is read even for a dev-only group, so a bad
  // file throws either way.
  json fromFile = settingsFile.empty() ? json() : GetDictFromFile(settingsFile);
  json merged = MergeGroupsToDict(fromFile, settingsDict);
  // Outside development mode a dev-only group discards the merged values.
  if (!devModeOnly || qel::Settings::DEVELOPMENT_MODE) Settings = std::move(merged);
}

json Settings::Group::GetDictFromFile(const std::string& file) const {
  const std::string extension = utilities::File::Extension(file);
  if (extension == ".json") return utilities::JSONConfig(Settings, file).config;
  if (extension == ".yml" || extension == ".yaml") {
    const std::string text = utilities::File::Read(file);
    // The first document, as a single-document read gives it.
    const std::vector<YAML::Node> documents = load_yaml_documents(text);
    // The budget is sized from the text length; an empty text gives no documents, so a null node
    // is converted.
    YamlBudget budget(text.size());
    return yaml_to_json(documents.empty() ? YAML::Node() : documents.front(), budget);
  }
  // Any other extension, e.g. ".toml", throws.
  throw Error("Unknown extension " + extension);
}

void Settings::Group::SaveToFile(const std::string& file) const { utilities::JSONConfig(Settings, file); }

json Settings::Group::Get(const std::string& key, const json& defaultValue) const {
  auto found = Settings.find(key);
  // Returns a copy; a missing key gives defaultValue.
  return found != Settings.end() ? *found : defaultValue;
}

// Earlier sources win: merging {"a":1} then {"a":2,"b":3} gives {"a":1,"b":3}; sources that are
// not objects, such as null, are skipped.
json Settings::Group::MergeDicts(const std::vector<json>& sources) {
  json merged = json::object();
  for (const auto& source : sources) {
    if (!source.is_object()) continue;
    for (const auto& [key, value] : source.items())
      if (!merged.contains(key)) merged[key] = value;
  }
  return merged;
}

// Replaces the whole context, passing the app settings before the defaults.
void Settings::Init(const json& appSettings) { Context() = Group::MergeGroupsToDict(appSettings, DefaultSettings()); }

void Settings::Init(const Group& appSettings) { Context() = Group::MergeGroupsToDict(appSettings, DefaultSettings()); }

Settings Settings::Load(const std::string& filename, const json& overrides) {
  Group fromFile("settings", nullptr, filename);
  // With no overrides the file group is merged alone; an empty result, null or {}, makes Load
  // throw.
  Context() = overrides.empty() ? Group::MergeGroupsToDict(fromFile) : Group::MergeGroupsToDict(fromFile, overrides);
  if (Context().empty()) throw Error("Unable to load settings from file:" + filename);
  return Settings();
}

Settings Settings::Load(const std::string& filename, const Group& overrides) {
  return Load(filename, overrides.Settings);
}

SettingsObject Settings::AsObject() { return SettingsObject(Context()); }

// The current context is passed before the new group, the order Init uses for app settings and
// defaults.
void Settings::MergeAsDefault(const json& settingsGroup) { Context() = Group::MergeGroupsToDict(Context(), settingsGroup); }

void Settings::MergeAsDefault(const Group& settingsGroup) {
  Context() = Group::MergeGroupsToDict(Context(), settingsGroup);
}

json Settings::Get(const std::string& key, const json& defaultValue) {
  auto found = Context().find(key);
  return found != Context().end() ? *found : defaultValue;
}

json Settings::GetByPlatform(const std::string& key, const json& defaultValue, Platform platform) {
  // Appends the platform's system name, e.g. "Log_ClientLogPath" becomes "Log_ClientLogPath_Linux"
  // where system_name gives "Linux".
  return Get(key + "_" + system_name(platform), defaultValue);
}

// Adds or overwrites one key in the shared context.
void Settings::Set(const std::string& key, json value) { Context()[key] = std::move(value); }

}  // namespace qel
