#pragma once
// The runs of one project, newest first: each with its command line, start, duration, exit
// code and its own output. The last kMaxRuns finished runs are kept on disk, in a folder of
// their own under the GUI's data folder: an index of small headers (one JSON object a line)
// and one file of output per run, each replaced whole by a rename. Opening the history reads
// the index alone; a run's output is read when it is asked for.
// Thread safety: belongs to the GUI thread.

#include "gui/services/terminal_controller.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace gui {

struct RunEntry {
  QString id;  // names its output file
  QString command;
  QDateTime started;
  qint64 durationMs = 0;
  std::optional<int> exitCode;  // none while the run goes on
  bool stopped = false;
  bool cut = false;  // its earlier output was not kept

  bool running() const { return !exitCode.has_value(); }
};

class RunHistory : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxRuns = 50;
  // The output kept of one run: its last 8 MiB, cut at a line's start.
  static constexpr qsizetype kOutputCap = qsizetype(8) << 20;
  // The index holds kMaxRuns short headers; anything near this is no index we wrote.
  static constexpr std::size_t kIndexReadLimit = std::size_t(4) << 20;

  // Reads the index in `folder` (made on the first write). A damaged index gives one warning
  // and keeps every entry that can still be read.
  explicit RunHistory(const QString& folder, QObject* parent = nullptr);

  // The folder of the project in `projectFolder`: its name and a hash of its full path, so that
  // two projects of one name in two projects folders keep apart.
  static QString folderFor(const QString& projectFolder);

  QString folder() const { return _folder; }
  // Newest first.
  const QList<RunEntry>& entries() const { return _entries; }
  const RunEntry* entry(const QString& id) const;

  // A run starts: it becomes the newest entry, running; `output` is where the run writes, and
  // what is kept of it when it ends.
  QString begin(const QString& command, std::shared_ptr<const TerminalController> output);
  // The run `id` ended: its entry and output are written, and the oldest beyond kMaxRuns go.
  // A failed write gives a warning; the entry stays for this session.
  void finish(const QString& id, int exitCode, bool stopped);
  // Appends the kept output of `id` to `into`; a line of info says so when its earlier output
  // was cut, or why the output cannot be shown.
  void load(const QString& id, TerminalController& into) const;
  // Removes every finished run, on disk too; runs going on stay.
  void clear();

 signals:
  void changed();

 private:
  QString _indexPath() const;
  QString _outputPath(const QString& id) const;
  void _readIndex();
  // Writes the index of the finished entries; false after a warning.
  bool _writeIndex() const;
  // Writes the output of `entry` from `output`; false after a warning.
  bool _writeOutput(RunEntry& entry, const TerminalController& output) const;

  QString _folder;
  QList<RunEntry> _entries;
  // The output of the runs going on.
  std::map<QString, std::shared_ptr<const TerminalController>> _live;
  qint64 _lastId = 0;
};

}  // namespace gui
