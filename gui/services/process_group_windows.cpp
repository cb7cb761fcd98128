#include "gui/services/process_group.h"

#include <QProcess>

#include <windows.h>

namespace gui {

void startAsGroup(QProcess& process) {
  // A console control event can be sent to a process group, and only to one made like this.
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NEW_PROCESS_GROUP; });
}

void signalGroup(qint64 pid, StopStep step) {
  if (pid <= 0) return;
  // A control event reaches only the console of the sender, and the GUI has none of its own:
  // it borrows the command's for the moment, ignoring the event itself. Ctrl+C is switched
  // off in a new process group; Ctrl+Break is its counterpart there.
  if (step == StopStep::interrupt) {
    if (!::AttachConsole(static_cast<DWORD>(pid))) return;
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid));
    ::FreeConsole();
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    return;
  }
  HANDLE handle = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!handle) return;
  ::TerminateProcess(handle, 1);
  ::CloseHandle(handle);
}

}  // namespace gui
