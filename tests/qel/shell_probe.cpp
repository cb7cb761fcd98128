// Calls one of the shell helpers from a program of its own, so that tests can watch what it
// writes on standard output (through a pipe or a terminal) and where it runs.
//
//   shell_probe shell TEXT...           shell(TEXT) for each TEXT in turn
//   shell_probe shell-list FRAGMENT...  shell of the fragments as one list
//   shell_probe sudoshell TEXT          sudoshell(TEXT) as a user other than root
//   shell_probe sudoshell-list FRAG...  sudoshell of the list as a user other than root
//   shell_probe sudoshell-root TEXT     sudoshell(TEXT) as root
//
// Each result goes to standard error as "=> STATUS" or "=> none", so standard output holds
// only what the helper and its command wrote.

#include "qel/shell/shell.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

void report(const std::optional<int>& status) {
  if (status) std::fprintf(stderr, "=> %d\n", *status);
  else std::fprintf(stderr, "=> none\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string mode = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (mode == "shell") {
      for (const auto& text : args) report(qel::shell(text));
    } else if (mode == "shell-list") {
      report(qel::shell(args));
    } else if (mode == "sudoshell" && args.size() == 1) {
      report(qel::sudoshell(args[0], false));
    } else if (mode == "sudoshell-list") {
      report(qel::sudoshell(args, false));
    } else if (mode == "sudoshell-root" && args.size() == 1) {
      report(qel::sudoshell(args[0], true));
    } else {
      return 64;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
