#pragma once
// Finding a text in the terminal's lines, ignoring case or matching it. A run may hold millions of lines, so
// the search goes through them a slice at a time, each slice a few milliseconds, between
// which the window goes on drawing and answering. Lines that arrive later are searched as
// they come.

#include "gui/services/terminal_controller.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <span>
#include <vector>

namespace gui {

class TerminalSearch : public QObject {
  Q_OBJECT

 public:
  // Where a match starts; it runs for needle().size() columns. Columns are as shown, tabs
  // expanded.
  struct Match {
    qsizetype line;
    int column;
  };
  // How long one slice of the search may hold the event loop.
  static constexpr int kSliceMs = 8;
  // Matches kept at most; past that the search stops and the count says "or more".
  static constexpr qsizetype kMaxMatches = qsizetype(1) << 20;

  explicit TerminalSearch(const TerminalController& controller, QObject* parent = nullptr);

  // Starts searching for `needle` from the first line. The first match at or after line
  // `origin` becomes the current one (or, with none there, the first of all). An empty
  // needle finds nothing.
  void find(const QString& needle, qsizetype origin, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);
  const QString& needle() const { return _needle; }

  qsizetype count() const { return qsizetype(_matches.size()); }
  // Whether every line there is has been searched, or the matches kept reached kMaxMatches.
  bool isComplete() const { return !_slice.isActive(); }
  bool isCapped() const { return count() >= kMaxMatches; }
  std::optional<qsizetype> current() const { return _current; }
  Match match(qsizetype index) const { return _matches[size_t(index)]; }
  // The matches on `line`, leftmost first.
  std::span<const Match> matchesOn(qsizetype line) const;

  // Moves to the next or the previous match, round from the last to the first and back once
  // the search is complete.
  void next();
  void previous();

  // Catches up with the controller: new lines are searched; with `cleared` (the controller
  // was emptied since the last call) every match goes first.
  void sync(bool cleared);

 signals:
  // The matches or the current one changed.
  void changed();
  // A different match became the current one.
  void currentChanged();

 private:
  void searchSlice();
  void setCurrent(qsizetype index);

  const TerminalController& _controller;
  QString _needle;
  Qt::CaseSensitivity _sensitivity = Qt::CaseInsensitive;
  std::vector<Match> _matches;
  qsizetype _searched = 0;  // lines searched so far
  qsizetype _origin = 0;
  // The line that was still open at the last sync.
  std::optional<qsizetype> _open;
  std::optional<qsizetype> _current;
  QTimer _slice;
};

}  // namespace gui
