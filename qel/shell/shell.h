#pragma once
// Command lines through the system shell, each echoed first as a prompt line, and the same
// with administrator rights through sudo.
// Thread safety: not safe; `cd` changes the whole process's working folder, echoes share stdout.

#include "qel/shell/platform.h"

#include <optional>
#include <string>
#include <vector>

namespace qel {

// Runs a command text through /bin/sh (cmd on Windows) with the program's environment, working
// folder and standard streams, after echoing "<cwd> $ <line>" on standard output.
//
// The text is split at every run of white space and rejoined with single blanks, with no
// quoting rules: a text over several lines runs as one line, and runs of blanks shrink to one
// even between quotes. When the first word is exactly `cd`, the program's own working folder
// changes to the second word (taken literally), nothing is echoed or run, and the result is
// nothing. Otherwise the result is the shell's exit status (negative signal number when a
// signal ended it); a failing command is no error.
//
// Throws qel::Error for a text without words or a `cd` without a folder, and
// std::filesystem::filesystem_error when the folder cannot be entered (the working folder
// then stays as it was).
std::optional<int> shell(const std::string& text);

// The same for a list of fragments, joined with single blanks as they are: a fragment is a
// stretch of command line, not an argument, so data inside one must already be quoted.
std::optional<int> shell(const std::vector<std::string>& fragments);

// The prompt line that `shell` prints before it runs `line`: "<cwd> $ <line>", coloured,
// flushed so that it stands before anything the command writes.
void echo_command_line(const std::string& line);

// True when the account name of the real user id is "root" (by name, not by number);
// always false on systems other than Linux and macOS.
bool is_root(Platform platform = host_platform());

// The fragments run as `sudo <flags> <fragments>`: the first fragment that is exactly "sudo"
// is dropped, and the flags are -H, preceded by -A when SUDO_ASKPASS is set and not empty.
std::vector<std::string> sudo_fragments(std::vector<std::string> fragments);

// `shell` of the command as root: unchanged where the program already runs as root,
// otherwise through sudo_fragments, with a command text kept as one fragment.
std::optional<int> sudoshell(const std::string& text, bool as_root = is_root());
std::optional<int> sudoshell(const std::vector<std::string>& fragments, bool as_root = is_root());

}  // namespace qel
