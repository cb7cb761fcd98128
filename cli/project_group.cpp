#include "cli/project_group.h"

#include <fmt/color.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/builtin_commands.h"
#include "cli/completions.h"
#include "cli/last_project.h"
#include "cli/script_dispatch.h"
#include "cli/script_help.h"
#include "cli/self_path.h"
#include "cli/usage_errors.h"
#include "qel/shell/colored.h"
#include "qel/shell/terminal_width.h"
#include "qel/utilities/printable.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

constexpr const char* kHelpFlag = "--help";
constexpr const char* kHelpText = "Show this message and exit.";

// The command of that name among the parent's, or null; `App` is CLI::App, const or not.
template <typename App>
App* find_subcommand(App& parent, std::string_view name) {
  auto found = parent.get_subcommands([name](App* cmd) { return cmd->get_name() == name; });
  return found.empty() ? nullptr : found.front();
}

struct Row {
  std::string name;
  std::string text;
};

// Two spaces, the name in a field of 22 columns (never cut), one space, the text. Names
// and texts come from file names and scripts: control characters show as '?', broken UTF-8
// as U+FFFD, and wide characters take two columns of the field. With a
// width (on a terminal), the text wraps at word boundaries to fit, each continuation line
// indented to where the texts begin; a word longer than the room stands on a line of its own.
std::vector<std::string> format_row(const Row& row, std::optional<int> width) {
  constexpr size_t kTextColumn = 2 + 22 + 1;
  const std::string name = qel::utilities::printable(row.name);
  const std::string text = qel::utilities::printable(row.text);
  std::string line = "  " + name;
  line.append(22 - std::min<size_t>(22, qel::utilities::display_width(name)), ' ');
  line += ' ';
  std::vector<std::string> lines;
  if (!width) {
    line += text;
    lines.push_back(std::move(line));
    return lines;
  }
  size_t used = qel::utilities::display_width(line);
  bool line_has_text = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word(text.data() + at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (line_has_text && used + 1 + qel::utilities::display_width(word) > static_cast<size_t>(*width)) {
      lines.push_back(std::move(line));
      line = std::string(kTextColumn, ' ');
      used = kTextColumn;
      line_has_text = false;
    }
    if (line_has_text) line += ' ', ++used;
    line += word;
    used += qel::utilities::display_width(word);
    line_has_text = true;
  }
  lines.push_back(std::move(line));
  return lines;
}

void append_section(std::string& out, const char* header, std::vector<Row> rows, bool dim, std::optional<int> width) {
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  auto line = [&](const std::string& text) {
    if (dim) out += fmt::format(fmt::emphasis::faint, "{}", text);
    else out += text;
    out += '\n';
  };
  line(header);
  for (const Row& row : rows)
    for (const std::string& text : format_row(row, width)) line(text);
  out += '\n';
}

// The closest folder above `folder` whose .project scripts make it a project, where `folder`
// itself has no .project folder.
std::optional<fs::path> nearest_project_above(const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(folder / ".project", ec)) return std::nullopt;
  for (fs::path at = folder.parent_path(); !at.empty(); at = at.parent_path()) {
    if (_discover_project_scripts(at, _current_platform(), Descriptions::skip)) return at;
    if (at == at.root_path()) break;
  }
  return std::nullopt;
}

bool is_default_command(std::string_view name) {
  const auto& defaults = ProjectGroup::DEFAULT_CLI_COMMANDS;
  return std::find(defaults.begin(), defaults.end(), name) != defaults.end();
}

}  // namespace

ProjectGroup::ProjectGroup(std::string prog, fs::path cwd) : app_("", std::move(prog)), cwd_(std::move(cwd)) {
  // The group has no --help of its own: parse_args alone decides what a --help before the
  // command means.
  app_.set_help_flag();
  app_.require_subcommand(0, 1);

  add_builtin(app_, "init", "Installs development dependencies for building and packaging (this tool's own, outside a .project folder; runs as root)", run_init);
  add_builtin(app_, "install", "Installs the current platform's executable (this tool's own installer in dist/, outside a .project folder; runs as root)", run_install);
  add_builtin(app_, "package", "Packages the project in a distributable installer (this tool's own, from its source folder, outside a .project folder)", run_package);
  add_builtin(app_, "update", "Updates the project dependencies (this tool's own, in its source folder only)", run_update);
  add_builtin(app_, "deploy", "Transfers the installer to the website (this tool's own installer in dist/, outside a .project folder)", run_deploy);
  add_builtin(app_, "list", "Lists projects in the configured directory (same view as the GUI)", run_list);
  add_builtin(app_, "gui", "Launches the GUI", run_gui);

  auto name = std::make_shared<std::string>();
  add_builtin(app_, "create", "Creates a new project (init remote repo + clone locally)", [name] {
    return run_create(*name);
  })->add_option("name", *name)->required();
  add_builtin(app_, "new", "Creates a new project — alias for 'create' (matches GUI 'New Repo')", [name] {
    return run_new(*name);
  })->add_option("name", *name)->required();
  add_builtin(app_, "reinstall", "Builds, packages, and installs the project (alias for build + package + install; only through the .project scripts)",
              run_reinstall);
  add_builtin(app_, "clone", "Clones an existing remote repo into the configured projects dir", [name] {
    return run_clone(*name);
  })->add_option("name", *name)->required();

  CLI::App* repos = app_.add_subcommand("repos", "QEL Repos commands");
  repos->set_help_flag(kHelpFlag, kHelpText);
  repos->require_subcommand(1);
  auto project = std::make_shared<std::string>();
  add_builtin(*repos, "clone", "Clones a repository from QEL Repos", [project] {
    return run_repos_clone(*project);
  })->add_option("project", *project)->required();

  auto machines = std::make_shared<std::vector<std::string>>();
  add_builtin(app_, "push",
              "Pushes the latest version to all convoy hosts (alias for convoy exec 'git pull && projects reinstall')",
              [machines] { return run_push(*machines); })
      ->add_option("machines", *machines);

  auto shell = std::make_shared<std::string>();
  add_builtin(app_, "completions", "Prints the completion script for a shell: bash, zsh or fish", [shell] {
    return run_completions(*shell);
  })->add_option("shell", *shell)->required();
}

CLI::App* ProjectGroup::add_builtin(CLI::App& parent, const std::string& name, const std::string& help,
                                    std::function<int()> run) {
  CLI::App* cmd = parent.add_subcommand(name, help);
  cmd->set_help_flag(kHelpFlag, kHelpText);
  actions_[cmd] = std::move(run);
  return cmd;
}

CLI::App* ProjectGroup::add_script_command(const std::string& name, ScriptEntry entry) {
  if (CLI::App* builtin = find_subcommand(app_, name)) {
    actions_.erase(builtin);
    app_.remove_subcommand(builtin);
  }
  // The parser refuses some characters in command names that file names may hold; given
  // afterwards, the name is only checked against the other commands. The description is
  // read from the script only where the command's help shows it (see parse_args).
  CLI::App* cmd = app_.add_subcommand("script", "")->name(name);
  cmd->set_help_flag(kHelpFlag, kHelpText);
  // Shown by --help only: the values are taken from the raw arguments, see parse_args.
  std::string variants;
  for (const auto& [variant, file] : entry.variants) variants += (variants.empty() ? "" : ", ") + variant;
  std::string variant_help = "Passed on to the script as its first argument";
  if (!variants.empty())
    variant_help = "One of " + variants + (entry.base_file ? "; any other word goes to the default script" : "");
  cmd->add_option("variant")->description(variant_help);
  cmd->add_option("extra_args")
      ->description("Passed on to the script as they are")
      ->expected(0, CLI::detail::expected_max_vector_size);
  script_entry_ = std::move(entry);
  actions_[cmd] = [this, name] { return _run_script_command(name, script_entry_, script_args_); };
  script_command_ = cmd;
  return cmd;
}

CLI::App* ProjectGroup::get_command(const std::string& cmd_name) {
  if (auto entry = _find_project_script(cwd_, cmd_name)) return add_script_command(cmd_name, std::move(*entry));
  return find_subcommand(app_, cmd_name);
}

std::vector<std::string> ProjectGroup::list_commands() const {
  std::vector<std::string> names;
  for (const CLI::App* cmd : app_.get_subcommands({})) names.push_back(cmd->get_name());
  auto table = _discover_project_scripts(cwd_, _current_platform(), Descriptions::skip);
  if (!table) return names;
  for (const auto& [name, entry] : table->commands) names.push_back(name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<int> ProjectGroup::parse_args(const std::vector<std::string>& given) {
  // Asked on every Tab press: answered first, and without recording the last project.
  if (auto status = _answer_completion_request(given, app_, cwd_)) return *status;
  // The command is the first word that is not an option; a "--" before it ends the options,
  // and the word after that is the command, whatever it looks like.
  // -h is --help, and --version (or -V) answers alone, each only as the first word.
  std::vector<std::string> args = given;
  if (!args.empty() && (args.front() == "--version" || args.front() == "-V")) {
    std::cout << "velmora-projects " VELMORA_VERSION "\n";
    return 0;
  }
  if (!args.empty() && args.front() == "-h") args.front() = kHelpFlag;
  auto command_at = std::find_if(args.begin(), args.end(), [](const std::string& a) { return !a.starts_with('-'); });
  if (auto end_of_options = std::find(args.begin(), command_at, "--"); end_of_options != command_at)
    command_at = args.erase(end_of_options);
  if (args.empty() || (command_at == args.end() && std::find(args.begin(), args.end(), kHelpFlag) != args.end())) {
    _print_enhanced_help();
    return 0;
  }

  std::vector<std::string> parser_args = args;
  const CLI::App* command = nullptr;
  if (command_at != args.end()) {
    command = get_command(*command_at);
    if (!command) {
      int status = _refuse_unknown_command(*command_at, list_commands());
      // Commands come from the current folder only; from inside a project, say where its are.
      if (auto nearest = nearest_project_above(cwd_))
        std::cerr << "This folder has no .project; the nearest is " << qel::utilities::printable(nearest->string())
                  << ": cd there to run its commands.\n";
      return status;
    }
  }
  if (command && command == script_command_) {
    // The parser sees only what comes before the script's arguments, the name, and --help
    // where the command's help is asked for.
    ScriptArguments given = _script_arguments({command_at + 1, args.end()});
    script_args_ = std::move(given.args);
    parser_args.assign(args.begin(), command_at + 1);
    if (given.wants_help) {
      parser_args.push_back(kHelpFlag);
      script_command_->description(_describe_entry(*command_at, script_entry_));
    }
  }

  std::reverse(parser_args.begin(), parser_args.end());
  try {
    app_.parse(parser_args);
  } catch (const CLI::CallForHelp&) {
    // A command's own help; like the command itself it comes after the group's step.
    chosen_ = [this] {
      std::cout << app_.help();
      return 0;
    };
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    return _refuse_parse(app_, e);
  }
  const CLI::App* chosen = &app_;
  while (!chosen->get_subcommands().empty()) chosen = chosen->get_subcommands().front();
  chosen_ = actions_.at(chosen);
  return std::nullopt;
}

int ProjectGroup::operator()(const std::vector<std::string>& args) {
  if (auto status = parse_args(args)) return *status;
  main();
  return chosen_();
}

void ProjectGroup::main() { _record_last_project(cwd_); }

std::optional<std::string> ProjectGroup::_cli_help() const {
  fs::path folder = own_program_folder();
  if (folder.empty()) return std::nullopt;
  return _extract_script_help(folder / "projects");
}

void ProjectGroup::_print_enhanced_help() const {
  std::string out;
  if (auto help = _cli_help()) out += *help + "\n\n";
  out += "Usage: " + app_.get_name() + " [OPTIONS] COMMAND [ARGS]...\n\n";
  out += "Options:\n  --help  Show this message and exit.\n\n";

  auto table = _discover_project_scripts(cwd_);
  std::vector<Row> project, tool, defaults, additional;
  if (table) {
    // The descriptions move into the rows: below, the table is only asked for names.
    for (auto& [name, entry] : table->commands) {
      if (!is_default_command(name)) {
        additional.push_back({name, std::move(entry.desc)});
        continue;
      }
      std::string text = std::move(entry.desc);
      if (!entry.variants.empty()) {
        std::vector<std::string> names;
        for (const auto& [variant, file] : entry.variants) names.push_back(variant);
        std::sort(names.begin(), names.end());
        text += " [" + fmt::format("{}", fmt::join(names, ", ")) + "]";
      }
      project.push_back({name, text});
    }
  }
  // The tool's own commands that no script shadows. The parser keeps no separate short
  // form of a help text, so the whole text is shown.
  auto builtin_rows = [&](auto names, std::vector<Row>& rows) {
    for (std::string_view name : names) {
      if (table && table->find(name)) continue;
      if (const CLI::App* cmd = find_subcommand(app_, name)) rows.push_back({std::string(name), cmd->get_description()});
    }
  };
  builtin_rows(cli_only_commands, tool);
  builtin_rows(DEFAULT_CLI_COMMANDS, defaults);

  const std::optional<int> width = qel::terminal_width(fileno(stdout));
  append_section(out, "Project commands:", project, false, width);
  append_section(out, "CLI commands:", tool, false, width);
  append_section(out, "Default commands (missing .project/<command>):", defaults, qel::colour_enabled(), width);
  append_section(out, "Additional project commands:", additional, false, width);
  out += "Tip: Add scripts to .project/ to enable default commands or add new ones.\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace cli
