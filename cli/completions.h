#pragma once
// Shell completion: the scripts `projects completions bash|zsh|fish` prints, and the two
// hidden commands those scripts call on every Tab press. The scripts hold no command names
// of their own; the commands, variants and descriptions always come from the tool, in the
// folder where Tab was pressed.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/project_scripts.h"

// Only referred to here: the parser's header builds objects of its own at start in every
// file that includes it, and a dispatch reads this header without using the parser.
namespace CLI {
class App;
}  // namespace CLI

namespace cli {

// Prints one line per command that can be run here: name, variants (joined by '/', which no
// file name holds) and description, separated by tabs. Names and variants holding a control
// character are left out; in descriptions every control character becomes a space.
inline constexpr std::string_view COMMAND_LISTING = "__commands";
// Prints the machine and group names `convoy hosts` lists, one per line; nothing where convoy is
// missing or fails, or where a project script stands in for `push`.
inline constexpr std::string_view HOST_LISTING = "__hosts";

inline constexpr std::array<std::string_view, 3> COMPLETION_SHELLS = {"bash", "zsh", "fish"};

// One line of the command listing.
struct CompletionEntry {
  std::string name;
  std::vector<std::string> variants;
  std::string description;
};

// The commands a user can run where `table` was read: the project's, then the tool's own
// commands that no script shadows (`builtins` is the group's parser). Sorted by name.
std::vector<CompletionEntry> _completion_entries(const CLI::App& builtins, const std::optional<ScriptTable>& table);

// The listing text of those entries.
std::string _command_listing(const std::vector<CompletionEntry>& entries);

// The machine and group names in the output of `convoy hosts` (machines, then groups): the
// first word of each line, without blank lines, comment lines and names that hold control
// characters; at most 10000 names.
std::vector<std::string> _parse_convoy_hosts(std::string_view output);

// Whether `args` is one of the hidden commands, which come before any project script.
bool _is_completion_request(const std::vector<std::string>& args);

// Answers the hidden commands; nothing where `args` asks for something else.
std::optional<int> _answer_completion_request(const std::vector<std::string>& args, const CLI::App& builtins,
                                              const std::filesystem::path& cwd);

// The completion script for a shell of COMPLETION_SHELLS; nothing for any other name.
std::optional<std::string> _completion_script(std::string_view shell);

}  // namespace cli
