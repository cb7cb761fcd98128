// Screenshots of the GUI for a person to look at, in the light and the dark form: the setup
// screen, the home screen with a project selected and the console open after a coloured run,
// a command running with Stop in the console's header, the console with a selection, with
// its find bar and scrolled up with "↓ new output", the clone dialog with a filter over it,
// the project filter narrowing a long list, the closed console marking a failure, and the
// console with the run history beside it, an earlier run chosen.
// Writes <form>-<screen>.png into the folder given as argument.
// Runs the real host window on a real X display (Xvfb), the real tool and the ssh stand-in.

#include "gui/widgets/clone_dialog.h"
#include "gui/widgets/filter_chip.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/list_tile.h"
#include "gui/widgets/project_sidebar.h"
#include "gui/widgets/run_history_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/terminal_find_bar.h"
#include "gui/widgets/terminal_line_view.h"
#include "gui_test_support.h"
#include "host/main_app_window.h"
#include "screenshots_runs.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QAbstractItemView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cstdio>

namespace {

using gui::test::runUntil;
using gui::test::writeFile;

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "screenshots: %s\n", what);
  ++failures;
}

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(100);
}

void script(const QString& folder, const QString& name, const QString& help, const QString& body) {
  const QString path = folder + "/.project/" + name + ".sh";
  writeFile(path, ("#!/usr/bin/env bash\n# projects:help " + help + "\n" + body).toUtf8());
}

// A projects directory with a few projects, one of them with its own commands, and a
// Mercurial "server" with repositories.
void makeWorld(const QString& root) {
  const QString web = root + "/projects/velmora-web";
  QDir().mkpath(web + "/.project");
  script(web, "build", "Compiles the site",
         "echo 'Resolving dependencies…'\n"
         "for p in 10 40 70 100; do printf '\\rDownloading packages %3d%%' $p; sleep 0.05; done; echo\n"
         "printf '\\e[1mCompiling\\e[0m 42 modules \\e[2m(incremental)\\e[0m\\n'\n"
         "printf '\\e[33mwarning:\\e[0m src/legacy.ts uses a \\e[4mdeprecated\\e[0m API\\n' >&2\n"
         "printf 'Build \\e[38;5;39mfinished\\e[0m in \\e[38;2;255;160;0m3.2 s\\e[0m\\n'\n");
  script(web, "test", "Runs the unit tests",
         "echo 'Running 128 tests'\nprintf '\\e[42;30m PASS \\e[0m \\e[32m128 passed\\e[0m, \\e[31m0 failed\\e[0m\\n'\n");
  script(web, "package", "Builds the release archive", "echo packaged\n");
  script(web, "deploy", "Uploads the release", "echo 'Uploading release'\necho 'error: no credentials for the server' >&2\nexit 3\n");
  script(web, "lint", "Checks the code style", "echo clean\n");
  script(web, "run", "Starts the development server",
         "echo 'Starting the development server'\necho 'Listening on http://localhost:8000'\nsleep 100\n");
  shots::prepareRunsWorld(root, web);
  for (const char* name : {"api-server/.project", "design-system", "notes", "mobile-app/.project"})
    QDir().mkpath(root + "/projects/" + name);
  // Enough projects that the list scrolls and the filter has something to narrow.
  for (const char* area : {"billing", "search", "storefront", "analytics", "auth", "mail"})
    for (const char* part : {"service", "web", "worker", "infra"})
      QDir().mkpath(root + "/projects/" + area + "-" + part + (part[0] == 'w' ? "/.project" : ""));
  QDir().mkpath(root + "/projects/customer-portal-web-frontend-with-a-rather-long-name");
  for (const char* repo : {"api-server", "infra", "mobile-app", "website", "velmora-web", "-rf-archive", "data-lake"})
    QDir().mkpath(root + "/servers/hg.local/repos/" + repo);
  QDir().mkpath(root + "/home-setup");
  QDir().mkpath(root + "/home/.projects");
  writeFile(root + "/home/.projects/projects.yml",
            ("dir: " + root + "/projects\nhg_host: hg.local\nhg_root: repos\nactive: velmora-web\n").toUtf8());
}

template <typename T, typename Match>
T* find(QWidget* root, Match match) {
  for (T* candidate : root->findChildren<T*>())
    if (!candidate->isHidden() && match(candidate)) return candidate;
  return nullptr;
}

void click(QWidget* target) {
  if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

bool save(const QPixmap& shot, const QString& path) {
  const bool ok = !shot.isNull() && shot.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

void shoot(const QString& root, const QString& form, const QString& out) {
  qputenv("VELMORA_THEME", form.toUtf8());

  qputenv("HOME", (root + "/home-setup").toUtf8());
  {
    host::MainAppWindow window;
    window.show();
    check(QTest::qWaitForWindowExposed(&window), "the setup window did not show");
    settle();
    check(save(window.grab(), out + "/" + form + "-setup.png"), "setup screenshot");
  }

  qputenv("HOME", (root + "/home").toUtf8());
  host::MainAppWindow window;
  window.show();
  check(QTest::qWaitForWindowExposed(&window), "the home window did not show");
  settle();
  auto chip = [&](const QString& name) {
    return find<gui::FilterChip>(&window, [&](gui::FilterChip* c) { return c->label() == name; });
  };
  check(runUntil([&] { return chip("build") && chip("test"); }, 10000), "the project's commands are missing");
  click(chip("build"));
  click(chip("test"));
  click(find<QPushButton>(&window, [](QPushButton* b) { return b->text().startsWith("Run Selected"); }));
  auto* console = window.findChild<gui::TerminalConsole*>();
  // The header is the row with the arrow; a press there opens the console.
  QTest::mouseClick(console->findChild<gui::IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(200, 16));
  check(console->isExpanded(), "the console did not open");
  QAbstractItemModel* lines = console->findChild<QAbstractItemView*>()->model();
  check(runUntil([&] {
          const int n = lines->rowCount();
          return n > 0 && lines->index(n - 1, 0).data().toString().startsWith("Process exited");
        }),
        "the run did not end");
  // Two chips selected again, so that their badges show; the last one has the keyboard
  // focus, so that its ring shows on a chosen chip.
  click(chip("package"));
  click(chip("build"));
  window.activateWindow();
  QTest::qWaitForWindowActive(&window);
  chip("build")->setFocus(Qt::TabFocusReason);
  runUntil([&] { return console->height() == gui::TerminalConsole::openHeight(); });
  settle();
  check(save(window.grab(), out + "/" + form + "-home.png"), "home screenshot");

  // A command that goes on until it is stopped; "run" runs at once when pressed.
  click(chip("package"));
  click(chip("build"));
  click(find<QPushButton>(&window, [](QPushButton* b) { return b->text() == "run"; }));
  auto lastLineStarts = [&](const QString& text) {
    return runUntil([&] {
      const int n = lines->rowCount();
      return n > 0 && lines->index(n - 1, 0).data().toString().startsWith(text);
    });
  };
  check(lastLineStarts("Listening on"), "the server did not start");
  settle();
  check(save(window.grab(), out + "/" + form + "-running.png"), "running screenshot");
  click(find<QToolButton>(console, [](QToolButton* b) { return b->text() == "Stop"; }));
  check(lastLineStarts("Process stopped"), "the server did not stop");
  settle();
  shots::shootRuns(&window, form, out, failures);

  // Text selected from the middle of one line into the next.
  auto* list = console->findChild<gui::TerminalLineView*>();
  const int rowsShown = list->viewport()->height() / 17;
  const qreal width = list->charWidth();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(int(6 * width), (rowsShown - 6) * 17 + 8));
  QTest::mouseMove(list->viewport(), QPoint(int(20 * width), (rowsShown - 4) * 17 + 8));
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(int(20 * width), (rowsShown - 4) * 17 + 8));
  settle();
  check(list->hasSelectedText(), "nothing was selected");
  check(save(window.grab(), out + "/" + form + "-console-selection.png"), "selection screenshot");

  window.activateWindow();
  QTest::qWaitForWindowActive(&window);
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  auto* findBar = console->findChild<gui::TerminalFindBar*>();
  check(findBar->isVisible(), "the find bar did not open");
  QTest::keyClicks(findBar->field(), "128");
  QTest::qWait(300);
  check(save(window.grab(), out + "/" + form + "-console-find.png"), "find screenshot");
  QTest::keyClick(findBar->field(), Qt::Key_Escape);
  settle();

  // Scrolled up while more output comes: the list stays, "↓ new output" offers the way back.
  list->verticalScrollBar()->setValue(0);
  click(chip("lint"));
  click(find<QPushButton>(&window, [](QPushButton* b) { return b->text().startsWith("Run Selected"); }));
  check(runUntil([&] {
          return find<QToolButton>(console, [](QToolButton* b) { return b->text() == "↓ new output"; }) != nullptr;
        }),
        "no new-output control");
  settle();
  check(save(window.grab(), out + "/" + form + "-console-scroll-lock.png"), "scroll-lock screenshot");
  QTest::keyClick(list, Qt::Key_End);
  settle();

  click(find<gui::ListTile>(&window, [](gui::ListTile* t) { return t->title() == "Clone Project"; }));
  check(runUntil([] { return QApplication::activeModalWidget() != nullptr; }, 10000), "no clone dialog");
  auto* cloneDialog = qobject_cast<gui::CloneDialog*>(QApplication::activeModalWidget());
  check(cloneDialog && runUntil([&] { return !cloneDialog->isWaiting(); }, 10000), "the clone dialog did not fill");
  if (cloneDialog) QTest::keyClicks(cloneDialog->findChild<QLineEdit*>(), "a");
  settle();
  const QRect frame = window.frameGeometry();
  check(save(window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()),
             out + "/" + form + "-clone.png"),
        "clone screenshot");
  if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  settle();

  // The filter, reached by its shortcut, narrowing the list; the arrow moves to a match.
  window.activateWindow();
  check(QTest::qWaitForWindowActive(&window), "the window did not become active");
  QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
  auto* filter = window.findChild<gui::ProjectSidebar*>()->filterField();
  check(filter->hasFocus(), "Ctrl+K did not focus the filter");
  QTest::keyClicks(filter, "web");
  QTest::keyClick(filter, Qt::Key_Down);
  settle();
  check(save(window.grab(), out + "/" + form + "-filter.png"), "filter screenshot");
  QTest::keyClick(filter, Qt::Key_Escape);

  // A run that fails while the console is closed marks its header.
  QTest::mouseClick(console->findChild<gui::IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(200, 16));
  check(runUntil([&] { return !console->isExpanded() && console->height() == gui::TerminalConsole::kClosedHeight; }),
        "the console did not close");
  click(chip("deploy"));
  click(find<QPushButton>(&window, [](QPushButton* b) { return b->text().startsWith("Run Selected"); }));
  check(runUntil([&] { return console->failureShown().has_value(); }), "no failure mark");
  settle();
  check(save(window.grab(), out + "/" + form + "-failure.png"), "failure screenshot");

  // The history beside the console's lines, the first run of the session chosen again.
  QTest::mouseClick(console->findChild<gui::IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(200, 16));
  check(runUntil([&] { return console->height() == gui::TerminalConsole::openHeight(); }), "the console did not open");
  auto* history = console->findChild<gui::RunHistoryView*>()->list();
  for (int row = history->count() - 1; row >= 0; --row)
    if (history->item(row)->text().contains(" test") && history->item(row)->text().contains(" build")) {
      history->setCurrentRow(row);
      break;
    }
  check(lastLineStarts("Process exited with code 0"), "the chosen run is not shown");
  settle();
  check(save(window.grab(), out + "/" + form + "-history.png"), "history screenshot");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QTemporaryDir root;
  makeWorld(root.path());
  qputenv("PATH", VELMORA_TEST_SUPPORT_DIR ":" + qgetenv("PATH"));
  qputenv("SSH_SHIM_ROOT", (root.path() + "/servers").toUtf8());
  qputenv("PROJECTS_CLI", VELMORA_PROJECTS_BIN);
  for (const QString form : {"light", "dark"}) shoot(root.path(), form, out);
  return failures == 0 ? 0 : 1;
}
