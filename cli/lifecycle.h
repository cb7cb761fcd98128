#pragma once
// The tool's built-in lifecycle commands for a folder without project scripts, for any
// platform, so that every platform's recipe can run wherever the tool is built.

#include <string_view>

#include "qel/shell/platform.h"

namespace cli {

// Runs the built-in `command` (init, install, package, update or deploy) in the current
// folder as on `platform`, after refusing with four lines and status 1 where the folder has
// .project scripts but none of that name. Returns the exit status; an unknown command name
// is a programming error (std::invalid_argument).
int _run_lifecycle(std::string_view command, qel::Platform platform);

}  // namespace cli
