#pragma once
// What `projects push` reports while convoy runs it on many machines: each machine's state
// and its own lines. convoy labels every line of a machine with "<name>: ", says on such a
// line why a machine failed or timed out, and ends with a summary line
// ("3 machines: 1 ok, 2 failed (db timed out, web2)"), which settles every state.
// Thread safety: none (one run, on the event loop).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace gui {

// The machines and groups of convoy's inventory, as `convoy hosts` lists them.
struct ConvoyInventory {
  struct Group {
    QString name;
    QStringList members;
  };
  QStringList machines;
  QList<Group> groups;

  // Reads `convoy hosts`: "<machine>  <folder>" lines, then "<group>  group: a, b" lines.
  static ConvoyInventory parse(const QString& listing);
  // The machines that `names` (machines and groups) stand for, in the inventory's order;
  // every machine where `names` is empty, as convoy takes it.
  QStringList machinesOf(const QStringList& names) const;
};

class PushProgress {
 public:
  enum class State { waiting, running, ok, failed, timedOut, stopped };
  struct Machine {
    QString name;
    State state = State::waiting;
    QStringList lines;
  };
  // Machines convoy runs at once (its default fan-out); the others wait for a free place.
  static constexpr int kFanOut = 64;

  explicit PushProgress(const QStringList& machines);

  // convoy has started: the first kFanOut machines are running.
  void start();
  // One line of the run's output. Answers the machine it was about, if any; lines about
  // none (the summary, the tool's own messages) go to otherLines().
  std::optional<qsizetype> addLine(const QString& line);
  // The run has ended. Without a summary (convoy never got going, or was stopped before it
  // could print one) machines still waiting or running are stopped or failed.
  void finish(bool stopped);

  const QList<Machine>& machines() const { return _machines; }
  const QStringList& otherLines() const { return _otherLines; }
  const QString& summary() const { return _summary; }

  static QString stateName(State state);

 private:
  bool _readSummary(const QString& line);
  Machine* _find(const QString& name);

  QList<Machine> _machines;
  QStringList _otherLines;
  QString _summary;
};

}  // namespace gui
