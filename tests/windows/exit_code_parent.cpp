// Starts a program, waits for it and prints its exit code with all 32 bits, as a Windows
// parent sees it (a parent on the other side of Wine gets only the low 8 bits):
//   exit_code_parent [--break-after FILE | --end-after FILE] PROGRAM [ARGS...]
// Once FILE exists and holds the process id of the script the program runs:
// --break-after gives both Ctrl+Break as a console delivers it to each of its programs, a
// thread that runs the system's control routine in each of them (Wine's console does not
// deliver GenerateConsoleCtrlEvent, so the test delivers the event that way itself);
// --end-after ends the program as Task Manager would and says whether the script ended too.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "qel/shell/utf16.h"
#include "qel/shell/windows_command_line.h"

namespace {

void deliver_ctrl_break(HANDLE process) {
  auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
  HANDLE thread = routine ? CreateRemoteThread(process, nullptr, 0, routine,
                                               reinterpret_cast<void*>(static_cast<ULONG_PTR>(CTRL_BREAK_EVENT)), 0, nullptr)
                          : nullptr;
  if (!thread) {
    std::fprintf(stderr, "no Ctrl+Break: error %lu\n", GetLastError());
    return;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// The script's process id from `marker`, once it is there; 0 after 20 seconds without.
DWORD announced_pid(const char* marker) {
  for (int waited = 0; waited < 200; ++waited, Sleep(100)) {
    DWORD pid = 0;
    if (std::ifstream(marker) >> pid) return pid;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* marker = nullptr;
  bool end = false;
  if (argc > 2 && (std::strcmp(argv[1], "--break-after") == 0 || std::strcmp(argv[1], "--end-after") == 0)) {
    end = std::strcmp(argv[1], "--end-after") == 0;
    marker = argv[2];
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: exit_code_parent [--break-after FILE | --end-after FILE] PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring line = qel::widen(qel::windows_command_line(std::vector<std::string>(argv + first, argv + argc)));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                      &startup, &info)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[first], GetLastError());
    return 2;
  }
  if (marker) {
    DWORD script = announced_pid(marker);
    HANDLE script_process = script ? OpenProcess(PROCESS_ALL_ACCESS, FALSE, script) : nullptr;
    if (!script_process) std::fprintf(stderr, "the script did not announce itself\n");
    if (end) {
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, INFINITE);
      bool ended = script_process && WaitForSingleObject(script_process, 5000) == WAIT_OBJECT_0;
      std::printf(ended ? "the script ended with the program\n" : "the script runs on\n");
    } else {
      deliver_ctrl_break(info.hProcess);
      if (script_process) deliver_ctrl_break(script_process);
    }
    if (script_process) CloseHandle(script_process);
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  std::printf("exit code 0x%08lX\n", static_cast<unsigned long>(code));
  std::fflush(stdout);
  return 0;
}
