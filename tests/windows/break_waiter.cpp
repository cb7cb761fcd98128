// Stands in for a script that a user interrupts: writes the file named by its last argument,
// then waits for Ctrl+C or Ctrl+Break and ends with status 7 ("break"), or with 9 ("no
// break") when none came within a minute.
#include <windows.h>

#include <cstdio>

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
  HANDLE marker = CreateFileA(argv[argc - 1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(marker);
  bool broke = WaitForSingleObject(interrupted, 60000) == WAIT_OBJECT_0;
  std::printf(broke ? "break\n" : "no break\n");
  std::fflush(stdout);
  return broke ? 7 : 9;
}
