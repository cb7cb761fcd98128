#pragma once
// One output stream of a run as a terminal would show it: text that is not yet ended by a
// line feed stays open and is completed by the next chunk; a carriage return takes the
// cursor back to the start of the open line, so a progress bar rewrites it; SGR sequences
// (colours, bold, dim, italic, underline, reverse) give the text its style; every other
// escape or control sequence is taken out. What comes out is plain text plus style spans,
// so that copying and finding never see an escape.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

namespace gui {

struct TerminalStyle {
  enum Flag : std::uint8_t { bold = 1, dim = 2, italic = 4, underline = 8, reverse = 16 };
  // Colours as 0xAARRGGBB; alpha 0 is the line's own colour (or, for the background, none).
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  std::uint8_t flags = 0;

  bool isPlain() const { return foreground == 0 && background == 0 && flags == 0; }
  bool operator==(const TerminalStyle&) const = default;
};

// `length` characters from `start` of a line's text in `style`.
struct TerminalSpan {
  int start;
  int length;
  TerminalStyle style;

  bool operator==(const TerminalSpan&) const = default;
};

class TerminalStream {
 public:
  // A finished line: its text and the spans of its styled characters (empty when none is).
  using LineDone = std::function<void(const QString& text, const QList<TerminalSpan>& spans)>;

  // Whether `chunk` holds nothing but printable text, tabs and line feeds.
  static bool isPlain(QStringView chunk);

  // Takes `chunk` in; every line it ends goes to `done`.
  void feed(QStringView chunk, const LineDone& done);

  // Nothing is held: no open line, no partly read sequence, no style in force. A plain chunk
  // then needs no reading character by character.
  bool isClean() const { return _line.isEmpty() && _state == State::ground && _style.isPlain(); }
  // Only the open line is held (no sequence half read, no style in force).
  bool holdsOnlyText() const { return _state == State::ground && _style.isPlain(); }

  const QString& openText() const { return _line; }
  QList<TerminalSpan> openSpans() const;
  // Hands the open line over as finished (when it holds any text) and starts a new one; the
  // style in force stays.
  void closeLine(const LineDone& done);

 private:
  enum class State : std::uint8_t { ground, escape, escapeIntermediate, csi, string, stringEscape };
  // A sequence longer than this is no sequence a terminal would know: it is dropped.
  static constexpr qsizetype kMaxParameters = 256;

  void put(QChar c);
  // Backspace: one character back, a pair outside the basic plane being one.
  void stepBack();
  void endLine(const LineDone& done);
  void applySgr();
  void applyCsi(QChar final);

  QString _line;
  int _cursor = 0;
  // The style of each character of _line; empty while every one is plain.
  std::vector<TerminalStyle> _styles;
  TerminalStyle _style;
  State _state = State::ground;
  QString _parameters;
};

}  // namespace gui
