#pragma once
// The tool's side of the settings file projects.yml: where it lives, how it is read, the
// values the repository commands take from it, and which version-control system it names.
// The GUI writes the same format into its own folder; the tool only ever reads.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qel/settings/yaml_settings.h"

namespace cli {

inline constexpr std::string_view PROJECTS_CONFIG_FILE = "projects.yml";

// A settings value the commands cannot work with; the message is the whole line to show.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's home folder: HOME, else USERPROFILE on Windows, else the account's entry in
// the user database; empty where none names one (this also runs before main, where nothing
// may throw).
std::filesystem::path home_folder();

// The settings folder: ~/.config/projects, or on Windows the APPDATA rule below.
std::filesystem::path _projects_config_dir();

// The Windows rule under the roaming folder `appdata`: the folder is appdata/projects; where
// it holds no projects.yml but the legacy appdata/.projects does, the legacy file is copied
// in first (the original stays). Where that copy fails, the legacy folder serves this run.
std::filesystem::path _windows_config_dir(const std::filesystem::path& appdata);

// The settings folder of this run, worked out once when the program starts.
const std::filesystem::path& PROJECTS_CONFIG_DIR();

// The GUI's settings folder: .projects in the home folder.
std::filesystem::path _gui_config_dir();

// The settings file this run reads: the tool's own where it exists, else the GUI's where
// that exists (settings entered in the GUI then reach the tool), else the tool's own.
const std::filesystem::path& _settings_file();

// The read-only store for `_settings_file()`.
const qel::YAMLSettings& yaml();

// The settings the repository commands loaded; empty until `load_settings`.
extern nlohmann::json settings;

// Fills `settings` from the store, plain values as written; a missing, unreadable or broken
// file, and one whose aliases expand beyond the budget, gives the empty mapping. Warns once
// on standard error where the file holds a token and others may read it.
void load_settings();

// The file's document as `list` shows it, plain values as written: the empty mapping where
// there is no file or no document. Unlike the store it reports what is wrong: throws
// std::runtime_error with the reason when the file cannot be read or parsed (aliases beyond
// the expansion budget included). Something other than a regular file there, or one over
// 1 MiB, is passed over with a warning on standard error, as if there were no file; a key
// set twice is warned about too. Warns as `load_settings` does.
nlohmann::json _load_gui_settings(const std::filesystem::path& file = yaml().Path());

// The value of `key` as text: nothing where the key is absent or null; a number or boolean
// as its text. Throws SettingsError for a list or mapping, and for text holding a control
// character other than the tab (a NUL among them).
std::optional<std::string> setting_text(const nlohmann::json& cfg, std::string_view key);

// The projects directory with a leading "~" (alone or before "/") replaced by the home
// folder; anything else unchanged, nothing stays nothing.
std::optional<std::string> _resolve_dir(const std::optional<std::string>& d);

// "hg" or "git" as `vcs` names it exactly, else "hg" where hg_host is present, else "git"
// where git_host is, else nothing.
std::optional<std::string> _detect_vcs(const nlohmann::json& cfg);

}  // namespace cli
