/*
 * Searches the controller's lines in slices run by a zero-interval timer. find resets everything
 * and starts the timer. Each searchSlice visits lines from _searched onward and appends matches in
 * line order, then column order, until its time is spent or the cap is reached. The first slice
 * that finds matches picks the current one at or after the origin. sync rewinds over the line that
 * was open so it is searched again, and restarts the timer when lines wait. matchesOn and the
 * erase in sync rely on _matches being sorted by line.
 */
#include "gui/widgets/terminal_search.h"

#include "gui/widgets/terminal_line_model.h"

#include <algorithm>
#include <utility>

namespace gui {

TerminalSearch::TerminalSearch(const TerminalController& controller, QObject* parent)
    : QObject(parent), _controller(controller) {
  // Each slice runs as soon as the event loop has handled what waits for it.
  _slice.setInterval(0);
  _slice.callOnTimeout(this, &TerminalSearch::searchSlice);
}

void TerminalSearch::find(const QString& needle, qsizetype origin, Qt::CaseSensitivity sensitivity) {
  _needle = needle;
  _sensitivity = sensitivity;
  _origin = origin;
  _matches.clear();
  _current.reset();
  _searched = 0;
  // With an empty needle the timer stays stopped, so the search counts as complete with no
  // matches.
  _slice.stop();
  if (!_needle.isEmpty()) _slice.start();
  emit changed();
}

std::span<const TerminalSearch::Match> TerminalSearch::matchesOn(qsizetype line) const {
  // Binary search by line on the sorted matches, then the end of that line's run; a line without
  // matches gives an empty span.
  auto first = std::lower_bound(_matches.begin(), _matches.end(), line,
                                [](const Match& m, qsizetype l) { return m.line < l; });
  auto last = std::find_if(first, _matches.end(), [line](const Match& m) { return m.line != line; });
  return {first, last};
}

void TerminalSearch::searchSlice() {
  QElapsedTimer clock;
  clock.start();
  const qsizetype before = count();
  // Searching resumes one needle length past each match, so matches do not overlap: "aa" in "aaaa"
  // is found at 0 and 2.
  const qsizetype step = std::max<qsizetype>(_needle.size(), 1);
  _controller.visitLines(_searched, [&](qsizetype line, const QString& text) {
    const QString shown = expandTabs(text);
    for (qsizetype at = shown.indexOf(_needle, 0, _sensitivity); at >= 0 && !isCapped();
         at = shown.indexOf(_needle, at + step, _sensitivity))
      _matches.push_back({line, int(at)});
    _searched = line + 1;
    // The clock is read every so many lines: reading it costs more than a short line.
    return !isCapped() && (line % 256 != 0 || clock.elapsed() < kSliceMs);
  });
  // Stopping the timer is what makes isComplete() true.
  if (isCapped() || _searched >= _controller.lineCount()) _slice.stop();

  if (!_current && count() > before) {
    // Only this slice's new matches are looked at. With none at or after the origin yet, the
    // choice waits, and falls to the first match once the search is complete.
    auto atOrigin = std::lower_bound(_matches.begin() + before, _matches.end(), _origin,
                                     [](const Match& m, qsizetype l) { return m.line < l; });
    if (atOrigin != _matches.end()) return setCurrent(atOrigin - _matches.begin());
  }
  if (!_current && isComplete() && count() > 0) return setCurrent(0);
  if (count() > before || isComplete()) emit changed();
}

void TerminalSearch::setCurrent(qsizetype index) {
  _current = index;
  emit changed();
  emit currentChanged();
}

void TerminalSearch::next() {
  if (count() == 0) return;
  if (!_current) return setCurrent(0);
  if (*_current + 1 < count()) return setCurrent(*_current + 1);
  // Before completion the last match stays current, since later ones may still be found.
  if (isComplete()) setCurrent(0);
}

void TerminalSearch::previous() {
  if (count() == 0) return;
  if (!_current) return setCurrent(count() - 1);
  if (*_current > 0) return setCurrent(*_current - 1);
  if (isComplete()) setCurrent(count() - 1);
}

void TerminalSearch::sync(bool cleared) {
  // Remembers the controller's open line for the next call and compares with the previous one.
  const std::optional<qsizetype> wasOpen = std::exchange(_open, _controller.openLine());
  if (cleared) {
    _matches.clear();
    _current.reset();
    _searched = 0;
    emit changed();
  } else if (wasOpen && *wasOpen < _searched) {
    // The line that was open may have grown or been rewritten: it is searched again.
    auto first = std::lower_bound(_matches.begin(), _matches.end(), *wasOpen,
                                  [](const Match& m, qsizetype l) { return m.line < l; });
    _matches.erase(first, _matches.end());
    // A current index past the matches that remain is dropped.
    if (_current && *_current >= count()) _current.reset();
    _searched = *wasOpen;
    emit changed();
  }
  // Lines left to search restart the slices.
  if (!_needle.isEmpty() && !isCapped() && _searched < _controller.lineCount() && !_slice.isActive()) _slice.start();
}

}  // namespace gui
