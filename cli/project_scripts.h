#pragma once
// The project script table: the commands a project defines as scripts in its `.project`
// folder, resolved for one platform, and how one of those scripts is started.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// Platform tags a script name may carry.
inline constexpr std::array<std::string_view, 3> _PLATFORMS = {"linux", "macos", "windows"};

// This system's tag: linux, macos, windows, or the lower-case name of any other system
// (which matches no tag, so that only untagged scripts apply there).
std::string _current_platform();

// One command of the table. `variants` keeps the order in which each variant was first met.
struct ScriptEntry {
  std::optional<std::string> base_file;  // default script, a bare name inside dot_project
  std::vector<std::pair<std::string, std::string>> variants;  // variant name -> file name
  std::string desc;
  std::filesystem::path dot_project;  // absolute

  const std::string* variant_file(std::string_view variant) const;
};

// The commands in the order in which their first file was met; never empty.
struct ScriptTable {
  std::vector<std::pair<std::string, ScriptEntry>> commands;

  const ScriptEntry* find(std::string_view name) const;
};

// Dispatching one command needs the description of that command only; reading every
// script's help comment is left to those who list them all.
enum class Descriptions { read, skip };

// The table for the folder `.project` inside `base_dir`, for the given platform tag; nothing
// where the folder is missing or no command survives. A folder that exists but cannot be
// listed also gives nothing, with one warning line on standard error per run. With `only`,
// the table holds that one command at most: a dispatch looks up one name, and the scripts
// of every other command cost it time for nothing.
std::optional<ScriptTable> _discover_project_scripts(const std::filesystem::path& base_dir,
                                                     const std::string& platform = _current_platform(),
                                                     Descriptions descriptions = Descriptions::read,
                                                     std::optional<std::string_view> only = std::nullopt);

// The entry of the command `name` in the folder `.project` inside `base_dir`, without its
// description: the one lookup a dispatch makes, whether through the parser or not.
std::optional<ScriptEntry> _find_project_script(const std::filesystem::path& base_dir, std::string_view name);

// The description of an entry: its script's help comment, else one made from the name; in
// either, control characters come back as '?'.
std::string _describe_entry(const std::string& name, const ScriptEntry& entry);

// The argument vector that starts the script at `path` run from `cwd`: `bash <relative path>`
// for shell scripts, the path itself for anything else.
std::vector<std::string> _script_command(const std::filesystem::path& path,
                                         const std::optional<std::filesystem::path>& cwd = std::nullopt);

// Runs `file` of the entry's folder in the project root with the tool's environment and
// streams, and waits. Returns the script's status (minus the signal number for a script
// ended by a signal); a script that cannot be started is reported on standard error and
// gives 127 (not found) or 126 (not executable).
int _run_project_script(const ScriptEntry& entry, const std::string& file, const std::vector<std::string>& args);

}  // namespace cli
