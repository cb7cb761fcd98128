#pragma once
// One settings mapping kept in one YAML file, read and written as a whole.
// Thread safety: safe for memory; two writers of one file are not coordinated (last one wins).

#include "qel/settings/yaml_scalar.h"
#include "qel/shell/platform.h"

#include <nlohmann/json.hpp>

#include <string>

namespace qel {

class YAMLSettings {
 public:
  // Nothing is touched until Load or Save. `dir` may end with a separator; a `~` in it
  // must already be expanded.
  YAMLSettings(std::string dir, std::string filename);

  // `dir` and `filename` joined (an absolute `filename` stands alone) and normalised
  // lexically: repeated separators and `.` dropped, `..` folded into the component before
  // it, no trailing separator, backslashes on Windows. The file system is not consulted.
  std::string Path(Platform platform = host_platform()) const;

  // The file's document (a mapping, or a list or single value as written), its plain
  // scalars resolved or kept as written. Never fails: a missing or unreadable file, no
  // document (or a null one), broken YAML, more than one document, a refused tag or aliases
  // beyond the expansion budget all give the empty mapping. Only a regular file of at most
  // 1 MiB is read, without waiting on a FIFO; anything else there gives the empty mapping and
  // a warning on standard error, as does a key set twice (its last value counts).
  nlohmann::json Load(YamlScalars scalars = YamlScalars::resolved) const;

  // Writes `settings` as the file's one document, creating missing folders. The file is
  // replaced in one step, so a failed save leaves the earlier file as it was; a new file
  // is readable by its owner only, since settings may hold access tokens. Throws on
  // failure, and qel::Error for values YAML cannot hold (binary data).
  void Save(const nlohmann::json& settings) const;

  std::string dir;
  std::string filename;
};

// "Warning: {path}: '{key}' is set twice; the last value is used", for every reader of a
// settings file.
std::string duplicate_key_warning(const std::string& path, const std::string& key);

}  // namespace qel
