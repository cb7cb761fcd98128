// The `projects` tool: hands its arguments to the command group and ends with the status of
// the command that ran.

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/project_group.h"
#include "cli/tool_entry.h"
#include "qel/project/project.h"
#include "qel/shell/process.h"

int main(int argc, char** argv) {
  try {
    cli::ToolConsole console;
    std::string prog = cli::_program_name(argc > 0 ? argv[0] : nullptr);
    cli::ProjectGroup group(prog);
    int status = qel::Project::Run(std::ref(group), argc, argv);
    return qel::exit_status_for(status);
  } catch (const std::bad_alloc&) {
    std::cerr << "Error: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  } catch (...) {
    // Nothing may end the tool with an abort: every failure is one line and status 1.
    std::cerr << "Error: unexpected failure\n";
    return 1;
  }
}
