#pragma once
// Where a line of a run's output names something the user may want to open: a file as
// `path:line` or `path:line:column` (relative to the project's folder or absolute, and only
// when that file exists), or a web address (http or https). The console underlines these and
// opens them on a click.
// Thread safety: safe (pure functions; the file test is the caller's).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace gui {

struct OutputLink {
  enum class Kind { file, url };
  Kind kind = Kind::file;
  int from = 0;  // the link's characters in the line: [from, to)
  int to = 0;
  QString target;  // the file's absolute, clean path, or the address
  int line = 0;    // for a file: 1-based line, and column (0 where the output gives none)
  int column = 0;

  bool operator==(const OutputLink&) const = default;
};

// Whether `path` (absolute) names a file; by default, a look at the file system.
using FileTest = std::function<bool(const QString& path)>;
bool isExistingFile(const QString& path);

// The links in `text`, left to right and never overlapping; relative paths are taken from
// `folder`. Lines longer than kLongestLine are not searched (nothing shows them whole).
inline constexpr qsizetype kLongestLine = 1 << 16;
QList<OutputLink> findOutputLinks(QStringView text, const QString& folder, const FileTest& isFile = isExistingFile);

// The argument vector that opens a file link in the editor: `command` split as the shell
// would (never run through one), with {file}, {line} and {col} filled in within each word
// ({col} is 1 where the output gave none); the file comes last where no word names it.
// Throws qel::Error when the command cannot be split or is empty.
QStringList editorArguments(const QString& command, const OutputLink& link);

}  // namespace gui
