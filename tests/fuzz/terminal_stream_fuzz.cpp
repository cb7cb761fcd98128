// A run's output as the console reads it, bytes from any program: no control character or
// escape ever reaches a line; every style span lies inside its line, in order, without
// overlap; how the pipe splits the bytes into chunks changes nothing (the text decoded in
// pieces is the text decoded whole); a line feed outside a title or device string always
// ends a line; and the console's store, with its short way for plain text, holds the very
// lines the stream gives.

#include "gui/services/terminal_controller.h"
#include "gui/services/terminal_stream.h"
#include "gui/services/utf8_chunks.h"
#include "tests/fuzz/fuzz_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <iterator>

namespace {

struct Line {
  QString text;
  QList<gui::TerminalSpan> spans;
  bool operator==(const Line&) const = default;
};

struct Read {
  QList<Line> lines;  // the finished lines, then the open one when it holds text
  qsizetype lineFeedsEnded = 0;
};

// The chunks the bytes arrive in: `step` bytes each (the whole input when 0).
QList<QByteArrayView> chunks(QByteArrayView bytes, qsizetype step) {
  if (step == 0) return {bytes};
  QList<QByteArrayView> parts;
  for (qsizetype at = 0; at < bytes.size(); at += step) parts.append(bytes.sliced(at, std::min(step, bytes.size() - at)));
  return parts;
}

Read readStream(const QList<QByteArrayView>& parts) {
  gui::Utf8Chunks decoder;
  gui::TerminalStream stream;
  Read read;
  const auto done = [&read](const QString& text, const QList<gui::TerminalSpan>& spans) {
    read.lines.append({text, spans});
    ++read.lineFeedsEnded;
  };
  for (QByteArrayView part : parts) stream.feed(decoder.take(part), done);
  stream.feed(decoder.finish(), done);
  if (!stream.openText().isEmpty()) read.lines.append({stream.openText(), stream.openSpans()});
  return read;
}

QList<Line> readController(const QList<QByteArrayView>& parts) {
  gui::Utf8Chunks decoder;
  gui::TerminalController terminal;
  for (QByteArrayView part : parts) terminal.addOutput(decoder.take(part));
  terminal.addOutput(decoder.finish());
  QList<Line> lines;
  for (qsizetype i = 0; i < terminal.lineCount(); ++i) {
    const QList<gui::TerminalSpan>* spans = terminal.spansAt(i);
    lines.append({terminal.textAt(i), spans ? *spans : QList<gui::TerminalSpan>()});
  }
  return lines;
}

bool shownWhole(const Line& line) {
  const bool noControl = std::none_of(line.text.begin(), line.text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f);
  });
  int end = 0;
  for (const gui::TerminalSpan& span : line.spans) {
    if (span.start < end || span.length <= 0 || span.start + span.length > line.text.size() || span.style.isPlain())
      return false;
    end = span.start + span.length;
  }
  return noControl;
}

// Whether the text may open a title, hyperlink or device string, in which a line feed is
// part of the string.
bool mayHoldString(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i)
    if (text[i] == QChar(0x1b) && QStringView(u"]PX^_").contains(text[i + 1])) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(data, qsizetype(size));
  const Read whole = readStream(chunks(bytes, 0));

  for (const Line& line : whole.lines) fuzz::require(shownWhole(line), "a line holds a control character or a stray span");
  for (qsizetype step : {qsizetype(1), qsizetype(size % 13 + 2)})
    fuzz::require(readStream(chunks(bytes, step)).lines == whole.lines, "the chunks the bytes came in changed the lines");

  const QString text = QString::fromUtf8(bytes);
  for (qsizetype step : {qsizetype(1), qsizetype(size % 5 + 2)}) {
    gui::Utf8Chunks decoder;
    QString pieces;
    for (QByteArrayView part : chunks(bytes, step)) pieces += decoder.take(part);
    fuzz::require(pieces + decoder.finish() == text, "text decoded in pieces differs from the text decoded whole");
  }
  if (!mayHoldString(text))
    fuzz::require(whole.lineFeedsEnded == text.count(u'\n'), "a line feed did not end its line");

  QList<Line> shown;
  std::copy_if(whole.lines.begin(), whole.lines.end(), std::back_inserter(shown), [](const Line& l) { return !l.text.isEmpty(); });
  for (qsizetype step : {qsizetype(0), qsizetype(size % 7 + 1)})
    fuzz::require(readController(chunks(bytes, step)) == shown, "the console holds other lines than the stream gives");
  return 0;
}
