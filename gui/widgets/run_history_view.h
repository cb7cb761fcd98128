#pragma once
// The list of a project's runs beside the console's lines: newest first, each with its result
// mark and colour, its command line, when it started and how long it took. Choosing a run
// asks for its output; its context menu runs it again or clears the history.

#include "gui/services/run_history.h"

#include <QWidget>

#include <optional>

class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace gui {

class RunHistoryView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 260;

  explicit RunHistoryView(QWidget* parent = nullptr);

  // Shows `entries` (newest first), with the run `current` marked as the one shown.
  void setEntries(const QList<RunEntry>& entries, const std::optional<QString>& current);
  QListWidget* list() const { return _list; }

  // The command line as the list shows it: a program named by its full path (the tool, as
  // the grid runs it) shows by its file name, so that the command names fit; the tooltip has
  // the whole line.
  static QString shownCommand(const QString& line);
  // "Passed", "Failed (exit code 2)", "Stopped" or "Running".
  static QString resultText(const RunEntry& entry);
  // "850 ms", "12.4 s", "3 min 05 s", "1 h 02 min".
  static QString durationText(qint64 ms);

 signals:
  void chosen(const QString& id);
  void runAgain(const QString& id);
  void clearRequested();

 private:
  void _showMenu(const QPoint& at);

  QListWidget* _list;
  QToolButton* _clear;
  bool _filling = false;
};

}  // namespace gui
