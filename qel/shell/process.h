#pragma once
// The one place where the tool and the library start other programs: argument vector,
// working folder, environment, standard streams, waiting and exit status.
// Thread safety: safe; each call waits for its own child only.

#include "qel/error.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel {

using Environment = std::map<std::string, std::string>;

struct ProcessSpec {
  std::vector<std::string> argv;             // argv[0] is looked up on the child's PATH unless it holds a '/'
  std::optional<std::filesystem::path> cwd;  // unset: the caller's working folder
  std::optional<Environment> env;            // unset: the caller's environment
  bool capture_stdout = false;               // otherwise the child shares our stream
  bool capture_stderr = false;
  std::optional<std::string> stdin_data;     // otherwise the child shares our stdin
  // INT, TERM, HUP and QUIT that another process sends to us while we wait are passed on to
  // the child, and we go on waiting for it: to everything the child started, as from a
  // terminal's Ctrl-C, where we lead our process group (the whole group is told) or have no
  // terminal (the child runs in a group of its own); otherwise to the child alone. Those the
  // terminal sends reach the child directly and are not passed on a second time. On Windows,
  // Ctrl+C and Ctrl+Break reach every program of the console anyway: we leave them to the
  // child and go on waiting.
  bool forward_signals = false;
};

struct ProcessResult {
  int status = 0;  // exit code (all 32 bits on Windows), or the negative signal number for a signal-ended child
  std::string out;
  std::string err;
};

// A program that could not be started at all. `code` is the errno of the failure
// (ENOENT: not found, EACCES/ENOEXEC: found but not executable).
class SpawnError : public Error {
 public:
  SpawnError(std::string program, int code);
  const std::string& program() const { return program_; }
  int code() const { return code_; }
  // The conventional shell status for this failure: 127 not found, 126 not executable.
  int shell_status() const;

 private:
  std::string program_;
  int code_;
};

// Starts the program and waits for it. Throws SpawnError when it cannot start.
ProcessResult run_process(const ProcessSpec& request);

// Translates a wait status into our convention: exit code, or minus the signal number.
int status_from_wait(int wait_status);

// The exit status with which a program passes a child's status on: where signals exist, a
// child ended by signal N (-N) reads 256 - N, as a shell reports it; Windows has no signals,
// so there a code, negative or beyond 255 included, is passed on unchanged.
int exit_status_for(int child_status);

// The process environment as a mapping (a copy).
Environment current_environment();

// The full path of an executable found on the search path (PATH unless another list of
// folders is given), or `name` itself when it holds a '/' and is executable; nothing
// when there is none.
std::optional<std::filesystem::path> find_program(const std::string& name, const char* search_path = nullptr);

}  // namespace qel
