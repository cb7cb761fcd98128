// Stands in for a script that a user interrupts: writes its process id into the file named
// by its last argument, then waits for Ctrl+C or Ctrl+Break and ends with status 7
// ("break"), or with 9 ("no break") when none came within 20 seconds.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

HANDLE interrupted = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  SetEvent(interrupted);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  // Written whole under another name first, so that a reader never sees half of it.
  std::string temporary = std::string(argv[argc - 1]) + ".tmp";
  if (!(std::ofstream(temporary) << GetCurrentProcessId() << '\n')) return 2;
  if (!MoveFileExA(temporary.c_str(), argv[argc - 1], MOVEFILE_REPLACE_EXISTING)) return 2;
  bool broke = WaitForSingleObject(interrupted, 20000) == WAIT_OBJECT_0;
  std::printf(broke ? "break\n" : "no break\n");
  std::fflush(stdout);
  return broke ? 7 : 9;
}
