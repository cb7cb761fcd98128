#include "cli/script_dispatch.h"

#include <algorithm>
#include <iostream>

#include "cli/completions.h"
#include "cli/last_project.h"
#include "qel/utilities/printable.h"

namespace cli {

ScriptArguments _script_arguments(std::vector<std::string> after_name) {
  ScriptArguments given;
  auto end_of_options = std::find(after_name.begin(), after_name.end(), "--");
  given.wants_help = std::find(after_name.begin(), end_of_options, "--help") != end_of_options;
  if (end_of_options != after_name.end()) after_name.erase(end_of_options);
  given.args = std::move(after_name);
  return given;
}

int _run_script_command(const std::string& name, const ScriptEntry& entry, const std::vector<std::string>& args) {
  if (!args.empty())
    if (const std::string* file = entry.variant_file(args.front()))
      return _run_project_script(entry, *file, {args.begin() + 1, args.end()});
  if (!entry.base_file) {
    std::string variants;
    for (const auto& [variant, file] : entry.variants) variants += (variants.empty() ? "'" : ", '") + variant + "'";
    const std::string shown = qel::utilities::printable(name);
    std::cout << "No default script for '" << shown << "' — try: " << shown << " [" << qel::utilities::printable(variants)
              << "]\n";
    return 1;
  }
  return _run_project_script(entry, *entry.base_file, args);
}

std::optional<int> _dispatch_script_directly(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  // A first word that is an option (-h, --version, --help, "--", any other) is the parser's.
  if (args.empty() || args.front().starts_with('-') || _is_completion_request(args)) return std::nullopt;
  const std::string& name = args.front();
  // A script shadows the tool's command of its name, so the script is looked for first
  // either way; a name without one is a command of the tool's or an unknown one.
  std::optional<ScriptEntry> entry = _find_project_script(cwd, name);
  if (!entry) return std::nullopt;
  ScriptArguments given = _script_arguments({args.begin() + 1, args.end()});
  if (given.wants_help) return std::nullopt;
  _record_last_project(cwd);
  return _run_script_command(name, *entry, given.args);
}

}  // namespace cli
