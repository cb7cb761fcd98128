#pragma once
// A JSON file of settings backed by defaults: reads come from the file's mapping, else
// from the defaults; every write rewrites the whole file.
// Thread safety: a JSONConfig belongs to one thread; writers of one file are not coordinated.

#include <nlohmann/json.hpp>
#include <string>

namespace qel::utilities {

class JSONConfig {
 public:
  // An empty name means "qel/utilities.json" in the user's configuration folder
  // (user_config_folder: ~/.config/qel/utilities.json, %APPDATA%\qel\utilities.json). The
  // file, and for the default name its folder, is created from the defaults when nothing
  // exists there, then read.
  explicit JSONConfig(nlohmann::json defaultConfigMap = nlohmann::json::object(), std::string configFilename = {});

  // The file's value, else the default's; a key in neither throws qel::Error.
  const nlohmann::json& operator[](const std::string& key) const;
  // Sets the value and rewrites the file; when the write fails, `config` is left as it was.
  void set(const std::string& key, nlohmann::json value);

  const nlohmann::json& loadOrCreate();
  // Reads the file into `config`. A file that cannot be read or is not a JSON mapping
  // throws qel::Error with a hint; `config` then keeps its earlier value.
  const nlohmann::json& load();
  void createDefaultConfig() const;
  bool configExists() const;

  // The mapping on one line with ", " and ": " between items, non-ASCII characters as
  // \u escapes and no final line end, replacing the file as a whole (its folder must exist).
  static void WritePrimitiveToFile(const nlohmann::json& d, const std::string& filename);
  // Only plain data can be written; this always throws qel::Error.
  [[noreturn]] static void WriteObjectToFile(const nlohmann::json& obj, const std::string& filename);

  std::string configFilename;
  nlohmann::json defaultConfig;
  nlohmann::json config = nlohmann::json::object();
};

}  // namespace qel::utilities
