#include "gui/services/terminal_stream.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace gui {
namespace {

constexpr QChar kEscape(0x1b);
constexpr QChar kBell(0x07);

constexpr std::uint32_t rgb(int r, int g, int b) {
  return 0xff000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// The sixteen colours of SGR 30–37 and 90–97, tuned to be read on the console's dark panel.
constexpr std::array<std::uint32_t, 16> kBasic = {
    0xff000000, 0xffcd3131, 0xff0dbc79, 0xffe5e510, 0xff2472c8, 0xffbc3fbc, 0xff11a8cd, 0xffe5e5e5,
    0xff666666, 0xfff14c4c, 0xff23d18b, 0xfff5f543, 0xff3b8eea, 0xffd670d6, 0xff29b8db, 0xffffffff,
};

std::uint32_t paletteColour(int index) {
  if (index < 16) return kBasic[size_t(index)];
  if (index < 232) {
    static constexpr std::array<int, 6> kLevel = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return rgb(kLevel[size_t(cube / 36)], kLevel[size_t(cube / 6 % 6)], kLevel[size_t(cube % 6)]);
  }
  const int grey = 8 + 10 * (index - 232);
  return rgb(grey, grey, grey);
}

bool isControl(QChar c) {
  const char16_t u = c.unicode();
  return (u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7f && u <= 0x9f);
}

}  // namespace

bool TerminalStream::isPlain(QStringView chunk) {
  return std::none_of(chunk.begin(), chunk.end(), isControl);
}

void TerminalStream::put(QChar c) {
  if (_cursor < _line.size()) {
    // A character outside the basic plane takes two cells; one written over its first cell
    // takes its second too, so that no half of a pair is left behind.
    if (_line[_cursor].isHighSurrogate() && !c.isHighSurrogate() && _cursor + 1 < _line.size() &&
        _line[_cursor + 1].isLowSurrogate()) {
      _line.remove(_cursor + 1, 1);
      if (_styles.size() > size_t(_cursor + 1)) _styles.erase(_styles.begin() + _cursor + 1);
    }
    _line[_cursor] = c;
  } else {
    _line.append(c);
  }
  if (!_style.isPlain() && _styles.empty()) _styles.resize(size_t(_line.size()));
  if (!_styles.empty()) {
    if (_styles.size() < size_t(_line.size())) _styles.resize(size_t(_line.size()));
    _styles[size_t(_cursor)] = _style;
  }
  ++_cursor;
}

void TerminalStream::stepBack() {
  _cursor = std::max(0, _cursor - 1);
  if (_cursor > 0 && _cursor < _line.size() && _line[_cursor].isLowSurrogate() && _line[_cursor - 1].isHighSurrogate())
    --_cursor;
}

void TerminalStream::endLine(const LineDone& done) {
  done(_line, openSpans());
  _line.clear();
  _styles.clear();
  _cursor = 0;
}

void TerminalStream::closeLine(const LineDone& done) {
  if (_line.isEmpty()) return;
  endLine(done);
}

QList<TerminalSpan> TerminalStream::openSpans() const {
  QList<TerminalSpan> spans;
  for (size_t i = 0; i < _styles.size(); ++i) {
    if (_styles[i].isPlain()) continue;
    if (!spans.isEmpty() && spans.back().style == _styles[i] && spans.back().start + spans.back().length == int(i))
      ++spans.back().length;
    else
      spans.append({int(i), 1, _styles[i]});
  }
  return spans;
}

void TerminalStream::feed(QStringView chunk, const LineDone& done) {
  for (QChar c : chunk) {
    const char16_t u = c.unicode();
    // A line feed, return or backspace inside a sequence ends the sequence (one cut short by
    // `head -c` or a crash) and then acts: it never takes the line's end, nor the text of
    // the next line. Only a title or device string holds them as its text.
    if ((u == u'\n' || u == u'\r' || u == u'\b') && _state != State::string && _state != State::stringEscape) {
      _state = State::ground;
      if (u == u'\n') endLine(done);
      else if (u == u'\r') _cursor = 0;
      else stepBack();
      continue;
    }
    // Sequences are ASCII: a character beyond it ends one cut short and is shown as text, so
    // that a character outside the basic plane is never split from the second half of its pair.
    if (u >= 0x80 && (_state == State::escape || _state == State::escapeIntermediate || _state == State::csi))
      _state = State::ground;
    switch (_state) {
      case State::ground:
        if (c == kEscape) _state = State::escape;
        else if (u == 0x9b) {  // the one-character form of ESC [
          _parameters.clear();
          _state = State::csi;
        } else if (!isControl(c)) put(c);
        break;
      case State::escape:
        if (u == u'[') {
          _parameters.clear();
          _state = State::csi;
        } else if (u == u']' || u == u'P' || u == u'X' || u == u'^' || u == u'_') {
          // Title, hyperlink and device strings: everything up to the string's end goes.
          _state = State::string;
        } else if (u >= 0x20 && u <= 0x2f) {
          _state = State::escapeIntermediate;
        } else {
          _state = State::ground;
        }
        break;
      case State::escapeIntermediate:
        if (u < 0x20 || u > 0x2f) _state = State::ground;
        break;
      case State::csi:
        if (u >= 0x40 && u <= 0x7e) {
          applyCsi(c);
          _state = State::ground;
        } else if (u >= 0x20 && u <= 0x3f && _parameters.size() < kMaxParameters) {
          _parameters.append(c);
        } else {
          // Not a sequence after all (or one far too long): it is dropped whole.
          _state = u == kEscape.unicode() ? State::escape : State::ground;
        }
        break;
      case State::string:
        if (u == kBell.unicode()) _state = State::ground;
        else if (c == kEscape) _state = State::stringEscape;
        break;
      case State::stringEscape:
        _state = u == u'\\' ? State::ground : State::string;
        break;
    }
  }
}

void TerminalStream::applyCsi(QChar final) {
  if (final == u'm') return applySgr();
  // Erase in line: what the cursor has passed over by a carriage return is cleared.
  if (final == u'K') {
    const int mode = _parameters.isEmpty() ? 0 : _parameters.toInt();
    if (mode == 0) {
      _line.truncate(_cursor);
      if (_styles.size() > size_t(_cursor)) _styles.resize(size_t(_cursor));
    } else if (mode == 2) {
      _line.fill(u' ');
      if (!_styles.empty()) std::fill(_styles.begin(), _styles.end(), TerminalStyle());
    }
  }
}

void TerminalStream::applySgr() {
  // A private form (such as "?1h" mistaken for SGR) is no style.
  if (!_parameters.isEmpty() && !_parameters.front().isDigit() && _parameters.front() != u';' &&
      _parameters.front() != u':')
    return;
  QList<int> codes;
  for (const QString& part : _parameters.split(QChar(u';'))) {
    // Colon sub-parameters (38:2::r:g:b) read as the semicolon form, the colour space dropped.
    const QStringList sub = part.split(QChar(u':'));
    if (sub.size() >= 6 && sub[1] == u"2") codes << sub[0].toInt() << 2 << sub[3].toInt() << sub[4].toInt() << sub[5].toInt();
    else for (const QString& s : sub) codes << s.toInt();
  }
  if (codes.isEmpty()) codes << 0;
  auto setFlag = [this](std::uint8_t flag, bool on) { _style.flags = on ? (_style.flags | flag) : (_style.flags & ~flag); };
  for (qsizetype i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    // 38 and 48 take a palette index (5;n) or a colour (2;r;g;b).
    auto extended = [&]() -> std::uint32_t {
      if (i + 2 < codes.size() && codes[i + 1] == 5) {
        i += 2;
        return paletteColour(std::clamp(codes[i], 0, 255));
      }
      if (i + 4 < codes.size() && codes[i + 1] == 2) {
        const std::uint32_t colour = rgb(std::clamp(codes[i + 2], 0, 255), std::clamp(codes[i + 3], 0, 255),
                                 std::clamp(codes[i + 4], 0, 255));
        i += 4;
        return colour;
      }
      i = codes.size();
      return 0;
    };
    if (code == 0) _style = TerminalStyle();
    else if (code == 1) setFlag(TerminalStyle::bold, true);
    else if (code == 2) setFlag(TerminalStyle::dim, true);
    else if (code == 3) setFlag(TerminalStyle::italic, true);
    else if (code == 4) setFlag(TerminalStyle::underline, true);
    else if (code == 7) setFlag(TerminalStyle::reverse, true);
    else if (code == 22) setFlag(TerminalStyle::bold | TerminalStyle::dim, false);
    else if (code == 23) setFlag(TerminalStyle::italic, false);
    else if (code == 24) setFlag(TerminalStyle::underline, false);
    else if (code == 27) setFlag(TerminalStyle::reverse, false);
    else if (code >= 30 && code <= 37) _style.foreground = kBasic[size_t(code - 30)];
    else if (code == 38) _style.foreground = extended();
    else if (code == 39) _style.foreground = 0;
    else if (code >= 40 && code <= 47) _style.background = kBasic[size_t(code - 40)];
    else if (code == 48) _style.background = extended();
    else if (code == 49) _style.background = 0;
    else if (code >= 90 && code <= 97) _style.foreground = kBasic[size_t(code - 90 + 8)];
    else if (code >= 100 && code <= 107) _style.background = kBasic[size_t(code - 100 + 8)];
  }
}

}  // namespace gui
