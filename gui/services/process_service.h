#pragma once
// Starting processes from the GUI: a shell line streamed into the terminal model, a shell
// line in a new terminal window, and shell lines run to completion for their output.

#include "gui/services/terminal_controller.h"
#include "qel/shell/platform.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>

namespace gui {

class ProcessService {
 public:
  // The exit code of a run whose shell cannot start, as a shell gives for a command it
  // cannot find.
  static constexpr int kCannotStart = 127;
  // After a stop is asked for, how long a run has before it is told to end, and before
  // what is left of it is ended outright.
  static constexpr std::chrono::milliseconds kStopTerminateAfter{2000};
  static constexpr std::chrono::milliseconds kStopKillAfter{5000};

  // Runs `bash -c line` in `folder`, echoing the line first and streaming both output
  // streams into `terminal` as they arrive; the run keeps `terminal` alive until it ends.
  // The future gives the exit code (minus the signal number for a signal-ended run). When
  // bash cannot start (a missing folder), the terminal shows the reason as an error line and
  // the exit line for kCannotStart, which is also the future's result.
  //
  // `stop` of the terminal stops the run with everything it started: an interrupt at once, a
  // request to end after kStopTerminateAfter, the end after kStopKillAfter. When the shell
  // has ended, what it left behind is ended with it, and the exit line is "Process stopped"
  // whichever signal or exit ended it (the future still gives the code).
  //
  // `record`, when given, gets the same lines as `terminal` from this run alone (the run's own
  // output, while other runs may write into `terminal` too).
  static QFuture<int> runCaptured(const QString& line, const QString& folder,
                                  std::shared_ptr<TerminalController> terminal,
                                  std::shared_ptr<TerminalController> record = nullptr);

  // Opens a new window of the desktop's terminal that runs `line` in `folder` (Linux: the
  // first of ghostty, gnome-terminal, xterm; macOS: Terminal through osascript; Windows:
  // wt) and returns at once. When no terminal program is found or it cannot start, the
  // reason goes to standard error: nothing in the window can show it.
  static void openTerminal(const QString& folder, const QString& line, qel::Platform platform = qel::host_platform());

  // Runs `bash -c line` (in `folder`, or in our own working folder when empty) without
  // holding the event loop: the future gives its standard output trimmed once it has ended;
  // exit status and standard error are ignored. It fails with std::runtime_error when bash
  // cannot start. Cancelling the future ends the run with everything it started.
  static QFuture<QString> runOutput(const QString& line, const QString& folder = {});

  // runOutput of `ssh host command`, both quoted so the command reaches the remote shell as is.
  static QFuture<QString> ssh(const QString& host, const QString& command);
};

}  // namespace gui
