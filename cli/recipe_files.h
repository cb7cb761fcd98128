#pragma once
// The file work the packaging recipes do themselves rather than through the shell: checking
// their inputs up front, copying, and writing the scripts and property lists they generate.
// Paths are relative to the current folder.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// True where every path is a regular file. Otherwise prints "Error: missing {path}" for the
// first one that is not, so that the recipe can stop before it has changed anything.
bool _inputs_present(std::initializer_list<std::string_view> paths);

// The status of the shell step `line` that has run: 0 where it succeeded (or ran nothing);
// otherwise prints "Error: {line} failed (exit status N)" and gives N, which ends the
// recipe with it.
int _step_failure(const std::string& line, std::optional<int> status);

// Copies a file over whatever file is at `to`.
void _copy_file(const std::string& from, const std::string& to);

// Copies the content of the folder `from` into `to`, creating it: folders are merged,
// files and symbolic links replaced, links copied as links.
void _copy_tree(const std::string& from, const std::string& to);

// Writes `text` as the whole file; `executable` adds the execute bits for everyone.
void _write_file(const std::string& path, std::string_view text, bool executable = false);

}  // namespace cli
