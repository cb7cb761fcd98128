#include "gui/services/process_group.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace gui {

void startAsGroup(QProcess& process) {
  // Runs in the child between fork and exec. A session of its own (which heads a group of
  // its own) also leaves behind the terminal the GUI may have been started from: a command
  // that asks for a password then uses the graphical prompt instead of stopping, unseen,
  // to wait for that terminal.
  process.setChildProcessModifier([] { ::setsid(); });
}

void signalGroup(qint64 pid, StopStep step) {
  if (pid <= 0) return;
  const int signal = step == StopStep::interrupt ? SIGINT : step == StopStep::terminate ? SIGTERM : SIGKILL;
  ::kill(-static_cast<pid_t>(pid), signal);
}

}  // namespace gui
