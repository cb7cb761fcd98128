#pragma once
// The top level of the tool: a command group whose commands come first from the current
// folder's project scripts and then from the tool itself, with its own grouped help screen
// and the last-project record taken before any command runs.

#include <CLI/CLI.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/project_scripts.h"

namespace cli {

class ProjectGroup {
 public:
  // Lifecycle and repository commands a project may provide as scripts and that the tool
  // otherwise provides itself (all but build).
  static constexpr std::array<std::string_view, 10> DEFAULT_CLI_COMMANDS = {
      "build", "deploy", "init", "install", "package", "update", "create", "new", "clone", "reinstall"};
  // Commands of the tool rather than of a project.
  inline static const std::set<std::string_view> cli_only_commands = {"repos", "push", "gui", "list"};

  // `prog` is the name the tool was invoked by; `cwd` is the project root.
  explicit ProjectGroup(std::string prog, std::filesystem::path cwd = std::filesystem::current_path());

  // Parses, records the last project and runs the chosen command; returns the exit status
  // (minus the signal number for a script ended by a signal).
  int operator()(const std::vector<std::string>& args);

  // Shows the help screen or parses the arguments. Returns the exit status where the run
  // ends here (help screen, parse error); otherwise a command has been chosen.
  std::optional<int> parse_args(const std::vector<std::string>& given);

  // The command for a name: the project's script first, then the tool's own; null for neither.
  CLI::App* get_command(const std::string& cmd_name);

  // The names a user can run here.
  std::vector<std::string> list_commands() const;

  // The tool's own commands as the parser holds them (names, help texts, arguments): the
  // one table the help screen, the completion listing and the manual page read.
  const CLI::App& commands() const { return app_; }

  void _print_enhanced_help() const;

  // The help comment of the help file beside the program, or nothing. Read when asked
  // rather than when the group is made: only the help screen shows it, and a dispatch
  // should not pay for the file.
  std::optional<std::string> _cli_help() const;

  // The group's own step between parsing and the command.
  void main();

 private:
  CLI::App* add_builtin(CLI::App& parent, const std::string& name, const std::string& help, std::function<int()> run);
  CLI::App* add_script_command(const std::string& name, ScriptEntry entry);

  CLI::App app_;
  std::filesystem::path cwd_;
  std::map<const CLI::App*, std::function<int()>> actions_;
  CLI::App* script_command_ = nullptr;        // the project script resolved in this run, if any
  ScriptEntry script_entry_;                  // its entry
  std::vector<std::string> script_args_;      // the raw arguments after its name
  std::function<int()> chosen_;
};

}  // namespace cli
