/*
 * Outside Windows, usage texts take the invoked file's name, or projects without one; the console
 * needs nothing.
 */
#include "cli/tool_entry.h"

#include <filesystem>

namespace cli {

std::string _program_name(const char* argv0) {
  return argv0 ? std::filesystem::path(argv0).filename().string() : "projects";
}

ToolConsole::ToolConsole() = default;
ToolConsole::~ToolConsole() = default;

}  // namespace cli
