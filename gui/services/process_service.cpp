#include "gui/services/process_service.h"

#include "qel/shell/shell_words.h"
#include "qel/shell/terminal.h"

#include <QProcess>
#include <QPromise>
#include <QStringDecoder>
#include <QtDebug>

#include <filesystem>
#include <stdexcept>

namespace gui {
namespace {

QStringList toQStringList(const std::vector<std::string>& words) {
  QStringList list;
  for (const auto& word : words) list.append(QString::fromStdString(word));
  return list;
}

// Feeds every chunk of one output stream into the terminal. The decoder keeps its state
// between chunks, so a character split across two reads arrives whole; bytes that are not
// UTF-8 show as U+FFFD.
void streamInto(QProcess* process, QProcess::ProcessChannel channel,
                std::shared_ptr<TerminalController> terminal) {
  auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
  auto ready = channel == QProcess::StandardOutput ? &QProcess::readyReadStandardOutput
                                                   : &QProcess::readyReadStandardError;
  QObject::connect(process, ready, process, [process, channel, terminal, decoder] {
    process->setReadChannel(channel);
    const QString chunk = (*decoder)(process->readAll());
    if (channel == QProcess::StandardOutput) terminal->addOutput(chunk);
    else terminal->addError(chunk);
  });
}

}  // namespace

QFuture<int> ProcessService::runCaptured(const QString& line, const QString& folder,
                                         std::shared_ptr<TerminalController> terminal) {
  terminal->addCommand(line);

  auto promise = std::make_shared<QPromise<int>>();
  promise->start();
  // The process lives until it has ended or failed to start; the connections hold the
  // terminal and the promise until then.
  auto* process = new QProcess;
  process->setProgram(QStringLiteral("bash"));
  process->setArguments({QStringLiteral("-c"), line});
  process->setWorkingDirectory(folder);
  streamInto(process, QProcess::StandardOutput, terminal);
  streamInto(process, QProcess::StandardError, terminal);

  QObject::connect(process, &QProcess::finished, process,
                   [process, terminal, promise](int exitCode, QProcess::ExitStatus status) {
                     const int code = status == QProcess::CrashExit ? -exitCode : exitCode;
                     terminal->markDone(code);
                     promise->addResult(code);
                     promise->finish();
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, promise](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    qWarning().noquote() << "Cannot start bash in" << process->workingDirectory() << ":" << process->errorString();
    promise->setException(std::make_exception_ptr(std::runtime_error(process->errorString().toStdString())));
    promise->finish();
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

QString ProcessService::runSync(const QString& line, const QString& folder) {
  QProcess process;
  process.setProgram(QStringLiteral("bash"));
  process.setArguments({QStringLiteral("-c"), line});
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  // Nothing answers a prompt while the window waits, so a read of standard input ends at once.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(-1)) throw std::runtime_error(process.errorString().toStdString());
  process.waitForFinished(-1);
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString ProcessService::ssh(const QString& host, const QString& command) {
  auto quoted = [](const QString& word) { return QString::fromStdString(qel::shell_quote(word.toStdString())); };
  return runSync(QStringLiteral("ssh ") + quoted(host) + u' ' + quoted(command));
}

}  // namespace gui
