#pragma once
// Small helpers shared by the GUI service tests: environment changes that undo themselves,
// files, and waiting on the event loop for a future or a condition.

#include "gui/models/command.h"
#include "gui/models/settings.h"
#include "gui/models/terminal_line.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QTimer>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>
#include <ostream>
#include <stdexcept>

// Readable failure messages for the records under test.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace gui {

inline void PrintTo(const Settings& s, std::ostream* out) {
  *out << '{';
  for (const auto& [key, value] : s.toYaml()) *out << key.toStdString() << ": \"" << value.toStdString() << "\" ";
  *out << '}';
}

inline void PrintTo(const Command& c, std::ostream* out) {
  *out << "{\"" << c.name.toStdString() << "\", \"" << c.shellCommand.toStdString() << "\", "
       << (c.standalone ? "standalone" : "chainable") << ", \"" << c.description.toStdString() << "\"}";
}

inline void PrintTo(const TerminalLine& line, std::ostream* out) {
  *out << toString(line.type).toStdString() << " \"" << line.text.toStdString() << '"';
}

}  // namespace gui

namespace gui::test {

// What a Linux terminal window runs for `command`: the window stays open after a failure
// until Enter is pressed. The command reaches eval as one quoted word.
inline QString heldOpen(QString command) {
  return "(eval '" + command.replace("'", "'\\''") + "') ; status=$? ; [ $status -eq 0 ] || { echo; echo 'Press Enter to close'; read -r _; } ; exit $status";
}

// Sets (or with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    value ? qputenv(name, *value) : qunsetenv(name);
  }
  ~ScopedEnv() { old_ ? qputenv(name_, *old_) : qunsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

// Runs the event loop until `done` holds. A generous limit only keeps a broken test from
// hanging the suite; nothing is measured.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;  // wakes the wait below now and then to look at the limit
  wake.start(20);
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Waits for the future on the event loop; returns it finished (result() rethrows a failure).
template <typename T>
QFuture<T> await(QFuture<T> future) {
  if (!runUntil([&] { return future.isFinished(); })) throw std::runtime_error("future did not finish");
  return future;
}

// Runs `body` in a child process (whose limits and identity it may change) and gives the
// child's exit code; an exception in `body` gives 3.
inline int inChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 3;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the calling (child) process an ordinary user when it runs as root, who bypasses
// file permissions. False when that fails.
inline bool dropRoot() { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }

// A stand-in for a program that cannot run here (a terminal emulator, osascript): a script
// named `name` in `dir` that records its arguments in `<dir>/<name>.args`, one per line.
inline void makeRecorder(const QString& dir, const QString& name) {
  const QString path = dir + u'/' + name;
  writeFile(path, "#!/bin/bash\n"
                  "printf '%s\\n' \"$@\" > \"$0.args.partial\"\n"
                  "mv \"$0.args.partial\" \"$0.args\"\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments the recorder was started with, once it has run (nothing if it never did).
inline std::optional<QStringList> recordedArgs(const QString& dir, const QString& name) {
  const QString path = dir + u'/' + name + QLatin1String(".args");
  if (!runUntil([&] { return QFile::exists(path); }, 10000)) return std::nullopt;
  QString text = QString::fromUtf8(readFile(path));
  text.chop(1);
  return text.split(u'\n');
}

// Collects the warnings the code under test writes to standard error, for its lifetime.
class CapturedWarnings {
 public:
  CapturedWarnings() { previous_ = qInstallMessageHandler(&CapturedWarnings::handle); }
  ~CapturedWarnings() {
    qInstallMessageHandler(previous_);
    messages().clear();
  }
  static QStringList& messages() {
    static QStringList all;
    return all;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { messages().append(message); }
  QtMessageHandler previous_;
};

}  // namespace gui::test
