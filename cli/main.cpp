// The `projects` tool: starts a project script straight away where the arguments ask for
// nothing else, hands them to the command group otherwise, and ends with the status of the
// command that ran.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/project_group.h"
#include "cli/script_dispatch.h"
#include "cli/tool_entry.h"
#include "qel/project/project.h"
#include "qel/shell/process.h"

namespace {

// What the tool printed must have arrived: output into a full disk is a failure, not a
// success with a missing or cut result. A reader that went away (a closed pipe) is not:
// it wanted no more.
int checked_output(int status) {
  std::cout.flush();
  const int code = std::fflush(stdout) == 0 ? 0 : errno;
  if (!std::ferror(stdout) && !std::cout.fail()) return status;
  if (code == EPIPE) return status;
  std::cerr << "Error: cannot write to standard output" << (code ? std::string(": ") + std::strerror(code) : "")
            << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    cli::ToolConsole console;
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    int status = qel::Project::Run(
        [argv0](const std::vector<std::string>& args) {
          const std::filesystem::path cwd = std::filesystem::current_path();
          // Most runs start a project script; building the parser's command table would
          // cost that start more than everything else the tool does before the script.
          if (auto status = cli::_dispatch_script_directly(args, cwd)) return *status;
          cli::ProjectGroup group(cli::_program_name(argv0), cwd);
          return group(args);
        },
        argc, argv);
    return checked_output(qel::exit_status_for(status));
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
