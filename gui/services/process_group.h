#pragma once
// Stopping a command together with everything it started. The shell of a captured run heads
// a process group of its own, and a stop reaches that whole group, so a chain of commands,
// a dev server and its workers all stop at once.

#include <QtGlobal>

class QProcess;

namespace gui {

// The steps of a stop, gentlest first.
enum class StopStep {
  interrupt,  // as Ctrl+C in a terminal: programs may clean up and end
  terminate,  // a request to end that few programs ignore
  kill,       // ends what is left, no questions asked
};

// Makes `process`, once started, the head of a new process group.
void startAsGroup(QProcess& process);

// Sends `step` to the group headed by the process with id `pid`. Members left after the head
// has ended are still reached. Nothing happens when the group is gone.
void signalGroup(qint64 pid, StopStep step);

}  // namespace gui
