#include "gui/services/process_group.h"

#include <QObject>
#include <QProcess>

#include <map>

#include <windows.h>

namespace gui {
namespace {

// The job object of each command started as a group, by the process id of its head: a
// command's programs leave no process group behind that a stop could reach once the head
// has ended, but a job holds them all.
std::map<qint64, HANDLE>& jobs() {
  static std::map<qint64, HANDLE> by_head;
  return by_head;
}

void forget(qint64 pid) {
  auto it = jobs().find(pid);
  if (it == jobs().end()) return;
  ::CloseHandle(it->second);
  jobs().erase(it);
}

}  // namespace

void startAsGroup(QProcess& process) {
  // A console control event can be sent to a process group, and only to one made like this.
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NEW_PROCESS_GROUP; });
  // The head joins its job as soon as it runs, before it has started much of anything; what
  // it starts later is in the job from the start. The job stays while the process object
  // does, so that a stop after the head has ended still reaches what it left.
  QObject::connect(&process, &QProcess::started, &process, [&process] {
    const qint64 pid = process.processId();
    forget(pid);
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    HANDLE head = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (job && head && ::AssignProcessToJobObject(job, head)) {
      jobs()[pid] = job;
      QObject::connect(&process, &QObject::destroyed, [pid] { forget(pid); });
    } else if (job) {
      ::CloseHandle(job);
    }
    if (head) ::CloseHandle(head);
  });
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
  // Windows has no gentler request than ending a process: both later steps end the whole job,
  // everything the command started included.
  if (auto it = jobs().find(pid); it != jobs().end()) {
    ::TerminateJobObject(it->second, 1);
    return;
  }
  HANDLE handle = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!handle) return;
  ::TerminateProcess(handle, 1);
  ::CloseHandle(handle);
}

}  // namespace gui
