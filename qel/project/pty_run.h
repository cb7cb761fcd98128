#pragma once
// Running a program on a pseudo-terminal, for tools that only draw their output when they
// believe they talk to a terminal.
// Thread safety: safe; each call has its own terminal and child.

#include <string>
#include <vector>

namespace qel {

struct PtyResult {
  int status = 0;      // exit code, or the negative signal number
  std::string output;  // everything the program wrote to the terminal, "\r\n" line ends included
};

// Starts argv[0] (looked up on PATH) with the program's environment and working folder, its
// standard streams on a new pseudo-terminal, and waits for it. Throws qel::SpawnError when
// the program cannot be found or started.
PtyResult run_in_pty(const std::vector<std::string>& argv);

}  // namespace qel
