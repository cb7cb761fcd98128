#include "gui/services/process_service.h"

#include "gui/services/process_group.h"
#include "gui/services/utf8_chunks.h"
#include "qel/shell/shell_words.h"
#include "qel/shell/terminal.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QPromise>
#include <QTimer>
#include <QtDebug>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

namespace gui {
namespace {

QStringList toQStringList(const std::vector<std::string>& words) {
  QStringList list;
  for (const auto& word : words) list.append(QString::fromStdString(word));
  return list;
}

// Feeds every chunk of one output stream into the terminal. A character split across two
// reads arrives whole (see Utf8Chunks); bytes that are not UTF-8 show as U+FFFD. What is
// still held when the run ends goes in before its exit line.
void streamInto(QProcess* process, QProcess::ProcessChannel channel,
                std::shared_ptr<TerminalController> terminal, std::shared_ptr<TerminalController> record) {
  auto decoder = std::make_shared<Utf8Chunks>();
  auto ready = channel == QProcess::StandardOutput ? &QProcess::readyReadStandardOutput
                                                   : &QProcess::readyReadStandardError;
  auto add = [process, channel, terminal, record](const QString& chunk) {
    const auto source = reinterpret_cast<quintptr>(process);
    for (TerminalController* into : {terminal.get(), record.get()}) {
      if (!into) continue;
      if (channel == QProcess::StandardOutput) into->addOutput(chunk, source);
      else into->addError(chunk, source);
    }
  };
  QObject::connect(process, ready, process, [process, channel, decoder, add] {
    process->setReadChannel(channel);
    add(decoder->take(process->readAll()));
  });
  QObject::connect(process, &QProcess::finished, process, [decoder, add] {
    const QString rest = decoder->finish();
    if (!rest.isEmpty()) add(rest);
  });
}

// The line that says why a run could not start.
QString startFailure(const QString& folder, const QString& reason) {
  if (!QFileInfo(folder).isDir()) return QStringLiteral("Cannot run in %1: no such folder").arg(folder);
  return QStringLiteral("Cannot start bash in %1: %2").arg(folder, reason);
}

}  // namespace

QFuture<int> ProcessService::runCaptured(const QString& line, const QString& folder,
                                         std::shared_ptr<TerminalController> terminal,
                                         std::shared_ptr<TerminalController> record) {
  // Every line goes to the terminal and, when there is one, to the run's own record.
  auto each = [terminal, record](const std::function<void(TerminalController&)>& write) {
    write(*terminal);
    if (record) write(*record);
  };
  each([&](TerminalController& into) { into.addCommand(line); });

  auto promise = std::make_shared<QPromise<int>>();
  promise->start();
  auto complete = [promise](int code) {
    promise->addResult(code);
    promise->finish();
  };
  // The process lives until it has ended or failed to start; the connections hold the
  // terminal and the promise until then.
  auto* process = new QProcess;
  process->setProgram(QStringLiteral("bash"));
  process->setArguments({QStringLiteral("-c"), line});
  process->setWorkingDirectory(folder);
  // Nobody types into a captured run: a script that reads its input gets the end at once
  // instead of waiting for ever.
  process->setStandardInputFile(QProcess::nullDevice());
  startAsGroup(*process);
  streamInto(process, QProcess::StandardOutput, terminal, record);
  streamInto(process, QProcess::StandardError, terminal, record);

  // The group's id outlives the shell that heads it: a stop still reaches what it left.
  struct Stop {
    qint64 group = 0;
    bool requested = false;
  };
  auto stop = std::make_shared<Stop>();
  auto beginStop = [process, stop] {
    signalGroup(stop->group, StopStep::interrupt);
    // Tied to the process: a run that has ended by then is not signalled again.
    QTimer::singleShot(kStopTerminateAfter, process, [stop] { signalGroup(stop->group, StopStep::terminate); });
    QTimer::singleShot(kStopKillAfter, process, [stop] { signalGroup(stop->group, StopStep::kill); });
  };
  QObject::connect(process, &QProcess::started, process, [process, stop, beginStop] {
    stop->group = process->processId();
    if (stop->requested) beginStop();
  });
  QObject::connect(terminal.get(), &TerminalController::stopRequested, process, [stop, beginStop] {
    if (std::exchange(stop->requested, true)) return;
    if (stop->group != 0) beginStop();
  });

  QObject::connect(process, &QProcess::finished, process,
                   [process, each, stop, complete](int exitCode, QProcess::ExitStatus status) {
                     const int code = status == QProcess::CrashExit ? -exitCode : exitCode;
                     const auto source = reinterpret_cast<quintptr>(process);
                     if (stop->requested) {
                       // The shell is gone; whatever it started and left behind goes with it.
                       signalGroup(stop->group, StopStep::kill);
                       each([&](TerminalController& into) { into.markStopped(code, source); });
                     } else {
                       each([&](TerminalController& into) { into.markDone(code, source); });
                     }
                     complete(code);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, each, folder, complete](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     // As a shell reports a command it cannot run: the reason, then status 127.
                     const auto source = reinterpret_cast<quintptr>(process);
                     const QString reason = startFailure(folder, process->errorString()) + u'\n';
                     each([&](TerminalController& into) {
                       into.addError(reason, source);
                       into.markDone(kCannotStart, source);
                     });
                     complete(kCannotStart);
                     process->deleteLater();
                   });
  process->start();
  return promise->future();
}

void ProcessService::openTerminal(const QString& folder, const QString& line, qel::Platform platform) {
  try {
    qel::TerminalLaunch launch =
        qel::terminal_launch(std::filesystem::path(folder.toStdU16String()), line.toStdString(), platform);
    QStringList arguments = toQStringList(launch.argv);
    const QString program = arguments.takeFirst();
    // osascript takes the same statement as an argument, so nothing has to be written to it.
    if (launch.stdin_data) arguments << QStringLiteral("-e") << QString::fromStdString(*launch.stdin_data);
    if (!QProcess::startDetached(program, arguments))
      qWarning().noquote() << "Cannot start" << program;
  } catch (const std::exception& error) {
    qWarning().noquote() << error.what();
  }
}

QFuture<QString> ProcessService::runOutput(const QString& line, const QString& folder) {
  auto promise = std::make_shared<QPromise<QString>>();
  promise->start();
  auto* process = new QProcess;
  process->setProgram(QStringLiteral("bash"));
  process->setArguments({QStringLiteral("-c"), line});
  if (!folder.isEmpty()) process->setWorkingDirectory(folder);
  // Nothing answers a prompt here, so a read of standard input ends at once.
  process->setStandardInputFile(QProcess::nullDevice());
  startAsGroup(*process);
  // Whoever cancels no longer waits for the answer: the run and what it started end.
  auto* cancel = new QFutureWatcher<QString>(process);
  QObject::connect(cancel, &QFutureWatcher<QString>::canceled, process, [process] {
    if (process->processId() != 0) signalGroup(process->processId(), StopStep::kill);
  });
  cancel->setFuture(promise->future());
  QObject::connect(process, &QProcess::finished, process, [process, promise] {
    if (!promise->isCanceled()) promise->addResult(QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed());
    promise->finish();
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, promise](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    promise->setException(std::make_exception_ptr(std::runtime_error(process->errorString().toStdString())));
    promise->finish();
    process->deleteLater();
  });
  process->start();
  return promise->future();
}

QFuture<QString> ProcessService::ssh(const QString& host, const QString& command) {
  auto quoted = [](const QString& word) { return QString::fromStdString(qel::shell_quote(word.toStdString())); };
  return runOutput(QStringLiteral("ssh ") + quoted(host) + u' ' + quoted(command));
}

}  // namespace gui
