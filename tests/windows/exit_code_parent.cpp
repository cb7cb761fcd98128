// Starts a program, waits for it and prints its exit code with all 32 bits, as a Windows
// parent sees it (a parent on the other side of Wine gets only the low 8 bits):
//   exit_code_parent [--break-after FILE] PROGRAM [ARGS...]
// With --break-after, the program heads a process group of its own and is sent Ctrl+Break
// once FILE exists, as a console does when the user presses it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qel/shell/utf16.h"
#include "qel/shell/windows_command_line.h"

int main(int argc, char** argv) {
  int first = 1;
  const char* marker = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--break-after") == 0) {
    marker = argv[2];
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: exit_code_parent [--break-after FILE] PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring line = qel::widen(qel::windows_command_line(std::vector<std::string>(argv + first, argv + argc)));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | (marker ? CREATE_NEW_PROCESS_GROUP : 0);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[first], GetLastError());
    return 2;
  }
  if (marker) {
    // The program's script announces itself through the file; a minute is far beyond need.
    for (int waited = 0; GetFileAttributesA(marker) == INVALID_FILE_ATTRIBUTES && waited < 600; ++waited) Sleep(100);
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, info.dwProcessId))
      std::fprintf(stderr, "no Ctrl+Break: error %lu\n", GetLastError());
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  std::printf("exit code 0x%08lX\n", static_cast<unsigned long>(code));
  std::fflush(stdout);
  return 0;
}
