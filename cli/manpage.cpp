/*
 * Builds the projects(1) manual page from three parts: a fixed roff head, a COMMANDS section
 * generated from the CLI11 command tree, and a fixed roff tail. _manual_page substitutes the
 * version into the head. It then emits two subsections, each sorted by name: first the commands
 * listed in ProjectGroup::DEFAULT_CLI_COMMANDS, then all the others. add_entry descends through
 * nested subcommands, so only leaf commands get a .TP entry, named by their space-joined path.
 * Every text taken from the command table passes through _roff_text before it enters the page.
 */
#include "cli/manpage.h"

#include <algorithm>
#include <cctype>

#include "cli/project_group.h"

namespace cli {
namespace {

// Everything of the page that does not come from the command table.
constexpr std::string_view kHead = R"roff(.TH PROJECTS 1 "" "Velmora Projects @VERSION@" "User Commands"
.SH NAME
projects \- run a project's .project scripts, and create, clone and ship projects
.SH SYNOPSIS
.B projects
.RB [ \-\-help ]
.PP
.B projects
.I COMMAND
.RI [ VARIANT ]
.RI [ ARGUMENTS ...]
.PP
.B projects
.I COMMAND
.B \-\-help
.SH DESCRIPTION
.B projects
runs a project's lifecycle commands (build, package, install, deploy and any others the
project defines) from scripts kept in the folder
.I .project
of the current folder, choosing for each command the script for the current platform and
an optional named variant.
Arguments after the command and variant go to the script unchanged; a first
.B \-\-
is dropped.
In a folder without usable
.I .project
scripts, the lifecycle commands fall back to built-in recipes that package, install and
upload Velmora Projects itself.
The tool also creates and clones repositories on the configured Git or Mercurial server,
lists the projects of the projects directory, starts the desktop GUI and hands a pull and
reinstall to many machines to
.BR convoy .
.PP
Without arguments, or with
.B \-\-help
before any command, it prints a help screen that sorts the commands into project commands,
tool commands, default commands (shown dim on a terminal) and additional project commands.
Before a command runs, the current folder is recorded as the last project.
.SH COMMANDS
A script in
.I .project
takes the place of a tool command of the same name.
)roff";

// Appended as it stands after the generated entries; the version substitution has already run, so
// no placeholder here is ever replaced.
constexpr std::string_view kTail = R"roff(.SH PROJECT SCRIPTS
A script is named
\fIcommand\fR[\fB.\fIvariant\fR][\fB.\fIplatform\fR]\fB.sh\fR
(run with
.BR bash )
or
\fIcommand\fR[\fB.\fIvariant\fR][\fB.\fIplatform\fR]\fB.bat\fR
(a Windows batch file, started directly).
The platform is
.BR linux ,
.B macos
or
.BR windows ;
for each command and variant the script tagged with the current platform wins over the
untagged one, and scripts tagged for another platform are ignored.
A name with four or more dot-separated parts is the default script of its first part.
Files with another extension are ignored; of two names that differ only in the extension,
.B .sh
wins.
.PP
.B projects
.I command
runs the default script;
.B projects
.I command variant
runs the variant's script.
A word that names no variant goes to the default script as its first argument.
A command with variants but no default script asks for one of them.
Scripts run in the project's root with the tool's environment and standard streams.
.PP
The first line of a script, or the first line below its
.B #!
(or
.BR @echo )
lines, may describe the command for the help screen:
.RS
.EX
# projects:help Builds the app
rem projects:help Builds the app
.EE
.RE
Without such a line the description is the command's name with underscores as spaces and
only its first letter in upper case:
.B run_TESTS
reads
.IR "Run tests" .
.SH FILES
.TP
.I ~/.config/projects/projects.yml
The settings file
.RI ( \%%APPDATA%\eprojects\eprojects.yml
on Windows, copied once from
.I %APPDATA%\e.projects
where only that one exists), one \fIkey\fR:\ \fIvalue\fR line per setting.
The tool reads it and never writes it; the GUI keeps its own copy in
.IR ~/.projects/projects.yml .
The keys the tool reads:
.RS
.TP
.B dir
the projects directory, where
.B create
and
.B clone
put working copies and that
.B list
shows; a leading
.B \(ti
is the home folder
.TP
.B active
the name of the active project, marked by
.B list
.TP
.B vcs
.B hg
or
.BR git ,
where both servers are set
.TP
.BR hg_host ", " hg_root
the Mercurial server as
.B ssh
addresses it, and the folder on it that holds the repositories
.TP
.BR git_host ", " git_root
the Git server's host name and the path of the repositories' owner on it
.TP
.B git_token
an access token for HTTPS pushes; never shown, keep the file private (mode 0600)
.TP
.BR deploy_host ", " deploy_dir
where
.B deploy
copies the installer with
.B scp
.RE
.TP
.I ~/.cache/projects/last
The folder in which the tool last ran a command
.RI ( \%%LOCALAPPDATA%\eprojects\elast
on Windows).
.TP
.I .project/
The current project's scripts; see
.BR "PROJECT SCRIPTS" .
.TP
.I projects
A file of that name beside the tool's program file: its help comment opens the help screen.
.SH ENVIRONMENT
.TP
.B HOME
The home folder, which holds the settings and cache folders.
.TP
.B PATH
Where
.BR bash ,
.BR git ,
.BR hg ,
.BR ssh ,
.BR scp ,
.B convoy
and the GUI program are looked up.
.TP
.BR CONVOY_BIN ", " CONVOY_CLI
The program
.B push
runs (the first that is set and not empty), instead of a checkout
.I ../convoy/convoy
or
.B convoy
on
.BR PATH .
.TP
.B SUDO_ASKPASS
A graphical password prompt for the steps that run under
.BR sudo .
.B gui
sets it for the GUI where a prompt program is found and the variable is not set.
.TP
.B PROJECTS_CLI
Set by
.B gui
for the GUI: the command line by which the GUI calls the tool back.
.TP
.B NO_COLOR
When set and not empty, the help screen uses no terminal styles.
Output to a pipe never holds them.
.TP
.BR APPDATA ", " LOCALAPPDATA
On Windows, the folders of the settings file and of the last-project file.
.SH EXIT STATUS
.TP
.B 0
Success, the help screen, and
.BR list ,
.BR gui ,
.B repos clone
and the built-in recipes whatever their outside programs report.
.TP
.B 1
A usage or configuration error: missing settings, a missing input file, a command with
only variants called without one, a lifecycle command refused in a folder whose
.I .project
lacks its script, an unknown shell for
.BR completions .
.TP
.B 2
An unknown command or option, or a missing argument.
.TP
.B 126
A script or program that exists but cannot be run.
.TP
.B 127
A script or program that was not found.
.TP
.I status
Any other status is that of the script, or of the program a command runs
.RB ( git ,
.BR hg ,
.BR convoy );
a script ended by signal
.I N
gives 256 \- \fIN\fR.
.SH SHELL COMPLETION
.B projects completions
prints a completion script that asks the tool, in the folder where Tab is pressed, for its
commands, their variants and descriptions, the subcommands of
.B repos
and the machines
.B convoy hosts
lists for
.BR push .
Load it from the shell's start-up file:
.RS
.EX
source <(projects completions bash)    # ~/.bashrc
source <(projects completions zsh)     # ~/.zshrc, after compinit
projects completions fish | source     # ~/.config/fish/config.fish
.EE
.RE
The Debian package installs the three scripts where each shell finds them by itself.
.SH SEE ALSO
.BR bash (1),
.BR git (1),
.BR hg (1),
.BR ssh (1)
)roff";

// The cast to unsigned char keeps bytes above 127 within the range std::toupper accepts.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A single membership test, so each command lands in exactly one of the two subsections.
bool replaceable(std::string_view name) {
  const auto& defaults = ProjectGroup::DEFAULT_CLI_COMMANDS;
  return std::find(defaults.begin(), defaults.end(), name) != defaults.end();
}

// ".TP" entry: the command line in bold with its arguments in italics, then its help text.
void add_entry(std::string& page, const CLI::App& command, const std::string& prefix) {
  // The prefix accumulates the path: "repos" gets no entry of its own, and its child is written
  // with the prefix "repos " as "repos clone".
  std::string words = prefix + command.get_name();
  auto subcommands = command.get_subcommands({});
  if (!subcommands.empty()) {
    for (const CLI::App* sub : subcommands) add_entry(page, *sub, words + " ");
    return;
  }
  page += ".TP\n\\fB" + _roff_text(words) + "\\fR";
  // Only positional arguments appear on the entry's line; named options such as --help are left
  // out.
  for (const CLI::Option* arg : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
    // A positional named "name" shows as NAME in italics. An optional one is bracketed, and one
    // taking more than one value gets "...", so create reads " \fINAME\fR".
    std::string name = "\\fI" + _roff_text(upper(arg->get_name(true))) + "\\fR";
    if (!arg->get_required()) name = "[" + name + "]";
    page += " " + name + (arg->get_items_expected_max() > 1 ? "..." : "");
  }
  page += "\n" + _roff_text(command.get_description()) + "\n";
}

// The search resumes after the inserted text, so a replacement that contains `from` is not matched
// again: replacing "\" with "\e" turns "a\b" into "a\eb" once and then moves on.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// Backslashes are escaped first, so the backslash of the named character inserted on the next line
// is not escaped a second time.
std::string _roff_text(std::string_view text) {
  std::string out(text);
  replace_all(out, "\\", "\\e");
  // The multi-byte sequence is replaced by a roff named character, so the page does not depend on
  // the reader's encoding.
  replace_all(out, "\xe2\x80\x94", "\\(em");
  // A line starting with '.' or ''' would be read as a request; the zero-width "\&" prevents this,
  // so ".project" becomes "\&.project".
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string _manual_page(const CLI::App& commands, std::string_view version) {
  std::string page(kHead);
  // Only the head holds the placeholder; every occurrence is replaced.
  replace_all(page, "@VERSION@", version);
  // Fetches and sorts the top-level commands again on each call; `wanted` picks either the
  // replaceable commands or the rest.
  auto section = [&](const char* title, bool wanted) {
    page += ".SS \"" + std::string(title) + "\"\n";
    auto listed = commands.get_subcommands({});
    // Sorting by name makes the page order independent of the order in which the commands were
    // registered.
    std::sort(listed.begin(), listed.end(), [](auto* a, auto* b) { return a->get_name() < b->get_name(); });
    for (const CLI::App* command : listed)
      if (replaceable(command->get_name()) == wanted) add_entry(page, *command, "");
  };
  section("Commands a project script can replace", true);
  section("Commands of the tool", false);
  // The tail follows the second subsection, so the COMMANDS section ends exactly where PROJECT
  // SCRIPTS begins.
  page += kTail;
  return page;
}

}  // namespace cli
