#pragma once
// "Push" for the active project: the machines and groups of convoy's inventory to pick from,
// then `projects push` on them with each machine's state (waiting, running, ok, failed, timed
// out, stopped) and its own lines as they arrive, and Stop. The run goes through the process
// service like every other, so the window never waits for it.

#include "gui/services/push_progress.h"
#include "gui/services/terminal_controller.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace gui {

class PushPanel : public QDialog {
  Q_OBJECT

 public:
  // Opens for the project `name` in `folder` and reads convoy's machines at once.
  PushPanel(const QString& name, const QString& folder, QWidget* parent = nullptr);
  ~PushPanel() override;

  // The run's progress once it has started, else null.
  const PushProgress* progress() const { return _progress.get(); }
  bool isRunning() const { return _terminal->isRunning(); }

 signals:
  // The listing of the machines has been read (or could not be).
  void hostsListed();
  // The run's state changed: a machine's state, a line, or its end.
  void progressed();

 private:
  void _listHosts();
  void _push();
  void _readOutput();
  void _redrawMachines();
  void _showLines();
  void _updateChoice();

  QString _folder;
  ConvoyInventory _inventory;
  std::shared_ptr<TerminalController> _terminal;
  std::unique_ptr<PushProgress> _progress;
  qsizetype _linesRead = 0;
  QStringList _allLines;

  QStackedWidget* _pages;
  QLabel* _status;
  QListWidget* _choices;
  QPushButton* _pushButton;
  QListWidget* _machines;
  QPlainTextEdit* _output;
  QLabel* _summary;
  QPushButton* _stop;
};

}  // namespace gui
