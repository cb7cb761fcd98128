#pragma once
// The terminal console's model: an ever-growing list of typed lines and a running flag.
// Every change emits `changed` exactly once; listeners connect to it directly and are called
// in the order in which they connected.

#include "gui/models/terminal_line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>

namespace gui {

class TerminalController : public QObject {
  Q_OBJECT

 public:
  explicit TerminalController(QObject* parent = nullptr);

  qsizetype lineCount() const { return _lineCount; }
  // Line `index`, oldest first; each call reads it out of the store.
  QString textAt(qsizetype index) const;
  TerminalLineType typeAt(qsizetype index) const;
  TerminalLine line(qsizetype index) const { return {textAt(index), typeAt(index)}; }
  // All lines as records (a copy).
  QList<TerminalLine> lines() const;
  // Calls `visit` with the index and text of lines first, first + 1, … up to lineCount(),
  // reading the store once from end to end, until `visit` answers false.
  void visitLines(qsizetype first, const std::function<bool(qsizetype, const QString&)>& visit) const;

  // True from addCommand to the next markDone.
  bool isRunning() const { return _running; }

  // Appends "$ <text>" as a command line and marks a run as going on.
  void addCommand(const QString& text);
  // Appends every non-empty part of the chunk between line feeds as one line.
  void addOutput(QStringView chunk);
  void addError(QStringView chunk);
  // Ends the run: "Process exited with code {code}", info for 0, stderr otherwise.
  void markDone(int code);
  // Removes all lines; the running flag stays as it is.
  void clear();

  // Asks the runs writing into this terminal to stop (stopRequested); changes nothing itself.
  void stop();
  // Appends "Stopped", the line that comes before the exit line of a run that was stopped.
  void markStopped();

 signals:
  void changed();
  void stopRequested();

 private:
  // A run may print millions of lines, so the store holds little beyond their text: all
  // lines back to back in UTF-8, each after its length (base 128, one byte for most lines),
  // where every 32nd line starts, and the types as runs of equal type.
  static constexpr qsizetype kIndexStep = 32;
  struct TypeRun {
    qsizetype firstLine;
    TerminalLineType type;
  };

  // Appends `utf8` as lines: whole as one line, or split at line feeds with the empty parts
  // dropped.
  enum class Split { no, atLineFeeds };
  void append(QByteArrayView utf8, TerminalLineType type, Split split);
  // Where the record of line `index` starts in _text.
  qsizetype recordOf(qsizetype index) const;
  // The text of the record at `pos`; moves `pos` to the next record.
  QString readRecord(qsizetype& pos) const;

  QByteArray _text;
  QList<qsizetype> _indexedStarts;  // start of line k * kIndexStep in _text
  QList<TypeRun> _typeRuns;
  qsizetype _lineCount = 0;
  bool _running = false;
};

}  // namespace gui
