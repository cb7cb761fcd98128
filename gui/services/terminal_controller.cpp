/*
 * Keeps every console line in one byte store and turns the output chunks of running processes into
 * lines of it. append writes each line as a base-128 length followed by its UTF-8 bytes. It also
 * notes every 32nd start in _indexedStarts and each change of type in _typeRuns, so recordOf,
 * typeAt and the readers find a line without a table per line. addChunk passes output through one
 * TerminalStream per source and type. That stream's unfinished line is kept as the last record,
 * _open, and is dropped and rewritten by the next chunk of the same stream.
 */
#include "gui/services/terminal_controller.h"

#include <algorithm>
#include <cstring>

namespace gui {
namespace {

// Seven bits at a time, lowest first, with 0x80 marking that more follow: 300 becomes 0xAC then
// 0x02, and any length under 128 takes one byte.
char* putLength(char* out, qsizetype length) {
  for (; length >= 0x80; length >>= 7) *out++ = static_cast<char>((length & 0x7f) | 0x80);
  *out++ = static_cast<char>(length);
  return out;
}

// Reads what putLength wrote and leaves pos on the first byte of the line's text; pos must be at a
// record's start.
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

// upper_bound finds the first run beginning after index, so the run before it holds the line;
// index must be below lineCount, or there is no such run.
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
    // Steps to the next run exactly at the line where it begins, so the store and the runs are
    // each walked once.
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

const QList<TerminalSpan>* TerminalController::spansAt(qsizetype index) const {
  auto spans = _spans.find(index);
  return spans == _spans.end() ? nullptr : &spans->second;
}

std::optional<qsizetype> TerminalController::openLine() const {
  if (!_open) return std::nullopt;
  return _open->line;
}

void TerminalController::addCommand(const QString& text) {
  closeOpenLine();
  append(QString(QStringLiteral("$ ") + text).toUtf8(), TerminalLineType::command, Split::no);
  // Only the first of overlapping runs clears a stop asked for earlier.
  if (_runs++ == 0) _stopping = false;
  emit changed();
}

void TerminalController::addOutput(QStringView chunk, quintptr source) {
  addChunk(chunk, TerminalLineType::stdout, source);
}

void TerminalController::addError(QStringView chunk, quintptr source) {
  addChunk(chunk, TerminalLineType::stderr, source);
}

void TerminalController::appendLine(const QString& text, const QList<TerminalSpan>& spans, TerminalLineType type) {
  if (text.isEmpty()) return;
  append(text.toUtf8(), type, Split::no);
  if (!spans.isEmpty()) _spans[_lineCount - 1] = spans;
}

void TerminalController::addChunk(QStringView chunk, TerminalLineType type, quintptr source) {
  const StreamKey key{source, type};
  // Another stream's open line is kept as written. This stream's own open line is taken out,
  // because the stream still holds its text and writes it again below with this chunk's changes.
  if (_open && _open->stream != key) closeOpenLine();
  if (_open) dropOpenRecord();
  TerminalStream& stream = _streams[key];
  const auto done = [&](const QString& text, const QList<TerminalSpan>& spans) { appendLine(text, spans, type); };

  // Plain text, which is nearly all output, goes into the store whole lines at a time; only
  // the line it completes and the line it leaves open pass through the stream.
  if (stream.holdsOnlyText() && TerminalStream::isPlain(chunk)) {
    const qsizetype firstFeed = chunk.indexOf(u'\n');
    // The first line feed completes the line the stream holds, so that part goes through the
    // stream to join it.
    if (!stream.openText().isEmpty() && firstFeed >= 0) {
      stream.feed(chunk.first(firstFeed + 1), done);
      chunk = chunk.sliced(firstFeed + 1);
    }
    if (stream.openText().isEmpty()) {
      const qsizetype lastFeed = chunk.lastIndexOf(u'\n');
      // Everything up to the last line feed goes straight into the store; with no line feed this
      // writes nothing, and the rest is left for the stream.
      append(chunk.first(lastFeed + 1).toUtf8(), type, Split::atLineFeeds);
      chunk = chunk.sliced(lastFeed + 1);
    }
  }
  stream.feed(chunk, done);

  if (!stream.openText().isEmpty()) {
    appendLine(stream.openText(), stream.openSpans(), type);
    // Stored now so views show it, and remembered so the next chunk of this stream can replace it.
    _open = Open{key, _lineCount - 1, _lastRecordStart};
  }
  emit changed();
}

void TerminalController::closeOpenLine() {
  if (!_open) return;
  // The record already holds the text, so the stream only forgets it instead of handing it over a
  // second time.
  _streams[_open->stream].closeLine([](const QString&, const QList<TerminalSpan>&) {});
  _open.reset();
}

void TerminalController::dropOpenRecord() {
  // Undoes writeLine for the last record: the index entry, type run and spans that began at it go
  // too. The open line is always the last record, since every other append closes it first.
  _text.resize(_open->start);
  --_lineCount;
  if (_lineCount % kIndexStep == 0) _indexedStarts.removeLast();
  if (_typeRuns.back().firstLine == _lineCount) _typeRuns.removeLast();
  _spans.erase(_lineCount);
  _open.reset();
}

void TerminalController::markDone(int code, quintptr source) {
  endRun(source, QStringLiteral("Process exited with code %1").arg(code),
         code == 0 ? TerminalLineType::info : TerminalLineType::stderr);
  emit runEnded(code, _stopping);
}

void TerminalController::markStopped(int code, quintptr source) {
  endRun(source, QStringLiteral("Process stopped"), TerminalLineType::info);
  emit runEnded(code, true);
}

void TerminalController::endRun(quintptr source, const QString& exitLine, TerminalLineType type) {
  // Both streams of the run are forgotten with any style or half-read sequence they held; any
  // other open line is then closed, so the exit line never follows an open record.
  for (TerminalLineType streamType : {TerminalLineType::stdout, TerminalLineType::stderr}) {
    if (_open && _open->stream == StreamKey{source, streamType}) closeOpenLine();
    _streams.erase(StreamKey{source, streamType});
  }
  closeOpenLine();
  if (_runs > 0) --_runs;
  append(exitLine.toUtf8(), type, Split::no);
  emit changed();
}

void TerminalController::stop() {
  if (!isRunning()) return;
  _stopping = true;
  emit changed();
  emit stopRequested();
}

void TerminalController::clear() {
  // Closing first keeps _open from pointing into the emptied store; the streams stay, so a run
  // still going keeps its style.
  closeOpenLine();
  _text.clear();
  _indexedStarts.clear();
  _typeRuns.clear();
  _spans.clear();
  _lineCount = 0;
  emit changed();
}

void TerminalController::addLines(QByteArrayView utf8, TerminalLineType type) {
  closeOpenLine();
  append(utf8, type, Split::atLineFeeds);
  emit changed();
}

void TerminalController::append(QByteArrayView utf8, TerminalLineType type, Split split) {
  // Room for the worst case at once, written in place: no length takes more bytes than the
  // line it stands before, save the one byte of an empty line.
  const qsizetype used = _text.size();
  _text.resize(used + 2 * utf8.size() + 1);
  // Nothing resizes _text while writing, so base and out stay valid; the resize at the end trims
  // the unused room.
  char* const base = _text.data();
  char* out = base + used;
  auto writeLine = [&](QByteArrayView line) {
    if (_lineCount % kIndexStep == 0) _indexedStarts.append(out - base);
    _lastRecordStart = out - base;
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
      // Empty pieces from a leading or doubled line feed are skipped; text after the last feed
      // still becomes a line.
      if (end > start) writeLine(utf8.sliced(start, end - start));
      start = end + 1;
    }
  }
  _text.resize(out - base);
}

}  // namespace gui
