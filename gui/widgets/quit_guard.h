#pragma once
// Closing the window while runs are going asks first, whichever way it is closed: the
// frame's button, the desktop, or Ctrl+Q (which closes the window the same way). Quitting
// then stops every run as Stop does, and the window closes once the last one has ended.

#include <QObject>
#include <QPointer>

class QWidget;

namespace gui {

class TerminalController;

class QuitGuard : public QObject {
  Q_OBJECT

 public:
  // Guards the window that `screen` is shown in (a child of `screen`); `terminal` tells
  // whether runs are going and stops them.
  QuitGuard(QWidget* screen, TerminalController& terminal);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ask();

  QWidget* _screen;
  TerminalController& _terminal;
  QPointer<QWidget> _window;
  bool _asking = false;
  // Quitting was confirmed: the window closes when the runs have ended.
  bool _quitting = false;
};

}  // namespace gui
