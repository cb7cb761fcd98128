#include "cli/usage_errors.h"

#include <algorithm>
#include <iostream>

#include "qel/utilities/printable.h"

namespace cli {
namespace {

// Edits between two names, a swap of two neighbouring characters counting as one: the
// typing slips a user makes.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// "list", "repos clone": the command as typed after the program's name; empty at the top.
std::string command_path(const CLI::App* cmd) {
  std::string path;
  for (; cmd && cmd->get_parent(); cmd = cmd->get_parent())
    path = cmd->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

int refuse(const std::string& problem, const CLI::App* cmd) {
  std::string path = command_path(cmd);
  std::string hint = path.empty() || !cmd->get_subcommands({}).empty()
                         ? "Run 'projects " + (path.empty() ? "" : path + " ") + "--help' to see the commands."
                         : "Run 'projects " + path + " --help' to see its usage.";
  // Typed words and script names come from outside: shown, never acted on by the terminal.
  std::cerr << "Error: " << qel::utilities::printable(problem) << "\n" << qel::utilities::printable(hint) << '\n';
  return 2;
}

std::string quoted_list(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "'" : ", '") + item + "'";
  return text;
}

// The command the parser had reached: the last one chosen on the command line.
const CLI::App* reached(const CLI::App& app) {
  const CLI::App* cmd = &app;
  while (!cmd->get_subcommands().empty()) cmd = cmd->get_subcommands().front();
  return cmd;
}

std::vector<std::string> names_of(const CLI::App& group) {
  std::vector<std::string> names;
  for (const CLI::App* sub : group.get_subcommands({})) names.push_back(sub->get_name());
  return names;
}

}  // namespace

std::optional<std::string> _closest_name(std::string_view typed, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  size_t best_distance = 3;
  for (const auto& name : names) {
    size_t distance = edit_distance(typed, name);
    if (distance < best_distance) best = name, best_distance = distance;
  }
  return best;
}

int _refuse_unknown_command(const std::string& typed, const std::vector<std::string>& names, const CLI::App* group) {
  std::string problem = "unknown command '" + typed + "'.";
  if (auto closest = _closest_name(typed, names)) problem += " Did you mean '" + *closest + "'?";
  return refuse(problem, group);
}

int _refuse_parse(const CLI::App& app, const CLI::ParseError& error) {
  // The first command, from the top down, that was left words it does not take; the parser
  // keeps them in the order they were typed.
  for (const CLI::App* cmd = &app;; cmd = cmd->get_subcommands().front()) {
    if (std::vector<std::string> extra = cmd->remaining(); !extra.empty()) {
      bool has_commands = !cmd->get_subcommands({}).empty();
      if (has_commands && cmd->get_subcommands().empty() && !extra.front().starts_with('-'))
        return _refuse_unknown_command(extra.front(), names_of(*cmd), cmd);
      bool all_options = std::all_of(extra.begin(), extra.end(), [](const std::string& w) { return w.starts_with('-'); });
      std::string what = all_options ? "unknown option" : "unexpected argument";
      std::string problem = what + (extra.size() > 1 ? "s " : " ") + quoted_list(extra);
      std::string path = command_path(cmd);
      return refuse(problem + (path.empty() ? "" : " for '" + path + "'") + ".", cmd);
    }
    if (cmd->get_subcommands().empty()) break;
  }
  const CLI::App* cmd = reached(app);
  std::string path = command_path(cmd);
  if (!cmd->get_subcommands({}).empty() && cmd->get_subcommands().empty())
    return refuse("'" + path + "' needs a command: " + quoted_list(names_of(*cmd)) + ".", cmd);
  std::vector<std::string> missing;
  for (const CLI::Option* option : cmd->get_options())
    if (option->get_required() && option->count() == 0) missing.push_back(option->get_name());
  if (!missing.empty())
    return refuse("'" + path + "' needs the argument" + (missing.size() > 1 ? "s " : " ") + quoted_list(missing) + ".",
                  cmd);
  return refuse(error.what(), cmd);
}

}  // namespace cli
