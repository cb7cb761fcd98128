#pragma once
// Reading and writing the GUI's settings file, ~/.projects/projects.yml: one "key: value"
// line per present field, in a fixed order, with a quoting rule that the command-line
// tool's reader of the same format reads back unchanged.

#include "gui/models/settings.h"

#include <QString>

#include <optional>

namespace gui {

class SettingsService {
 public:
  // The record in the file, each value as written; an empty record when there is no file
  // or it cannot be read as a mapping of texts. Never fails; a file whose aliases expand
  // beyond the budget, something other than a regular file (a folder aside) or a file over
  // 1 MiB at the path, and a key set twice each give one warning line on standard error.
  static Settings load();

  // Replaces the file with the record, creating its folder where needed. The file is
  // replaced by a rename, so a failed save leaves the earlier file whole; after every save
  // it is readable by its owner only. Throws std::runtime_error or std::system_error on failure.
  static void save(const Settings& settings);

  // What the window remembers of itself beside the settings, in ~/.projects/gui-state.yml
  // (the settings file is shared with the command-line tool and holds settings only): the
  // open console's height. Nothing when it was never stored or the file cannot be read.
  static std::optional<int> loadConsoleHeight();
  // Replaces the file as save does. Throws as save does.
  static void saveConsoleHeight(int height);
  // The GUI's own folder, ~/.projects: the settings file and the rest of the GUI's data.
  static QString dataDir() { return _configDir(); }

 private:
  static QString _configDir();
  static QString _configPath();
  static QString _statePath();
  // The text written after "key: " for `value`.
  static QString _yamlEscape(const QString& value);
};

}  // namespace gui
