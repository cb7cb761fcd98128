#pragma once
// Finding convoy from the window, in the order the command-line tool's push looks for it, so
// that the machines offered are those the push will reach: $CONVOY_BIN, else $CONVOY_CLI
// (one program path each, never split), then ../convoy/convoy beside the project's folder,
// then convoy on the search path.

#include <QString>
#include <QStringList>

#include <optional>

namespace gui {

// The argument vector that starts convoy for a project in `projectFolder`, or nothing.
std::optional<QStringList> findConvoy(const QString& projectFolder);

// The shell line that runs `convoy hosts`, its words quoted.
QString convoyHostsLine(const QStringList& convoy);

}  // namespace gui
