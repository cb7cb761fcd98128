#pragma once
// The one-line description a script carries in its help comment: `# projects:help …` for
// shell scripts, `rem projects:help …` for batch files, on the first line or right below
// the `#!` and `@echo` lines.

#include <filesystem>
#include <optional>
#include <string>

namespace cli {

// The description of the script at `script_path`, or nothing where it has none or the file
// cannot be read as text.
std::optional<std::string> _extract_script_help(const std::filesystem::path& script_path);

}  // namespace cli
