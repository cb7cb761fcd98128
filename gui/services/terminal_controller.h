#pragma once
// The terminal console's model: an ever-growing list of typed lines and a running flag.
// Every change emits `changed` exactly once; listeners connect to it directly and are called
// in the order in which they connected.

#include "gui/models/terminal_line.h"
#include "gui/services/terminal_stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <utility>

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

  // The style spans of line `index`; null when the line is plain.
  const QList<TerminalSpan>* spansAt(qsizetype index) const;
  // The last line while its stream may still complete or rewrite it (its text did not end in
  // a line feed yet). Views that read it read it again on the next change.
  std::optional<qsizetype> openLine() const;

  // True while any run is going: from each addCommand to its own markDone.
  bool isRunning() const { return _runs > 0; }
  int runCount() const { return _runs; }

  // Appends "$ <text>" as a command line and counts a run as going on.
  void addCommand(const QString& text);
  // Takes a chunk of a run's output in as a terminal shows it (see TerminalStream): every
  // non-empty line it completes is appended, and its unfinished last line is shown as the
  // open last line until a later chunk of the same stream completes it. `source` tells the
  // runs apart; when another stream writes, the open line stays as it stands.
  void addOutput(QStringView chunk, quintptr source = 0);
  void addError(QStringView chunk, quintptr source = 0);
  // Ends the run of `source`: its open line is closed, then "Process exited with code
  // {code}", info for 0, stderr otherwise.
  void markDone(int code, quintptr source = 0);
  // Removes all lines; the running count stays as it is.
  void clear();
  // Appends the lines of `utf8` as they stand (split at line feeds, empty ones dropped), as a
  // kept run is shown again: no run begins or ends.
  void addLines(QByteArrayView utf8, TerminalLineType type);

  // Asks the runs writing into this terminal to stop (stopRequested); changes nothing itself.
  void stop();
  // Ends the run of `source` that a stop ended, as markDone does, with one exit line whatever
  // signal or exit ended it: "Process stopped", info. `code` goes to runEnded only.
  void markStopped(int code, quintptr source = 0);
  // Whether a stop has been asked for and runs are still going.
  bool isStopping() const { return _stopping && isRunning(); }

 signals:
  void changed();
  void stopRequested();
  // A run ended with `code` (after the change that shows its exit line); `stopped` when a
  // stop had been asked for.
  void runEnded(int code, bool stopped);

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
  // One finished line of a stream; empty ones are dropped.
  void appendLine(const QString& text, const QList<TerminalSpan>& spans, TerminalLineType type);
  void addChunk(QStringView chunk, TerminalLineType type, quintptr source);
  // Closes the streams of `source`, counts its run as ended and appends its exit line.
  void endRun(quintptr source, const QString& exitLine, TerminalLineType type);
  // The open line stays as it stands and is open no more.
  void closeOpenLine();
  // Takes the open line's record out of the store, to be written anew.
  void dropOpenRecord();
  // Where the record of line `index` starts in _text.
  qsizetype recordOf(qsizetype index) const;
  // The text of the record at `pos`; moves `pos` to the next record.
  QString readRecord(qsizetype& pos) const;

  QByteArray _text;
  QList<qsizetype> _indexedStarts;  // start of line k * kIndexStep in _text
  QList<TypeRun> _typeRuns;
  qsizetype _lineCount = 0;
  qsizetype _lastRecordStart = 0;

  using StreamKey = std::pair<quintptr, TerminalLineType>;
  std::map<StreamKey, TerminalStream> _streams;
  struct Open {
    StreamKey stream;
    qsizetype line;
    qsizetype start;
  };
  std::optional<Open> _open;
  // Only lines with a style have an entry, so plain output costs nothing here.
  std::map<qsizetype, QList<TerminalSpan>> _spans;
  int _runs = 0;
  bool _stopping = false;
};

}  // namespace gui
