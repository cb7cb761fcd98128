/*
 * Keeps one project's run history in memory and on disk. The constructor loads the index,
 * runs.jsonl, which holds one JSON header a line. begin() adds a running entry and holds its
 * terminal in _live. finish() writes that output to <id>.out, rewrites the index of finished
 * entries and trims the oldest beyond kMaxRuns. load() reads an output file back into a terminal,
 * and clear() drops the finished runs and their files. Both kinds of file are always rewritten
 * whole, never appended to.
 */
#include "gui/services/run_history.h"

#include "qel/utilities/atomic_file.h"
#include "qel/utilities/bounded_read.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace gui {
namespace {

// The output file: a first line of type runs, each a type letter and the number of lines it
// covers ("$1 o120 e3 i1"), then the lines, each ending in a line feed. The lines load as a
// few bulk appends, one a run, instead of one call a line.
constexpr char kCommand = '$', kStdout = 'o', kStderr = 'e', kInfo = 'i';
// The first line for a run whose lines alternate in type, at most a few bytes a line.
constexpr qsizetype kRunsLineLimit = qsizetype(2) << 20;

char typeLetter(TerminalLineType type) {
  switch (type) {
    case TerminalLineType::command: return kCommand;
    case TerminalLineType::stdout: return kStdout;
    case TerminalLineType::stderr: return kStderr;
    case TerminalLineType::info: return kInfo;
  }
  return kStdout;
}

// An unknown letter gives no type, and load() then skips that entry of the runs line.
std::optional<TerminalLineType> typeOf(char letter) {
  switch (letter) {
    case kCommand: return TerminalLineType::command;
    case kStdout: return TerminalLineType::stdout;
    case kStderr: return TerminalLineType::stderr;
    case kInfo: return TerminalLineType::info;
  }
  return std::nullopt;
}

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

void writeAtomically(const QString& path, QByteArrayView bytes) {
  qel::utilities::write_file_atomically(fsPath(path), std::string_view(bytes.data(), size_t(bytes.size())),
                                        std::nullopt);
}

// An id names a file in the folder: a damaged index must not name one elsewhere.
bool validId(const QString& id) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
  return digits.match(id).hasMatch();
}

// JSON is parsed with exceptions off, so text that is not a JSON object gives no entry. id,
// command, started, duration and exit must all be present with the right types, and the id must
// pass validId. stopped and cut read as false when they are missing or not booleans.
std::optional<RunEntry> entryFrom(const std::string& line) {
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto text = [&](const char* name) -> std::optional<QString> {
    auto found = json.find(name);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
  };
  auto integer = [&](const char* name) -> std::optional<qint64> {
    auto found = json.find(name);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<qint64>();
  };
  auto flag = [&](const char* name) {
    auto found = json.find(name);
    return found != json.end() && found->is_boolean() && found->get<bool>();
  };
  const std::optional<QString> id = text("id"), command = text("command");
  const std::optional<qint64> started = integer("started"), duration = integer("duration"), exit = integer("exit");
  if (!id || !validId(*id) || !command || !started || !duration || !exit) return std::nullopt;
  return RunEntry{.id = *id,
                  .command = *command,
                  .started = QDateTime::fromMSecsSinceEpoch(*started),
                  .durationMs = *duration,
                  .exitCode = int(*exit),
                  .stopped = flag("stopped"),
                  .cut = flag("cut")};
}

// Only for finished entries, since exitCode is dereferenced. Bytes that are not valid UTF-8 are
// replaced instead of making dump throw. The line feed at the end is what _readIndex splits on.
std::string lineOf(const RunEntry& entry) {
  const nlohmann::json json = {{"id", entry.id.toStdString()},
                               {"command", entry.command.toStdString()},
                               {"started", entry.started.toMSecsSinceEpoch()},
                               {"duration", entry.durationMs},
                               {"exit", *entry.exitCode},
                               {"stopped", entry.stopped},
                               {"cut", entry.cut}};
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

}  // namespace

RunHistory::RunHistory(const QString& folder, QObject* parent) : QObject(parent), _folder(folder) { _readIndex(); }

// Example: "/home/u/projects/app/" gives "app-" followed by the first 12 hex digits of the SHA-256
// of "/home/u/projects/app". Cleaning the path means the trailing slash changes neither part.
QString RunHistory::folderFor(const QString& projectFolder) {
  const QString path = QDir::cleanPath(QFileInfo(projectFolder).absoluteFilePath());
  const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
  return QDir::cleanPath(projectFolder).section(u'/', -1) + u'-' + QString::fromLatin1(hash);
}

QString RunHistory::_indexPath() const { return _folder + QStringLiteral("/runs.jsonl"); }

QString RunHistory::_outputPath(const QString& id) const { return _folder + u'/' + id + QStringLiteral(".out"); }

const RunEntry* RunHistory::entry(const QString& id) const {
  for (const RunEntry& entry : _entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

void RunHistory::_readIndex() {
  const QString path = _indexPath();
  std::optional<qel::utilities::FilePrefix> read;
  // An index that cannot be read gives one warning and an empty history. When the reader gives no
  // result, the history stays empty with no warning.
  try {
    read = qel::utilities::read_file_prefix(fsPath(path), kIndexReadLimit);
  } catch (const qel::utilities::UnreadFile& error) {
    qWarning().noquote() << QString::fromStdString(qel::utilities::ignoring_file_warning(fsPath(path), error.what()));
    return;
  }
  if (!read) return;
  // Every whole line that reads as an entry is kept; a cut or garbled one is passed over.
  int damaged = 0;
  std::string_view text = read->text;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Unless the file was read whole, a last line without a line feed was cut by the read limit.
    // It counts as damage and reading stops. In a whole file, that line is still parsed.
    if (end == std::string_view::npos && !read->whole) {
      ++damaged;
      break;
    }
    const std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    std::optional<RunEntry> entry = entryFrom(line);
    // A repeated id counts as damage. The first line with that id is kept, and since the index is
    // written newest first, that is the newer one.
    if (!entry || this->entry(entry->id)) {
      ++damaged;
      continue;
    }
    // _lastId rises for every entry read, even those past kMaxRuns that are not kept, so new ids
    // stay above every id the index names.
    _lastId = std::max(_lastId, entry->id.toLongLong());
    if (_entries.size() < kMaxRuns) _entries.append(*entry);
  }
  if (damaged > 0 || !read->whole)
    qWarning().noquote() << QStringLiteral("Warning: %1: the history is damaged; kept the %2 runs that can be read")
                                .arg(path)
                                .arg(_entries.size());
}

bool RunHistory::_writeIndex() const {
  QByteArray text;
  for (const RunEntry& entry : _entries)
    if (!entry.running()) text += QByteArray::fromStdString(lineOf(entry));
  try {
    std::filesystem::create_directories(fsPath(_folder));
    writeAtomically(_indexPath(), text);
    return true;
  } catch (const std::exception& error) {
    qWarning().noquote() << "Cannot write the run history:" << error.what();
    return false;
  }
}

bool RunHistory::_writeOutput(RunEntry& entry, const TerminalController& output) const {
  // The last lines that fit in the cap.
  qsizetype first = output.lineCount();
  qsizetype bytes = 0;
  // Walks back from the last line, adding each line's UTF-8 size plus its line feed; first stops
  // at the oldest line kept. If the last line alone is over the cap, nothing is kept and cut is
  // set.
  for (; first > 0; --first) {
    const qsizetype size = output.textAt(first - 1).toUtf8().size() + 1;
    if (bytes + size > kOutputCap) break;
    bytes += size;
  }
  entry.cut = first > 0;
  QByteArray runs, text;
  text.reserve(bytes);
  // letter starts at 0, which no type uses, so the first line always opens a run, and endRun
  // writes nothing for an empty run. Example: lines of types command, stdout, stdout, stderr give
  // the runs line "$1 o2 e1 ".
  char letter = 0;
  qsizetype count = 0;
  auto endRun = [&] {
    if (count > 0) runs += letter + QByteArray::number(count) + ' ';
  };
  output.visitLines(first, [&](qsizetype index, const QString& line) {
    const char type = typeLetter(output.typeAt(index));
    if (type != letter) {
      endRun();
      letter = type;
      count = 0;
    }
    ++count;
    text += line.toUtf8();
    text += '\n';
    return true;
  });
  endRun();
  runs += '\n';
  try {
    std::filesystem::create_directories(fsPath(_folder));
    writeAtomically(_outputPath(entry.id), runs + text);
    return true;
  } catch (const std::exception& error) {
    qWarning().noquote() << "Cannot keep the output of" << entry.command << ":" << error.what();
    return false;
  }
}

QString RunHistory::begin(const QString& command, std::shared_ptr<const TerminalController> output) {
  const QDateTime now = QDateTime::currentDateTime();
  // Example: with _lastId 1000 and the clock at 1000 or earlier, the new id is 1001, so ids stay
  // unique and rising.
  _lastId = std::max(_lastId + 1, now.toMSecsSinceEpoch());
  RunEntry entry{.id = QString::number(_lastId), .command = command, .started = now};
  // _live keeps the run's output alive until finish() writes it out.
  _live[entry.id] = std::move(output);
  _entries.prepend(entry);
  emit changed();
  return entry.id;
}

void RunHistory::finish(const QString& id, int exitCode, bool stopped) {
  auto live = _live.find(id);
  auto entry = std::find_if(_entries.begin(), _entries.end(), [&](const RunEntry& e) { return e.id == id; });
  // An unknown id, or one already finished and so gone from _live, is ignored.
  if (live == _live.end() || entry == _entries.end()) return;
  entry->exitCode = exitCode;
  entry->stopped = stopped;
  entry->durationMs = entry->started.msecsTo(QDateTime::currentDateTime());
  // A failed output write only warns; the entry is still indexed.
  _writeOutput(*entry, *live->second);
  _live.erase(live);
  // The oldest beyond the bound go from the index first, then their output.
  QStringList gone;
  while (_entries.size() > kMaxRuns && !_entries.back().running()) gone.append(_entries.takeLast().id);
  // When the index write fails, the trimmed runs' output files stay on disk; clear() removes them
  // later.
  if (_writeIndex())
    for (const QString& old : gone) QFile::remove(_outputPath(old));
  emit changed();
}

void RunHistory::load(const QString& id, TerminalController& into) const {
  const RunEntry* entry = this->entry(id);
  if (!entry) return;
  std::optional<std::string> read;
  try {
    read = qel::utilities::read_bounded_file(fsPath(_outputPath(id)), size_t(kOutputCap + kRunsLineLimit));
  } catch (const qel::utilities::UnreadFile& error) {
    into.addLines(QStringLiteral("The output of this run cannot be read: %1").arg(error.what()).toUtf8(),
                  TerminalLineType::stderr);
    return;
  }
  if (!read) {
    into.addLines("The output of this run was not kept", TerminalLineType::info);
    return;
  }
  if (entry->cut)
    into.addLines("Earlier output of this run was not kept: the history keeps the last 8 MiB of each run",
                  TerminalLineType::info);
  const QByteArrayView all(*read);
  // When there is no line feed, header is -1 and pos starts at 0. No runs are read, and the whole
  // file shows as standard output.
  const qsizetype header = all.indexOf('\n');
  qsizetype pos = header + 1;
  // Each run of lines goes in whole; lines that no run covers (a damaged first line) show as
  // standard output rather than not at all.
  for (const QByteArray& run : all.first(std::max<qsizetype>(header, 0)).toByteArray().split(' ')) {
    // This skips the empty token after the runs line's trailing space, and any token too short for
    // a letter and a count. Once pos reaches the end, later runs have no lines left.
    if (run.size() < 2 || pos >= all.size()) continue;
    const std::optional<TerminalLineType> type = typeOf(run[0]);
    bool ok = false;
    qsizetype count = run.sliced(1).toLongLong(&ok);
    if (!type || !ok || count <= 0) continue;
    qsizetype end = pos;
    // Counts line feeds from pos. A run that claims more lines than remain takes the rest of the
    // file.
    for (; count > 0 && end < all.size(); --count) {
      const void* feed = std::memchr(all.data() + end, '\n', size_t(all.size() - end));
      end = feed ? static_cast<const char*>(feed) - all.data() + 1 : all.size();
    }
    into.addLines(all.sliced(pos, end - pos), *type);
    pos = end;
  }
  if (pos < all.size()) into.addLines(all.sliced(pos), TerminalLineType::stdout);
}

void RunHistory::clear() {
  _entries.removeIf([](const RunEntry& entry) { return !entry.running(); });
  QFile::remove(_indexPath());
  // Also the output of entries that a damaged index no longer named.
  QDir folder(_folder);
  // chopped(4) strips ".out" to give the id, so only the files of runs going on are spared.
  for (const QString& name : folder.entryList({QStringLiteral("*.out")}, QDir::Files))
    if (!_live.contains(name.chopped(4))) folder.remove(name);
  emit changed();
}

}  // namespace gui
