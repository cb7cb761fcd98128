// How the terminal console keeps up with a command that prints a great deal: `seq 1000000`
// through runCaptured into a TerminalController shown in an open console, against reading
// the same command through QProcess into nothing.
//
// Prints two figures, medians of seven rounds:
//  (a) the time until the console shows the exit line, against the bare QProcess read;
//  (b) the longest gap of the event loop meanwhile, seen by a 10 ms timer: how long the
//      window could not react.

#include "bench/event_loop_bench.h"
#include "gui/services/process_service.h"
#include "gui/services/terminal_controller.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_console.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QAbstractItemView>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using bench::baselineMs;
using bench::kLine;
using bench::median;
using bench::runEventLoopUntil;

namespace {

constexpr int kRounds = 7;

struct ConsoleRun {
  double ms;
  qint64 longestGapMs;
};

ConsoleRun consoleRun() {
  auto terminal = std::make_shared<gui::TerminalController>();
  QWidget window;
  window.resize(1100, 720);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addStretch(1);
  auto* console = new gui::TerminalConsole(*terminal, &window);
  column->addWidget(console);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window did not show\n");
  QTest::mouseClick(console->findChild<gui::IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(200, 16));
  runEventLoopUntil([&] { return console->height() == gui::TerminalConsole::kOpenHeight; });
  QAbstractItemModel* rows = console->findChild<QAbstractItemView*>()->model();

  QElapsedTimer clock;
  clock.start();
  bench::LoopGaps gaps;
  auto done = gui::ProcessService::runCaptured(kLine, QDir::currentPath(), terminal);
  runEventLoopUntil([&] {
    const int count = rows->rowCount();
    return done.isFinished() && count > 0 &&
           rows->index(count - 1, 0).data().toString().startsWith(QLatin1String("Process exited"));
  });
  const double ms = clock.nsecsElapsed() / 1e6;
  return {ms, gaps.longestMs()};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<double> baseline, console;
  std::vector<qint64> gaps;
  // Warm up the caches of bash and seq, and the console's fonts and glyphs.
  baselineMs();
  consoleRun();
  for (int round = 0; round < kRounds; ++round) {
    baseline.push_back(baselineMs());
    const ConsoleRun run = consoleRun();
    console.push_back(run.ms);
    gaps.push_back(run.longestGapMs);
  }
  std::printf("%s into an open console (%s), medians of %d rounds\n", qPrintable(kLine),
              qPrintable(QGuiApplication::platformName()), kRounds);
  std::printf("(a) time ratio console/QProcess: %.2f (%.1f ms / %.1f ms; target <= 2.5)\n",
              median(console) / median(baseline), median(console), median(baseline));
  std::printf("(b) longest event-loop gap: %lld ms (worst round %lld ms; target <= 50 ms)\n",
              static_cast<long long>(median(gaps)), static_cast<long long>(*std::max_element(gaps.begin(), gaps.end())));
  return 0;
}
