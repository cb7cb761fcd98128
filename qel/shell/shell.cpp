/*
 * Runs command text through the system shell: it is split into words, rejoined with single blanks,
 * echoed as a prompt line, and handed to /bin/sh -c (cmd /C on Windows) through run_process. A
 * leading cd changes this process's own working folder instead, because a child's change would end
 * with the child. The sudo variants put sudo and its flags before the fragments and take the same
 * path; is_root decides by account name whether that is needed.
 */
#include "qel/shell/shell.h"

#include "qel/error.h"

#include "qel/shell/colored.h"
#include "qel/shell/process.h"
#include "qel/utilities/listify.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace qel {

namespace {

// Plain white-space splitting: quotes and backslashes are ordinary characters here, the
// shell that runs the rejoined line applies its own rules afterwards.
std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string is valid but unspecified, so it is cleared before the next word is
      // built in it.
      word.clear();
    } else {
      word += c;
    }
  }
  // A last word with no white space after it is kept here. "a  b" gives {"a","b"}, and an empty or
  // all-blank text gives no words, which run_words rejects.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<int> run_words(const std::vector<std::string>& words) {
  if (words.empty()) throw Error("Empty command");
  // Only an exact first word cd is taken. In "cd x y" the folder is x, y is ignored, and a
  // relative folder resolves against the current one.
  if (words.front() == "cd") {
    if (words.size() < 2) throw Error("cd: missing folder");
    std::filesystem::current_path(words[1]);
    return std::nullopt;
  }

  std::string line = words.front();
  // Fragments are joined as they stand: {"echo", "a b"} becomes "echo a b", so the shell sees two
  // arguments.
  for (auto word = words.begin() + 1; word != words.end(); ++word) line += " " + *word;

  echo_command_line(line);

#ifdef _WIN32
  ProcessSpec request{.argv = {"cmd", "/C", line}};
#else
  // The system's shell by its fixed path, as system(3) does, whatever PATH holds.
  ProcessSpec request{.argv = {"/bin/sh", "-c", line}};
#endif
  // A command the shell cannot find is reported through the shell's own status. SpawnError comes
  // only when the shell itself cannot start.
  return run_process(request).status;
}

}  // namespace

void echo_command_line(const std::string& line) {
  std::string echo = colored(std::filesystem::current_path().string() + " $ ", "grey") + colored(line, "cyan") + "\n";
  std::fwrite(echo.data(), 1, echo.size(), stdout);
  // The child writes to the same stream; the prompt line has to be out before it starts.
  std::fflush(stdout);
}

std::optional<int> shell(const std::string& text) { return run_words(split_words(text)); }

std::optional<int> shell(const std::vector<std::string>& fragments) { return run_words(fragments); }

bool is_root(Platform platform) {
  if (platform != Platform::Linux && platform != Platform::MacOS) return false;
#ifdef _WIN32
  return false;
#else
  const passwd* entry = ::getpwuid(::getuid());
  // getpwuid gives null for a uid with no account entry, which counts as not root.
  return entry && entry->pw_name && std::string(entry->pw_name) == "root";
#endif
}

std::vector<std::string> sudo_fragments(std::vector<std::string> fragments) {
  // Only the first exact "sudo" is removed, wherever it stands: {"sudo","apt"} becomes sudo -H
  // apt, while a fragment "sudo ls" stays whole.
  if (auto sudo = std::find(fragments.begin(), fragments.end(), "sudo"); sudo != fragments.end()) fragments.erase(sudo);
  std::vector<std::string> command{"sudo"};
  const char* askpass = std::getenv("SUDO_ASKPASS");
  if (askpass && *askpass) command.push_back("-A");
  command.push_back("-H");
  command.insert(command.end(), std::make_move_iterator(fragments.begin()), std::make_move_iterator(fragments.end()));
  return command;
}

std::optional<int> sudoshell(const std::string& text, bool as_root) {
  if (as_root) return shell(text);
  return shell(sudo_fragments(listify(text)));
}

std::optional<int> sudoshell(const std::vector<std::string>& fragments, bool as_root) {
  if (as_root) return shell(fragments);
  return shell(sudo_fragments(fragments));
}

}  // namespace qel
