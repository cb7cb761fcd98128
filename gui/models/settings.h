#pragma once
// The GUI's whole configuration: optional texts that name the projects directory, the
// version-control server, the selected project and the editor that opens paths in output. The same record is the settings file's
// content on both faces of the system.

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>

namespace gui {

struct Settings {
  std::optional<QString> dir;       // the projects directory as entered; may begin with "~"
  std::optional<QString> hgHost;    // Mercurial server, reached over SSH
  std::optional<QString> hgRoot;    // folder on that server holding the repositories
  std::optional<QString> gitHost;   // Git server: SSH host and host of its web API
  std::optional<QString> gitRoot;   // owner (user, organisation or folder) on the Git server
  std::optional<QString> gitToken;  // access token for the Git server's web API
  std::optional<QString> active;    // name of the selected folder inside the projects directory
  std::optional<QString> editor;    // command line that opens {file} at {line} and {col}; absent: the default

  // Builds a record from a parsed mapping with text keys. A missing key or a null value leaves
  // the field absent; a value that is not text, or text holding a control character other
  // than the tab, throws std::invalid_argument.
  static Settings fromYaml(const nlohmann::json& map);

  // The present fields as (file key, value) pairs, in the file's order.
  QList<std::pair<QString, QString>> toYaml() const;

  // `dir` with a leading "~" (alone or before "/") replaced by HOME, else USERPROFILE.
  std::optional<QString> resolvedDir() const;

  bool operator==(const Settings&) const = default;
};

}  // namespace gui
