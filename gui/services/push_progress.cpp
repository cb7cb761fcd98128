/*
 * Turns convoy's inventory listing and the lines of a push into per-machine states.
 * ConvoyInventory::parse reads `convoy hosts`, and machinesOf picks the machines a push touches.
 * PushProgress is built on those names. start() marks the first fan-out as running, each output
 * line goes through addLine, and finish() closes the run. A machine goes from waiting to running
 * to a verdict taken from its labelled lines. Once the summary line is read, it sets every
 * machine's final state over those verdicts.
 */
#include "gui/services/push_progress.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace gui {

// Each line is split at its first run of blanks, and a line without blanks is a bare machine name.
// A group listed as "(no machines)" gets an empty member list. A machine listed twice is kept
// once, at its first place.
ConvoyInventory ConvoyInventory::parse(const QString& listing) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  ConvoyInventory inventory;
  for (const QString& raw : listing.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype gap = line.indexOf(blanks);
    const QString name = gap < 0 ? line : line.left(gap);
    const QString rest = gap < 0 ? QString() : line.mid(gap).trimmed();
    if (rest.startsWith(QLatin1String("group: "))) {
      const QString members = rest.mid(7);
      inventory.groups.append({name, members == u"(no machines)" ? QStringList()
                                                                    : members.split(QLatin1String(", "), Qt::SkipEmptyParts)});
    } else if (!inventory.machines.contains(name)) {
      inventory.machines.append(name);
    }
  }
  return inventory;
}

// Example: with machines a, b, c and group g of c and a, names {g, b} give a, b, c. Named machines
// and group members join one set, which the inventory order then filters, so unknown names,
// duplicates and members missing from machines drop out.
QStringList ConvoyInventory::machinesOf(const QStringList& names) const {
  if (names.isEmpty()) return machines;
  QSet<QString> chosen;
  for (const QString& name : names) {
    chosen.insert(name);
    for (const Group& group : groups)
      if (group.name == name) chosen.unite(QSet<QString>(group.members.begin(), group.members.end()));
  }
  QStringList result;
  for (const QString& machine : machines)
    if (chosen.contains(machine)) result.append(machine);
  return result;
}

PushProgress::PushProgress(const QStringList& machines) {
  for (const QString& name : machines) _machines.append({name});
}

// Only the first kFanOut machines in list order change; the rest stay waiting until addLine sees a
// line of theirs.
void PushProgress::start() {
  for (qsizetype i = 0; i < _machines.size() && i < kFanOut; ++i)
    if (_machines[i].state == State::waiting) _machines[i].state = State::running;
}

PushProgress::Machine* PushProgress::_find(const QString& name) {
  for (Machine& machine : _machines)
    if (machine.name == name) return &machine;
  return nullptr;
}

std::optional<qsizetype> PushProgress::addLine(const QString& line) {
  // The longest label that fits wins, so that "web: " never takes a line of "web: 2".
  qsizetype best = -1;
  for (qsizetype i = 0; i < _machines.size(); ++i) {
    const QString& name = _machines[i].name;
    if (line.startsWith(name) && line.mid(name.size(), 2) == u": " &&
        (best < 0 || name.size() > _machines[best].name.size()))
      best = i;
  }
  // The summary line is kept only as summary(); it is not added to otherLines.
  if (best < 0) {
    if (!_readSummary(line)) _otherLines.append(line);
    return std::nullopt;
  }
  Machine& machine = _machines[best];
  const QString text = line.mid(machine.name.size() + 2);
  machine.lines.append(text);
  // A labelled line shows the machine has started, even one past the fan-out that start() left
  // waiting.
  if (machine.state == State::waiting) machine.state = State::running;
  // convoy's own verdicts; the summary confirms them (a command may print the same words).
  if (machine.state == State::running) {
    // Verdicts are taken only from a running machine, so the first one holds until the summary.
    // Later lines of a failed or timed-out machine still go into its lines.
    if (text.startsWith(QLatin1String("failed: ")) || text.startsWith(QLatin1String("unreachable: ")) ||
        text.startsWith(QLatin1String("disconnected: ")))
      machine.state = State::failed;
    else if (text.startsWith(QLatin1String("timed out after ")))
      machine.state = State::timedOut;
  }
  return best;
}

bool PushProgress::_readSummary(const QString& line) {
  // Capture groups: 1 is the count, 2 the ok names, 3 the failed names, 4 interrupted and 5 not
  // started. Only groups 3 to 5 are read.
  static const QRegularExpression summary(QStringLiteral(
      R"(^(\d+) machines?: \d+ ok(?: \(([^)]*)\))?, \d+ failed(?: \(([^)]*)\))?)"
      R"((?:, \d+ interrupted \(([^)]*)\))?(?:, \d+ not started \(([^)]*)\))?$)"));
  const QRegularExpressionMatch m = summary.match(line);
  if (!m.hasMatch()) return false;
  _summary = line;
  auto names = [&](int group) { return m.captured(group).split(QLatin1String(", "), Qt::SkipEmptyParts); };
  QSet<QString> settled;
  for (const QString& entry : names(3)) {
    // A failed entry such as "db timed out" loses the 10 characters of " timed out" and marks db
    // as timedOut. Any other failed entry marks failed. Names that are not among the machines are
    // passed over.
    const bool timedOut = entry.endsWith(QLatin1String(" timed out"));
    const QString name = timedOut ? entry.chopped(10) : entry;
    if (Machine* machine = _find(name)) {
      machine->state = timedOut ? State::timedOut : State::failed;
      settled.insert(name);
    }
  }
  for (int group : {4, 5}) {
    for (const QString& name : names(group)) {
      if (Machine* machine = _find(name)) {
        machine->state = State::stopped;
        settled.insert(name);
      }
    }
  }
  // A machine the summary did not name as failed, interrupted or not started is ok, whatever its
  // own lines said.
  for (Machine& machine : _machines)
    if (!settled.contains(machine.name)) machine.state = State::ok;
  return true;
}

void PushProgress::finish(bool stopped) {
  // Once a summary has been read its states stand. Otherwise, machines that already have a verdict
  // keep it.
  if (!_summary.isEmpty()) return;
  for (Machine& machine : _machines)
    if (machine.state == State::waiting || machine.state == State::running)
      machine.state = stopped ? State::stopped : State::failed;
}

QString PushProgress::stateName(State state) {
  switch (state) {
    case State::waiting: return QStringLiteral("waiting");
    case State::running: return QStringLiteral("running");
    case State::ok: return QStringLiteral("ok");
    case State::failed: return QStringLiteral("failed");
    case State::timedOut: return QStringLiteral("timed out");
    case State::stopped: return QStringLiteral("stopped");
  }
  return {};
}

}  // namespace gui
