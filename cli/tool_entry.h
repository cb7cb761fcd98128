#pragma once
// What the tool's entry does differently per system: the name its usage texts show, and the
// console its output goes to.

#include <string>

namespace cli {

// The program name for usage texts: the name the tool was invoked by; on Windows always
// `projects`, whatever the installed file is called (velmora-projects.exe, projects.exe).
std::string _program_name(const char* argv0);

// While it lives, a Windows console shows the tool's UTF-8 output as such: its output code
// page is UTF-8, and its own code page comes back when the tool ends, also through Ctrl+C.
// Nothing elsewhere, where terminals take the program's bytes as they come.
class ToolConsole {
 public:
  ToolConsole();
  ~ToolConsole();
  ToolConsole(const ToolConsole&) = delete;
  ToolConsole& operator=(const ToolConsole&) = delete;
};

}  // namespace cli
