/*
 * Serves shell completion. `run_completions` prints one of three fixed scripts, for bash, zsh or
 * fish. Those scripts call back into the tool through two hidden commands, which
 * `_answer_completion_request` answers before any other dispatch. The command listing merges the
 * project's scripts found in the current folder with the tool's own subcommands, drops entries
 * that cannot run there, and writes tab-separated lines sorted by name. The host listing runs
 * `convoy hosts` and writes the first word of each line. Where convoy is missing, cannot start or
 * exits nonzero, nothing is written and the status is still 0.
 */
#include "cli/completions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/builtin_commands.h"
#include "cli/convoy.h"
#include "qel/shell/process.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

// A Tab press must stay quick whatever convoy prints.
constexpr size_t kMaxHosts = 10000;

// The cast matters: UTF-8 bytes of 0x80 and above are negative as a signed char and would
// otherwise count as controls, so only C0 codes and DEL match.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A tab counts too, and tab is the listing's field separator, so a name holding one would shift
// the variants and description columns.
bool has_control(std::string_view text) { return std::any_of(text.begin(), text.end(), is_control); }

// Bash: the word under the cursor is dequoted before it is matched, and every answer is
// quoted as the user started the word: inside an open quote as it is (readline closes the
// quote), otherwise with backslashes. Lines of the listing are split with parameter
// expansion, because `read` would merge the two tabs around an empty variants field.
constexpr std::string_view kBashScript = R"bash(# bash completion for projects. Load it from ~/.bashrc with:
#   source <(projects completions bash)
# Commands, variants and descriptions come from `projects` itself, in the current folder.

_projects_dequote() {
  local word=$1 quote= c i
  REPLY=
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=; else REPLY+=$c; fi
    elif [[ $c == '\' ]]; then
      ((i++))
      c=${word:i:1}
      if [[ $quote == '"' && $c != [\$\`\"\\] ]]; then REPLY+='\'; fi
      REPLY+=$c
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then quote=; else REPLY+=$c; fi
    elif [[ $c == [\'\"] ]]; then
      quote=$c
    else
      REPLY+=$c
    fi
  done
}

_projects() {
  local raw=${COMP_WORDS[COMP_CWORD]} cur cmd line name rest variants candidate
  local -a candidates=() listing=() more=()
  COMPREPLY=()
  _projects_dequote "$raw"
  cur=$REPLY
  if ((COMP_CWORD == 1 || COMP_CWORD == 2)); then
    mapfile -t listing < <(command projects __commands 2>/dev/null)
  fi
  if ((COMP_CWORD == 1)); then
    for line in "${listing[@]}"; do
      candidates+=("${line%%$'\t'*}")
    done
  elif ((COMP_CWORD >= 2)); then
    _projects_dequote "${COMP_WORDS[1]}"
    cmd=$REPLY
    if ((COMP_CWORD == 2)); then
      for line in "${listing[@]}"; do
        name=${line%%$'\t'*}
        rest=${line#*$'\t'}
        variants=${rest%%$'\t'*}
        if [[ $name == "$cmd" && -n $variants ]]; then
          IFS=/ read -r -a more <<<"$variants"
          candidates+=("${more[@]}")
        fi
      done
    fi
    if [[ $cmd == push ]]; then
      mapfile -t more < <(command projects __hosts 2>/dev/null)
      candidates+=("${more[@]}")
    fi
  fi
  for candidate in "${candidates[@]}"; do
    [[ -n $candidate && $candidate == "$cur"* ]] || continue
    if [[ $raw == [\'\"]* ]]; then
      COMPREPLY+=("$candidate")
    else
      printf -v candidate '%q' "$candidate"
      COMPREPLY+=("$candidate")
    fi
  done
}

# Where no command word fits, the words after a command are file names, as for any program.
complete -o default -F _projects projects
)bash";

// Zsh: compadd quotes each answer for the line as typed; `_describe` shows the descriptions
// and needs the colons of a name escaped.
constexpr std::string_view kZshScript = R"zsh(#compdef projects
# zsh completion for projects. Load it from ~/.zshrc, after compinit, with:
#   source <(projects completions zsh)
# or save it as _projects in a folder of $fpath.
# Commands, variants and descriptions come from `projects` itself, in the current folder.

_projects() {
  local line name rest variants cmd
  local -a listing described found
  if (( CURRENT <= 3 )); then
    listing=("${(@f)$(command projects __commands 2>/dev/null)}")
  fi
  if (( CURRENT == 2 )); then
    for line in "${listing[@]}"; do
      [[ -n $line ]] || continue
      name=${line%%$'\t'*}
      rest=${line#*$'\t'}
      described+=("${name//:/\\:}:${rest#*$'\t'}")
    done
    _describe -t commands 'projects command' described
    return
  fi
  cmd=${(Q)words[2]}
  if (( CURRENT == 3 )); then
    for line in "${listing[@]}"; do
      name=${line%%$'\t'*}
      rest=${line#*$'\t'}
      variants=${rest%%$'\t'*}
      if [[ $name == "$cmd" && -n $variants ]]; then
        found+=("${(@s:/:)variants}")
      fi
    done
  fi
  if [[ $cmd == push ]]; then
    found+=("${(@f)$(command projects __hosts 2>/dev/null)}")
  fi
  found=("${(@)found:#}")
  (( ${#found} )) || { _files; return }
  compadd -a found
}

if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then
  _projects "$@"
else
  compdef _projects projects
fi
)zsh";

// Fish: a tab between a completion and its text is fish's own form for a description, and
// fish quotes each answer itself.
constexpr std::string_view kFishScript = R"fish(# fish completion for projects. Load it from ~/.config/fish/config.fish with:
#   projects completions fish | source
# Commands, variants and descriptions come from `projects` itself, in the current folder.

function __projects_complete
    set -l words (commandline -opc)
    set -l count (count $words)
    if test $count -eq 1
        command projects __commands 2>/dev/null | string replace -r '^([^\t]*)\t[^\t]*\t' '$1'\t
        return
    end
    if test $count -eq 2
        for line in (command projects __commands 2>/dev/null)
            set -l fields (string split \t -- $line)
            if test "$fields[1]" = "$words[2]"; and test -n "$fields[2]"
                string split / -- $fields[2]
            end
        end
    end
    if test "$words[2]" = push
        command projects __hosts 2>/dev/null
    end
end

# Where no word fits, the words after a command are file names, as for any program.
function __projects_complete_or_files
    set -l found (__projects_complete)
    if set -q found[1]
        printf '%s\n' $found
    else
        __fish_complete_path (commandline -ct)
    end
end

complete -c projects -f -a '(__projects_complete_or_files)'
)fish";

// The tool's own commands that take one of a fixed set of words take it as their variant.
std::vector<std::string> builtin_variants(const CLI::App& command) {
  std::vector<std::string> words;
  // `completions` takes a shell name rather than a subcommand, so its variants are the
  // COMPLETION_SHELLS words, giving "bash/zsh/fish" in the listing.
  if (command.get_name() == "completions") {
    words.assign(COMPLETION_SHELLS.begin(), COMPLETION_SHELLS.end());
    return words;
  }
  // Every other command offers its subcommand names as variants; one without subcommands gives an
  // empty list, which the listing prints as an empty middle field.
  for (const CLI::App* sub : command.get_subcommands({})) words.push_back(sub->get_name());
  return words;
}

// The tool's own lifecycle commands refuse in a project that has no script of their name,
// and `reinstall` runs only a project's scripts: offered where they can run.
bool can_run_here(std::string_view name, bool project_here) {
  // Example: in a folder with a project but no install script, `install` gives false and is left
  // out while `reinstall` gives true; without a project the answers swap.
  if (name == "reinstall") return project_here;
  for (std::string_view refused : {"init", "install", "package", "update", "deploy"})
    if (name == refused) return !project_here;
  return true;
}

std::string printable(std::string text) {
  // Turning a tab or newline into a space keeps a description to one field of one line of the
  // listing.
  std::replace_if(text.begin(), text.end(), is_control, ' ');
  return text;
}

// Writes the bytes as they are, with no newline added; every caller has already ended its lines.
void write_out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int print_convoy_hosts(const fs::path& cwd) {
  // Where a project script is `push`, its own arguments are none of our business.
  auto table = _discover_project_scripts(cwd, _current_platform(), Descriptions::skip);
  if (table && table->find("push")) return 0;
  auto convoy = _find_convoy_command();
  if (!convoy) return 0;
  // Appended after whatever prefix was found, which may be an interpreter followed by a checkout
  // path.
  convoy->push_back("hosts");
  qel::ProcessResult listed;
  try {
    // Both streams are captured so convoy's own messages never land on the terminal in the middle
    // of a Tab press, and its input is empty rather than the terminal.
    listed = qel::run_process({.argv = *convoy, .capture_stdout = true, .capture_stderr = true, .stdin_data = ""});
  } catch (const qel::SpawnError&) {
    return 0;
  }
  // A failing convoy gives an empty answer, so the shell falls back to its other candidates rather
  // than showing partial output.
  if (listed.status != 0) return 0;
  std::string out;
  // All names are gathered first and written in one call.
  for (const std::string& host : _parse_convoy_hosts(listed.out)) out += host + '\n';
  write_out(out);
  return 0;
}

}  // namespace

// Project commands come first with their own descriptions; a variant holding a control character
// is dropped on its own while its command stays. Example: a project with scripts `build` and
// `install` gives build, then the builtin `completions` with bash/zsh/fish, then the project's
// `install`; the builtin install is skipped.
std::vector<CompletionEntry> _completion_entries(const CLI::App& builtins, const std::optional<ScriptTable>& table) {
  std::vector<CompletionEntry> entries;
  if (table) {
    for (const auto& [name, entry] : table->commands) {
      CompletionEntry line{name, {}, printable(entry.desc)};
      for (const auto& [variant, file] : entry.variants)
        if (!has_control(variant)) line.variants.push_back(variant);
      entries.push_back(std::move(line));
    }
  }
  for (const CLI::App* command : builtins.get_subcommands({})) {
    const std::string& name = command->get_name();
    // A project script of the same name already stands for this command, so the builtin is not
    // listed a second time.
    if (table && table->find(name)) continue;
    // `table.has_value()` is whether a project was found in this folder.
    if (!can_run_here(name, table.has_value())) continue;
    entries.push_back({name, builtin_variants(*command), printable(command->get_description())});
  }
  // Names are filtered after both sources are merged, so one pass covers project scripts and
  // builtins alike.
  std::erase_if(entries, [](const CompletionEntry& e) { return has_control(e.name); });
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

// Example: {"completions", {"bash","zsh","fish"}, "Prints a script"} gives
// "completions\tbash/zsh/fish\tPrints a script\n"; an entry without variants gives two adjacent
// tabs, as in "build\t\tBuilds it\n".
std::string _command_listing(const std::vector<CompletionEntry>& entries) {
  std::string out;
  for (const CompletionEntry& entry : entries) {
    out += entry.name + '\t';
    // The separator goes before every variant but the first, so no slash leads or trails.
    for (size_t i = 0; i < entry.variants.size(); ++i) out += (i ? "/" : "") + entry.variants[i];
    out += '\t' + entry.description + '\n';
  }
  return out;
}

// Each pass takes one line off the front; a last line without a newline is still read. Example: "
// web-1  linux\r\n# groups\n\nall" gives web-1 and all. The 10000 cap counts kept names only, so
// blank and comment lines do not use it up.
std::vector<std::string> _parse_convoy_hosts(std::string_view output) {
  std::vector<std::string> hosts;
  while (!output.empty() && hosts.size() < kMaxHosts) {
    size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // Without a newline the whole rest is consumed, which ends the loop.
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    size_t start = line.find_first_not_of(" \t\r");
    // A line of only spaces, tabs and CRs, or one whose first visible character is '#', adds
    // nothing.
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    // The name ends at the first space, tab or CR, so a CRLF line ending never becomes part of a
    // host name; with none of them the whole line is the name.
    std::string_view name = line.substr(0, line.find_first_of(" \t\r"));
    if (!has_control(name)) hosts.emplace_back(name);
  }
  return hosts;
}

bool _is_completion_request(const std::vector<std::string>& args) {
  // Exactly one argument: `projects __commands extra` is no completion request and goes to
  // ordinary dispatch.
  return args.size() == 1 && (args.front() == COMMAND_LISTING || args.front() == HOST_LISTING);
}

std::optional<int> _answer_completion_request(const std::vector<std::string>& args, const CLI::App& builtins,
                                              const fs::path& cwd) {
  // Nothing, rather than a status, tells the caller to go on with normal command handling.
  if (!_is_completion_request(args)) return std::nullopt;
  if (args.front() == COMMAND_LISTING) {
    write_out(_command_listing(_completion_entries(builtins, _discover_project_scripts(cwd))));
    return 0;
  }
  // The only other request that passes the check above is HOST_LISTING.
  return print_convoy_hosts(cwd);
}

std::optional<std::string> _completion_script(std::string_view shell) {
  // Names match exactly, so "Bash" or "bash " gives nothing.
  if (shell == "bash") return std::string(kBashScript);
  if (shell == "zsh") return std::string(kZshScript);
  if (shell == "fish") return std::string(kFishScript);
  return std::nullopt;
}

int run_completions(const std::string& shell) {
  auto script = _completion_script(shell);
  if (!script) {
    // The shell name comes from the user, so it is passed through `printable` before it reaches
    // the terminal; the status is 1 and nothing goes to standard output.
    std::cerr << "Error: no completion for the shell '" << printable(shell) << "' (choose bash, zsh or fish)\n";
    return 1;
  }
  write_out(*script);
  return 0;
}

}  // namespace cli
