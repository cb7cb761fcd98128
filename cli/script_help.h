#pragma once
// The one-line description a script carries in its help comment: `# projects:help …` for
// shell scripts, `rem projects:help …` for batch files, on the first line or right below
// the `#!` and `@echo` lines.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The description of the script at `script_path`, or nothing where it has none or the file
// cannot be read (what stands there and is not a regular file gets a warning on standard
// error). Only the first 64 KiB are read, whatever the file's size; control characters in
// the description come back as '?', bytes that are not UTF-8 as U+FFFD.
std::optional<std::string> _extract_script_help(const std::filesystem::path& script_path);

// The same for the start of a script held in memory: `text` is the whole file where
// `whole_file`, else only its beginning (a last line without its end then decides nothing).
std::optional<std::string> _script_help_in(std::string_view text, bool whole_file);

}  // namespace cli
