#pragma once
// The manual page projects(1), written at build time from the command table the help screen
// and the completion listing read, so that the page cannot drift from the tool.

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace cli {

// Text made safe for a man page line: backslashes escaped, a leading dot or quote kept from
// reading as a request, the em dash named.
std::string _roff_text(std::string_view text);

// The whole page in the man macro language for the tool of that version, its COMMANDS
// section from `commands` (the group's parser with the tool's own commands).
std::string _manual_page(const CLI::App& commands, std::string_view version);

}  // namespace cli
