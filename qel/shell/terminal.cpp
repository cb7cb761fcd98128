#include "qel/shell/terminal.h"

#include "qel/error.h"

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"

#include <stdexcept>

namespace qel {

namespace {

std::string applescript_string(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

TerminalLaunch terminal_launch(const std::filesystem::path& curdir, const std::string& command, Platform platform,
                               const char* search_path) {
  const std::string folder = curdir.string();
  switch (platform) {
    case Platform::Linux: {
      // The window closes when bash ends; after a failure it first waits for Enter, so the
      // error can be read. The subshell keeps an `exit` in the command from skipping that.
      // The command reaches eval as one quoted word, so whatever it holds (a comment, an
      // open quote, a line break) cannot reach into the lines around it.
      std::string run_line = "cd " + shell_quote(folder) + " ; (eval " + shell_quote(command) +
                             ") ; status=$? ; [ $status -eq 0 ] || { echo; echo 'Press Enter to close'; read -r _; } ;"
                             " exit $status";
      for (const char* emulator : {"ghostty", "gnome-terminal", "xterm"}) {
        if (!find_program(emulator, search_path)) continue;
        // gnome-terminal takes the command after "--"; the others after "-e".
        const char* separator = std::string_view(emulator) == "gnome-terminal" ? "--" : "-e";
        return {.argv = {emulator, separator, "bash", "-c", run_line}};
      }
      throw Error("No terminal emulator found (tried ghostty, gnome-terminal, xterm)");
    }
    case Platform::MacOS: {
      // "exit" closes the window's shell once the command is done; eval keeps a comment in
      // the command from swallowing it.
      std::string run_line = "cd " + shell_quote(folder) + "; eval " + shell_quote(command) + "; exit";
      return {.argv = {"osascript"},
              .stdin_data = "tell application \"Terminal\" to do script \"" + applescript_string(run_line) + "\""};
    }
    case Platform::Windows:
      return {.argv = {"wt", "-d", folder, "cmd", "/C", command}};
    case Platform::Other:
      break;
  }
  throw Error("No terminal window can be opened on this system");
}

int terminal(const std::filesystem::path& curdir, const std::string& command, Platform platform) {
  auto launch = terminal_launch(curdir, command, platform);
  return run_process({.argv = std::move(launch.argv), .stdin_data = std::move(launch.stdin_data)}).status;
}

}  // namespace qel
