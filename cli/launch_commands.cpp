// `gui` and `push`: the two commands that hand over to another program and wait for it.

#include <chrono>
#include <iostream>

#include "cli/builtin_commands.h"
#include "cli/convoy.h"
#include "cli/gui_launch.h"
#include "cli/self_path.h"
#include "qel/shell/process.h"

namespace cli {
namespace {

// A program that is there but cannot start ends the command with the shell's status for it.
int report_spawn_error(const qel::SpawnError& e) {
  std::cerr << "Error: cannot start " << e.what() << '\n';
  return e.shell_status();
}

constexpr std::chrono::seconds kStartUpFailureWindow{2};

}  // namespace

int run_gui() {
  auto program = _find_gui_program();
  if (!program) {
    std::cout << "GUI program 'velmora_projects' not found (no GUI build beside the tool or installed).\n"
              << "Build it with: projects build\n";
    return 1;
  }
  qel::Environment environment = _gui_environment(qel::current_environment(), own_program_file(), _find_askpass());
  const auto started = std::chrono::steady_clock::now();
  int status;
  try {
    status = qel::run_process({.argv = {program->string()}, .env = std::move(environment)}).status;
  } catch (const qel::SpawnError& e) {
    return report_spawn_error(e);
  }
  // A GUI that fails within its first moments never came up (no display, a missing
  // library): that is a failed launch. How a GUI that ran ends is its own business.
  if (status != 0 && std::chrono::steady_clock::now() - started < kStartUpFailureWindow) {
    std::cout << "Error: " << program->filename().string() << " failed (exit status " << status << ")\n";
    return status;
  }
  return 0;
}

int run_push(const std::vector<std::string>& machines) {
  auto convoy = _find_convoy_command();
  if (!convoy) {
    std::cout << "Error: 'convoy' not found in ../convoy or on PATH\n";
    return 1;
  }
  try {
    return qel::run_process({.argv = _push_command(std::move(*convoy), machines)}).status;
  } catch (const qel::SpawnError& e) {
    return report_spawn_error(e);
  }
}

}  // namespace cli
