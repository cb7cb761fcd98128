#pragma once
// The last-project file: the folder in which the tool last ran a command, kept in the
// tool's cache folder for whoever wants to return there.

#include <filesystem>

namespace cli {

// %LOCALAPPDATA%/projects on Windows, ~/.cache/projects elsewhere.
std::filesystem::path PROJECTS_CACHE_DIR();

// Writes the absolute path of `dir` (no line end) to `last` in the cache folder, replacing
// the file whole. Throws std::runtime_error when the folder or the file cannot be written;
// the previous file then stays as it was. A file that already holds the path is left alone.
void _cache_last_project(const std::filesystem::path& dir);

// The step before every command the tool runs: records `dir` as above. A failure is one
// warning line on standard error and no more, for the command matters more than the record.
void _record_last_project(const std::filesystem::path& dir);

}  // namespace cli
