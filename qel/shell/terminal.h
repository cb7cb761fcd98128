#pragma once
// Opening a command in a new terminal window, in a given folder.
// Thread safety: safe; each call starts its own launcher.

#include "qel/shell/platform.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// How to start the terminal program: its argument vector, and for macOS the script that
// goes to its standard input.
struct TerminalLaunch {
  std::vector<std::string> argv;
  std::optional<std::string> stdin_data;
};

// The launch that runs `command` inside `curdir` in a new window:
// - Linux: the first of ghostty, gnome-terminal, xterm on the search path (PATH unless
//   `search_path` is given) runs `bash -c "cd '<curdir>' ; (eval '<command>') …"`; where
//   the command fails, the window says "Press Enter to close" and waits for that.
// - macOS: osascript tells Terminal to `do script "cd '<curdir>'; eval '<command>'; exit"`.
// The command is quoted as one word for eval, so any text, comments included, runs as written.
// - Windows: `wt -d <curdir> cmd /C <command>`.
// Throws qel::Error when no emulator is found on Linux and on any other system.
TerminalLaunch terminal_launch(const std::filesystem::path& curdir, const std::string& command,
                               Platform platform = host_platform(), const char* search_path = nullptr);

// Starts the launch for this system and waits for the launcher; returns its exit status.
// A launcher that cannot start is a SpawnError.
int terminal(const std::filesystem::path& curdir, const std::string& command, Platform platform = host_platform());

}  // namespace qel
