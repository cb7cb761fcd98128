#include "gui/services/terminal_controller.h"

#include <algorithm>
#include <cstring>

namespace gui {
namespace {

char* putLength(char* out, qsizetype length) {
  for (; length >= 0x80; length >>= 7) *out++ = static_cast<char>((length & 0x7f) | 0x80);
  *out++ = static_cast<char>(length);
  return out;
}

qsizetype takeLength(const QByteArray& in, qsizetype& pos) {
  qsizetype length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[pos++]);
    length |= static_cast<qsizetype>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return length;
  }
}

}  // namespace

TerminalController::TerminalController(QObject* parent) : QObject(parent) {}

qsizetype TerminalController::recordOf(qsizetype index) const {
  qsizetype pos = _indexedStarts[index / kIndexStep];
  for (qsizetype skip = index % kIndexStep; skip > 0; --skip) {
    const qsizetype length = takeLength(_text, pos);
    pos += length;
  }
  return pos;
}

QString TerminalController::readRecord(qsizetype& pos) const {
  const qsizetype length = takeLength(_text, pos);
  const qsizetype start = pos;
  pos += length;
  return QString::fromUtf8(_text.constData() + start, length);
}

QString TerminalController::textAt(qsizetype index) const {
  qsizetype pos = recordOf(index);
  return readRecord(pos);
}

TerminalLineType TerminalController::typeAt(qsizetype index) const {
  auto run = std::upper_bound(_typeRuns.begin(), _typeRuns.end(), index,
                              [](qsizetype line, const TypeRun& r) { return line < r.firstLine; });
  return std::prev(run)->type;
}

QList<TerminalLine> TerminalController::lines() const {
  QList<TerminalLine> all;
  all.reserve(_lineCount);
  qsizetype pos = 0;
  auto run = _typeRuns.begin();
  for (qsizetype i = 0; i < _lineCount; ++i) {
    if (std::next(run) != _typeRuns.end() && std::next(run)->firstLine == i) ++run;
    all.append({readRecord(pos), run->type});
  }
  return all;
}

void TerminalController::visitLines(qsizetype first,
                                    const std::function<bool(qsizetype, const QString&)>& visit) const {
  if (first < 0 || first >= _lineCount) return;
  qsizetype pos = recordOf(first);
  for (qsizetype i = first; i < _lineCount; ++i)
    if (!visit(i, readRecord(pos))) return;
}

void TerminalController::addCommand(const QString& text) {
  append(QString(QStringLiteral("$ ") + text).toUtf8(), TerminalLineType::command, Split::no);
  _running = true;
  emit changed();
}

void TerminalController::addOutput(QStringView chunk) {
  append(chunk.toUtf8(), TerminalLineType::stdout, Split::atLineFeeds);
  emit changed();
}

void TerminalController::addError(QStringView chunk) {
  append(chunk.toUtf8(), TerminalLineType::stderr, Split::atLineFeeds);
  emit changed();
}

void TerminalController::markDone(int code) {
  _running = false;
  append(QStringLiteral("Process exited with code %1").arg(code).toUtf8(),
         code == 0 ? TerminalLineType::info : TerminalLineType::stderr, Split::no);
  emit changed();
}

void TerminalController::stop() { emit stopRequested(); }

void TerminalController::markStopped() {
  append(QByteArrayView("Stopped"), TerminalLineType::info, Split::no);
  emit changed();
}

void TerminalController::clear() {
  _text.clear();
  _indexedStarts.clear();
  _typeRuns.clear();
  _lineCount = 0;
  emit changed();
}

// Each chunk is split on its own: a line that reaches us in two chunks shows as two lines,
// and nothing waits for a line to be completed.
void TerminalController::append(QByteArrayView utf8, TerminalLineType type, Split split) {
  // Room for the worst case at once, written in place: no length takes more bytes than the
  // line it stands before, save the one byte of an empty line.
  const qsizetype used = _text.size();
  _text.resize(used + 2 * utf8.size() + 1);
  char* const base = _text.data();
  char* out = base + used;
  auto writeLine = [&](QByteArrayView line) {
    if (_lineCount % kIndexStep == 0) _indexedStarts.append(out - base);
    if (_typeRuns.isEmpty() || _typeRuns.back().type != type) _typeRuns.append({_lineCount, type});
    out = putLength(out, line.size());
    std::memcpy(out, line.data(), line.size());
    out += line.size();
    ++_lineCount;
  };

  if (split == Split::no) {
    writeLine(utf8);
  } else {
    for (qsizetype start = 0; start < utf8.size();) {
      const void* feed = std::memchr(utf8.data() + start, '\n', utf8.size() - start);
      const qsizetype end = feed ? static_cast<const char*>(feed) - utf8.data() : utf8.size();
      if (end > start) writeLine(utf8.sliced(start, end - start));
      start = end + 1;
    }
  }
  _text.resize(out - base);
}

}  // namespace gui
