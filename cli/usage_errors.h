#pragma once
// What the tool says when a command line cannot run: a first line naming what is wrong and
// a second saying where to look, both on stderr, ending with status 2.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

// The name among `names` closest to `typed`, where one lies within two edits (insertion,
// removal or change of a character, or a swap of two neighbours); the first wins a tie.
std::optional<std::string> _closest_name(std::string_view typed, const std::vector<std::string>& names);

// "unknown command 'x'" at the top level (`group` null) or in a group of commands, with a
// "Did you mean" where one of `names` is close. Returns the exit status.
int _refuse_unknown_command(const std::string& typed, const std::vector<std::string>& names,
                            const CLI::App* group = nullptr);

// The parser's refusal of the command line `app` parsed, in the tool's words: unknown
// options and surplus arguments in the order they were typed, or what a command needs.
// Returns the exit status.
int _refuse_parse(const CLI::App& app, const CLI::ParseError& error);

}  // namespace cli
