// How finding text in the terminal console holds the window: a million lines in the
// terminal (`seq 1000000` as a run would have written them), the console open, and a text
// typed into its find bar. The search runs in slices between which the event loop goes on.
//
// For each text to find, medians of five rounds:
//  - the longest gap of the event loop while the search runs, seen by a 10 ms timer: how
//    long the window could not react (target <= 50 ms);
//  - the time until every line has been searched, and the matches found.

#include "bench/event_loop_bench.h"
#include "gui/services/terminal_controller.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/terminal_find_bar.h"
#include "gui/widgets/terminal_search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using bench::median;
using bench::runEventLoopUntil;

namespace {

constexpr int kRounds = 5;
constexpr int kLines = 1000000;

struct FindRun {
  double ms;
  qint64 longestGapMs;
  qsizetype matches;
};

FindRun findRun(gui::TerminalConsole& console, const QString& needle) {
  auto* field = console.findChild<gui::TerminalFindBar*>()->field();
  auto* search = console.findChild<gui::TerminalSearch*>();
  field->clear();
  QCoreApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  bench::LoopGaps gaps;
  field->setText(needle);
  runEventLoopUntil([&] { return search->isComplete(); });
  const double ms = clock.nsecsElapsed() / 1e6;
  return {ms, gaps.longestMs(), search->count()};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gui::TerminalController terminal;
  QString chunk;
  for (int line = 1; line <= kLines; ++line) {
    chunk += QString::number(line) + u'\n';
    if (line % 4096 == 0 || line == kLines) {
      terminal.addOutput(chunk);
      chunk.clear();
    }
  }

  QWidget window;
  window.resize(1100, 720);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addStretch(1);
  auto* console = new gui::TerminalConsole(terminal, &window);
  column->addWidget(console);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window did not show\n");
  // The header opens the console; the find bar's field takes the text whether it shows or not.
  QTest::mouseClick(console->findChild<gui::IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(200, 16));
  runEventLoopUntil([&] { return console->height() == gui::TerminalConsole::kOpenHeight; });

  std::printf("find in %d lines in an open console (%s), medians of %d rounds\n", kLines,
              qPrintable(QGuiApplication::platformName()), kRounds);
  // A rare text, and one on most lines (the matches are kept as they are found).
  for (const QString needle : {QStringLiteral("99999"), QStringLiteral("1")}) {
    findRun(*console, needle);  // warm up
    std::vector<double> times;
    std::vector<qint64> gaps;
    qsizetype matches = 0;
    for (int round = 0; round < kRounds; ++round) {
      const FindRun run = findRun(*console, needle);
      times.push_back(run.ms);
      gaps.push_back(run.longestGapMs);
      matches = run.matches;
    }
    std::printf("\"%s\": %lld matches, searched in %.1f ms; longest event-loop gap %lld ms (worst round %lld ms; "
                "target <= 50 ms)\n",
                qPrintable(needle), static_cast<long long>(matches), median(times),
                static_cast<long long>(median(gaps)), static_cast<long long>(*std::max_element(gaps.begin(), gaps.end())));
  }
  return 0;
}
