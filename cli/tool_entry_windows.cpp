#include "cli/tool_entry.h"

#include <windows.h>

#include <atomic>

namespace cli {
namespace {

// The console's own output code page, 0 while nothing is to be restored.
std::atomic<UINT> previous_code_page{0};

void restore_code_page() {
  if (UINT previous = previous_code_page.exchange(0)) SetConsoleOutputCP(previous);
}

// Runs when the console ends the tool (Ctrl+C, Ctrl+Break, closing the window) outside a
// script run, which has a handler of its own before this one; the tool then ends as usual.
BOOL WINAPI restore_on_console_event(DWORD) {
  restore_code_page();
  return FALSE;
}

}  // namespace

std::string _program_name(const char*) { return "projects"; }

ToolConsole::ToolConsole() {
  // Without a console (output to a pipe or a file) there is no code page to set: the bytes
  // go out as they are, UTF-8.
  UINT current = GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  previous_code_page = current;
  SetConsoleCtrlHandler(restore_on_console_event, TRUE);
}

ToolConsole::~ToolConsole() {
  restore_code_page();
  SetConsoleCtrlHandler(restore_on_console_event, FALSE);
}

}  // namespace cli
