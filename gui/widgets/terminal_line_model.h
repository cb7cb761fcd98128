#pragma once
// The terminal's lines as rows of a list view. A line longer than the view is wide wraps onto
// as many rows as it needs, cut at a fixed number of characters (the console's font is
// monospace), so that every row has the same height.
//
// A run can add a million lines in a second, too many to read each one as it arrives. So a
// line is measured only once it is about to be seen (measure()); until then it counts as one
// row, and a long one gains its further rows when it is measured. Rows are read from the
// controller only when drawn.

#include "gui/models/terminal_line.h"
#include "gui/services/terminal_controller.h"

#include <QAbstractListModel>
#include <QColor>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace gui {

// A place between two characters of the terminal's text: the line, and the column in it as
// shown, tabs expanded. It stays with its line however the rows are cut and whatever comes
// after it.
struct TextPosition {
  qsizetype line = 0;
  int column = 0;
  auto operator<=>(const TextPosition&) const = default;
};

class TerminalLineModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The index of the line a row shows, for finding a line's rows.
  static constexpr int LineIndexRole = Qt::UserRole + 1;
  // The row's styled stretches (QList<TerminalSpan>, columns counted from the row's start,
  // tabs expanded); empty for a plain row.
  static constexpr int SpansRole = Qt::UserRole + 2;
  static constexpr int kTabWidth = 8;

  TerminalLineModel(const TerminalController& controller, std::function<QColor(TerminalLineType)> color,
                    QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Catches up with the controller: its new lines become new rows. With `cleared` (the
  // controller was emptied since the last call) every row is dropped and made anew.
  void sync(bool cleared);

  // Measures the lines shown in rows [firstRow, lastRow] that are not yet measured, adding
  // the further rows of those that wrap.
  void measure(int firstRow, int lastRow);

  // Cuts rows after `columns` characters (at least 1); a change re-cuts every measured line.
  // Answers whether the cut changed.
  bool setColumns(int columns);

  // The text from `from` to `to` as the lines hold it (tabs as tabs), lines joined by line
  // feeds: a wrapped line is one line however many rows it takes.
  QString text(TextPosition from, TextPosition to) const;

  // Where `row` starts: its line and the column its text begins at.
  TextPosition placeOf(int row) const;
  // The row that shows `position`.
  qsizetype rowOf(TextPosition position) const;
  // The line as shown, tabs expanded.
  QString displayText(qsizetype line) const;
  qsizetype lineCount() const { return _lines; }
  int columns() const { return _columns; }
  // Measures `line`, so that its rows are where they will stay.
  void measureLine(qsizetype line);

 private:
  // A measured line that takes more than one row.
  struct Wrapped {
    qsizetype line;
    qsizetype firstRow;
    qsizetype extraRows;
  };

  // The line and which of its rows `row` is.
  std::pair<qsizetype, qsizetype> locate(qsizetype row) const;
  qsizetype extraRowsFor(int width) const;
  // The row where `line` starts.
  qsizetype firstRowOf(qsizetype line) const;
  // Rebuilds the wrapping table from the measured widths.
  void rewrap();
  // Forgets what was measured of `line`, whose text has changed, and redraws its row.
  void forget(qsizetype line);

  const TerminalController& _controller;
  std::function<QColor(TerminalLineType)> _color;
  // Characters of each measured line once tabs are expanded. Only lines that were on screen
  // are here, so a flood of output adds nothing per line.
  std::map<qsizetype, int> _widths;
  std::vector<Wrapped> _wrapped;
  qsizetype _lines = 0;
  qsizetype _rows = 0;
  // The line that was still open at the last sync: it may have changed since.
  std::optional<qsizetype> _open;
  int _columns = 1 << 20;
};

// The line's text with each tab expanded to spaces up to the next tab stop.
QString expandTabs(const QString& text);
// The characters of `text` whose shown column (tabs expanded) lies in [from, to).
QString sliceColumns(const QString& text, int from, int to);
// `spans` of `text` as shown columns (tabs expanded), cut to [from, from + count) and counted
// from `from`.
QList<TerminalSpan> spanColumns(const QString& text, const QList<TerminalSpan>& spans, int from, int count);

}  // namespace gui
