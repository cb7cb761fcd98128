// Screenshots of how a run is chosen and followed beyond the plain press: the variant menu
// of a command, a link in the console under the pointer, and the push panel with machines
// in every state while convoy (a stand-in that streams) still runs.

#include "screenshots_runs.h"

#include "gui/widgets/push_panel.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/terminal_line_view.h"
#include "gui_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <cstdio>

namespace shots {
namespace {

using gui::test::runUntil;

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(150);
}

bool save(const QPixmap& shot, const QString& path) {
  const bool ok = !shot.isNull() && shot.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// The window's area of the screen, with what floats over it (menus, dialogs).
QPixmap screenOf(QWidget* window) {
  const QRect frame = window->frameGeometry();
  return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

template <typename T, typename Match>
T* find(QWidget* root, Match match) {
  for (T* candidate : root->findChildren<T*>())
    if (!candidate->isHidden() && match(candidate)) return candidate;
  return nullptr;
}

}  // namespace

void prepareRunsWorld(const QString& root, const QString& project) {
  gui::test::writeFile(project + "/.project/build.release.sh", "#!/usr/bin/env bash\necho release build\n");
  gui::test::writeFile(project + "/.project/build.debug.sh", "#!/usr/bin/env bash\necho debug build\n");
  // A convoy that lists three machines and a group, and streams: one machine ends well, one
  // fails, one goes on.
  const QString convoy = root + "/convoy-stand-in";
  gui::test::writeFile(convoy,
                       "#!/bin/bash\n"
                       "case \"$1\" in\n"
                       "hosts) printf 'db-1     /srv/db\\nweb-1    /srv/app\\nweb-2    /srv/app\\nweb      group: web-1, "
                       "web-2\\n' ;;\n"
                       "exec)\n"
                       "  echo 'web-1: Already up to date.'; echo 'db-1: Updating 3f2a1c0..9b81d44'\n"
                       "  echo 'web-2: error: Your local changes would be overwritten by merge' >&2\n"
                       "  echo 'web-2: failed: exit status 1'\n"
                       "  echo 'web-1: Reinstalled velmora-web 2.4.1'\n"
                       "  echo 'db-1: Fast-forward'; echo 'db-1:  src/app.ts | 12 ++++++------'\n"
                       "  sleep 100 ;;\n"
                       "esac\n");
  QFile::setPermissions(convoy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("CONVOY_BIN", convoy.toUtf8());
}

void shootRuns(QWidget* window, const QString& form, const QString& out, int& failures) {
  auto check = [&](bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "screenshots: %s\n", what);
    ++failures;
  };

  // The variant menu, opened from the button beside the chip.
  auto* variants = find<QToolButton>(window, [](QToolButton* b) { return b->toolTip() == "Choose the variant of build"; });
  check(variants != nullptr, "no variant button beside build");
  if (variants) {
    QTest::mouseClick(variants, Qt::LeftButton, {}, variants->rect().center());
    check(runUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000),
          "the variant menu did not open");
    settle();
    check(save(screenOf(window), out + "/" + form + "-variant-menu.png"), "variant menu screenshot");
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    settle();
  }

  // The address in the server's output, under the pointer.
  auto* console = window->findChild<gui::TerminalConsole*>();
  auto* list = console->findChild<gui::TerminalLineView*>();
  QAbstractItemModel* rows = list->model();
  int row = -1;
  for (int i = rows->rowCount() - 1; i >= 0 && row < 0; --i)
    if (rows->index(i, 0).data().toString().contains("http://localhost:8000")) row = i;
  check(row >= 0, "no address in the console");
  if (row >= 0) {
    list->scrollTo(rows->index(row, 0), QAbstractItemView::PositionAtCenter);
    settle();
    const QString text = rows->index(row, 0).data().toString();
    const QRect rect = list->visualRect(rows->index(row, 0));
    const QPoint at(int((text.indexOf("http") + 6) * list->charWidth()), rect.center().y());
    QTest::mouseMove(list->viewport(), at);
    settle();
    check(list->viewport()->cursor().shape() == Qt::PointingHandCursor, "the address is not a link");
    check(save(window->grab(), out + "/" + form + "-console-link.png"), "link screenshot");
    QTest::mouseMove(list->viewport(), QPoint(2, 2));
    // Back to following the output, as the shots after these expect.
    QTest::keyClick(list, Qt::Key_End);
    settle();
  }

  // The push panel with a run under way.
  auto* push = find<QPushButton>(window, [](QPushButton* b) { return b->text() == "Push"; });
  check(push != nullptr, "no Push button");
  if (!push) return;
  QTest::mouseClick(push, Qt::LeftButton, {}, push->rect().center());
  auto* panel = window->findChild<gui::PushPanel*>();
  check(panel != nullptr, "no push panel");
  if (!panel) return;
  auto* choices = panel->findChild<QListWidget*>("choices");
  check(runUntil([&] { return choices->count() == 4; }, 10000), "the machines were not listed");
  choices->item(0)->setCheckState(Qt::Checked);
  choices->item(3)->setCheckState(Qt::Checked);
  settle();
  check(save(screenOf(window), out + "/" + form + "-push-choose.png"), "push choice screenshot");
  auto* start = find<QPushButton>(panel, [](QPushButton* b) { return b->text() == "Push"; });
  QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
  auto* output = panel->findChild<QPlainTextEdit*>();
  check(runUntil([&] { return output->toPlainText().contains("src/app.ts"); }, 10000), "no push output");
  panel->findChild<QListWidget*>("machines")->setCurrentRow(3);
  settle();
  check(save(screenOf(window), out + "/" + form + "-push.png"), "push screenshot");
  panel->close();
  settle();
}

}  // namespace shots
