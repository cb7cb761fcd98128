/*
 * Holds a window's close while the terminal controller still has runs going. It watches the screen
 * to find its window when it shows, filters that window's Close events, and asks once whether to
 * quit. Choosing Quit stops the runs and sets _quitting; when runEnded then finds nothing running,
 * it closes the window again and the close goes through. Ctrl+Q closes the screen's window through
 * the same check.
 */
#include "gui/widgets/quit_guard.h"

#include "gui/services/terminal_controller.h"
#include "gui/widgets/dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QWidget>

namespace gui {

QuitGuard::QuitGuard(QWidget* screen, TerminalController& terminal)
    : QObject(screen), _screen(screen), _terminal(terminal) {
  // The screen may be placed in its window after this: the window is found when it shows.
  screen->installEventFilter(this);
  auto* quit = new QAction(screen);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setShortcutContext(Qt::WindowShortcut);
  screen->addAction(quit);
  connect(quit, &QAction::triggered, this, [this] { _screen->window()->close(); });
  connect(&_terminal, &TerminalController::runEnded, this, [this] {
    if (_quitting && !_terminal.isRunning() && _window) _window->close();
  });
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _screen && event->type() == QEvent::Show && _screen->window() != _window) {
    if (_window) _window->removeEventFilter(this);
    _window = _screen->window();
    // When the screen is itself the window, it is already filtered.
    if (_window != _screen) _window->installEventFilter(this);
  }
  if (watched == _window && event->type() == QEvent::Close && _terminal.isRunning()) {
    // While the question is open or the runs are stopping, further closes are swallowed without
    // asking again.
    event->ignore();
    if (!_quitting && !_asking) ask();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void QuitGuard::ask() {
  _asking = true;
  // One run gets the singular text; any other count is written into the plural one.
  const int runs = _terminal.runCount();
  const QString text = runs == 1 ? QStringLiteral("A command is still running. Quitting stops it.")
                                 : QStringLiteral("%1 commands are still running. Quitting stops them.").arg(runs);
  // The guard may be destroyed before the answer comes, so the callback checks it first.
  QPointer<QuitGuard> self(this);
  showQuestionDialog(_window, QStringLiteral("Quit while running?"), text, QStringLiteral("Cancel"),
                     QStringLiteral("Quit"), [self](bool quit) {
                       if (!self) return;
                       self->_asking = false;
                       if (!quit) return;
                       // The runs may have ended while the question was open.
                       if (!self->_terminal.isRunning()) return void(self->_window->close());
                       self->_quitting = true;
                       self->_terminal.stop();
                     });
}

}  // namespace gui
