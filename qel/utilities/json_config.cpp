/*
 * Keeps the file's mapping in `config` and the defaults in `defaultConfig`, and writes files on
 * one line through write_one_line and write_file_atomically. The constructor settles the file name
 * first. loadOrCreate then writes the defaults when no file exists and parses the file back, so
 * after construction `config` mirrors the file. set builds the new mapping on a copy and adopts it
 * only after the write returns.
 */
#include "qel/utilities/json_config.h"

#include "qel/error.h"

#include <filesystem>
#include <stdexcept>

#include "qel/utilities/atomic_file.h"
#include "qel/utilities/file.h"
#include "qel/utilities/user_folders.h"

namespace qel::utilities {

namespace {

// nlohmann's compact form has no blanks after "," and ":"; this file format has them.
void write_one_line(const nlohmann::json& value, std::string& out) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!first) out += ", ";
      first = false;
      out += nlohmann::json(key).dump(-1, ' ', true);
      out += ": ";
      write_one_line(item, out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ", ";
      write_one_line(value[i], out);
    }
    out += ']';
  } else {
    // Indent -1 means no line breaks, so {"a":[1,2]} comes out as {"a": [1, 2]}.
    out += value.dump(-1, ' ', true);
  }
}

// In the user's configuration folder, not beside anything of the library's own: an
// installed library has no writable folder of its own.
std::string default_config_file() {
  const auto folder = user_config_folder() / "qel";
  // create_directories throws when the folder cannot be made.
  std::filesystem::create_directories(folder);
  return (folder / "utilities.json").string();
}

}  // namespace

JSONConfig::JSONConfig(nlohmann::json defaultConfigMap, std::string configFilename)
    : configFilename(configFilename.empty() ? default_config_file() : std::move(configFilename)),
      defaultConfig(std::move(defaultConfigMap)) {
  // loadOrCreate throws qel::Error on an unusable file, so construction fails with it.
  loadOrCreate();
}

const nlohmann::json& JSONConfig::operator[](const std::string& key) const {
  if (auto it = config.find(key); it != config.end()) return *it;
  // Reached only when the file's mapping lacks the key.
  if (auto it = defaultConfig.find(key); it != defaultConfig.end()) return *it;
  throw Error("No configuration value for " + key);
}

void JSONConfig::set(const std::string& key, nlohmann::json value) {
  // Working on a copy means a throwing write leaves `config` untouched.
  auto changed = config;
  changed[key] = std::move(value);
  WritePrimitiveToFile(changed, configFilename);
  config = std::move(changed);
}

const nlohmann::json& JSONConfig::loadOrCreate() {
  createDefaultConfig();
  return load();
}

const nlohmann::json& JSONConfig::load() {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(File::Read(configFilename));
  } catch (const std::exception&) {
    // A read or parse failure becomes null and is reported below with the same Error as a value
    // that is not a mapping.
    parsed = nullptr;
  }
  if (!parsed.is_object()) {
    throw Error("The config file " + configFilename +
                             " is invalid, you should delete it. This is likely caused by a syntax error in the JSON "
                             "formatting. Note that paths that use backslashes '\\' must have double-backslashes.");
  }
  config = std::move(parsed);
  return config;
}

void JSONConfig::createDefaultConfig() const {
  // An existing file is left alone whatever it holds; load judges it next.
  if (!configExists()) WritePrimitiveToFile(defaultConfig, configFilename);
}

bool JSONConfig::configExists() const {
  std::error_code ec;
  // With ec, an error while checking counts as absent instead of throwing.
  return std::filesystem::exists(configFilename, ec);
}

void JSONConfig::WritePrimitiveToFile(const nlohmann::json& d, const std::string& filename) {
  std::string text;
  write_one_line(d, text);
  // Not private: the file holds no secrets, and its mode is up to the umask.
  write_file_atomically(filename, text, std::nullopt);
}

void JSONConfig::WriteObjectToFile(const nlohmann::json&, const std::string& filename) {
  throw Error("Cannot write " + filename + ": writing arbitrary objects is not supported");
}

}  // namespace qel::utilities
