#include "cli/recipes_windows.h"

#include <iostream>
#include <string>
#include <vector>

#include "cli/recipe_files.h"
#include "qel/shell/process.h"
#include "qel/shell/shell.h"
#include "qel/shell/windows_command_line.h"

namespace cli {
namespace {

// A step that starts a program is started as that program, not through cmd: cmd reads a
// line by quoting rules of its own, and the quoted program path never reached it whole. The
// step is echoed as its command line, and its failure ends the recipe with its status.
int run_program_step(const std::vector<std::string>& argv) {
  const std::string line = qel::windows_command_line(argv);
  qel::echo_command_line(line);
  try {
    return _step_failure(line, qel::run_process({.argv = argv}).status);
  } catch (const qel::SpawnError& e) {
    std::cout << "Error: cannot start " << e.what() << std::endl;
    return e.shell_status();
  }
}

}  // namespace

int _init_windows() {
  std::cout << "Windows: Please install the following manually:\n"
            << "  - Inno Setup 6: https://jrsoftware.org/isdl.php\n"
            << "  - Visual Studio Build Tools\n";
  return 0;
}

int _install_windows() {
  return run_program_step({R"(dist\velmoraprojects-x64.exe)", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/SP-", "/NORESTART"});
}

int _package_windows() {
  if (!_inputs_present({"build/inno/projects.iss"})) return 1;
  return run_program_step({R"(C:\Program Files (x86)\Inno Setup 6\iscc.exe)", R"(build\inno\projects.iss)"});
}

}  // namespace cli
