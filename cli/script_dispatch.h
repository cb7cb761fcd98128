#pragma once
// Running a project command by name: the arguments its script gets, the script it picks, and
// the direct way there that needs none of the parser's command table. Most runs of the tool
// start a project script, and building that table cost more than everything else the tool
// does before the script starts; the parser stays for everything else.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/project_scripts.h"

namespace cli {

// What the words after a script command's name ask for.
struct ScriptArguments {
  std::vector<std::string> args;  // for the script: as given, the first "--" dropped
  bool wants_help = false;        // --help before that "--": the command's help instead
};

// A script gets the words after its name exactly as they were given, options it does not
// know included; the first "--" ends the options and is dropped.
ScriptArguments _script_arguments(std::vector<std::string> after_name);

// Runs the command `name` of the entry: the variant's script where the first argument names
// a variant (with the other arguments), else the default script (with all of them). Without
// a default script it names the variants and gives 1.
int _run_script_command(const std::string& name, const ScriptEntry& entry, const std::vector<std::string>& args);

// Where `args` (without the program's name) run a script of the folder `cwd`'s .project and
// the parser would decide nothing else, records the last project, runs the script and gives
// its status, with the output the parser's way would give; otherwise nothing, for the
// parser to handle. Its own first word must name the script: options before it, the hidden
// completion commands and a --help for the command all take the parser's way.
std::optional<int> _dispatch_script_directly(const std::vector<std::string>& args, const std::filesystem::path& cwd);

}  // namespace cli
