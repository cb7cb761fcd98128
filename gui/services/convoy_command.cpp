/*
 * Looks for convoy in a fixed order and turns what is found into an argument vector. The first
 * match in that order wins, and nothing is found when all of them miss. `convoyHostsLine` then
 * turns that vector into a quoted shell line.
 */
#include "gui/services/convoy_command.h"

#include "gui/services/command_arguments.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace gui {

std::optional<QStringList> findConvoy(const QString& projectFolder) {
  // The first variable set to a non-empty value wins. Its value is one program path and is never
  // split into words.
  for (const char* variable : {"CONVOY_BIN", "CONVOY_CLI"}) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return QStringList{value};
  }
  const QFileInfo beside(QDir(projectFolder).absoluteFilePath(QStringLiteral("../convoy/convoy")));
  // An empty project folder skips this step, so no path is resolved against the current directory.
  if (!projectFolder.isEmpty() && beside.isFile()) {
    const QString path = QDir::cleanPath(beside.absoluteFilePath());
    if (beside.isExecutable()) return QStringList{path};
    // A script found there but not executable is run through python3 from the search path. When
    // there is no python3, the search moves on to the path.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!python.isEmpty()) return QStringList{python, path};
  }
  const QString onPath = QStandardPaths::findExecutable(QStringLiteral("convoy"));
  if (!onPath.isEmpty()) return QStringList{onPath};
  return std::nullopt;
}

// With {"/usr/bin/python3", "/p/convoy"} the line is "/usr/bin/python3 /p/convoy hosts"; a path
// containing a space would be quoted.
QString convoyHostsLine(const QStringList& convoy) {
  QStringList words;
  for (const QString& word : convoy) words.append(shellWord(word));
  words.append(QStringLiteral("hosts"));
  return words.join(u' ');
}

}  // namespace gui
