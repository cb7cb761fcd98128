// How the GUI's captured run keeps up with a command that prints a great deal: a million
// short lines (`seq 1000000`) through runCaptured into a TerminalController.
//
// Prints three figures:
//  (a) the run's time against reading the same command through QProcess into nothing;
//  (b) the longest gap of the event loop during the run, seen by a 10 ms timer;
//  (c) the bytes of heap per line the controller holds beyond the lines' text in UTF-8.

#include "bench/event_loop_bench.h"
#include "gui/services/process_service.h"
#include "gui/services/terminal_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using bench::baselineMs;
using bench::kLine;
using bench::median;
using bench::runEventLoopUntil;

namespace {

constexpr int kRounds = 5;

// Gets rid of objects whose deletion was deferred (the finished QProcess among them).
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

struct CapturedRun {
  double ms;
  qint64 longestGapMs;
  double bytesPerLine;
  qsizetype lines;
};

CapturedRun capturedRun() {
  auto terminal = std::make_shared<gui::TerminalController>();
  qint64 notifications = 0;
  QObject::connect(terminal.get(), &gui::TerminalController::changed, [&] { ++notifications; });
  settle();
  const size_t heapBefore = mallinfo2().uordblks;

  QElapsedTimer clock, sinceTick;
  qint64 longestGap = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  clock.start();
  sinceTick.start();
  tick.start(10);
  auto done = gui::ProcessService::runCaptured(kLine, QDir::currentPath(), terminal);
  runEventLoopUntil([&] { return done.isFinished(); });
  const double ms = clock.nsecsElapsed() / 1e6;
  longestGap = std::max(longestGap, sinceTick.elapsed());
  tick.stop();

  settle();
  qsizetype textBytes = 0;
  for (const auto& line : terminal->lines()) textBytes += line.text.toUtf8().size();
  const double held = double(mallinfo2().uordblks) - double(heapBefore) - double(textBytes);
  return {ms, longestGap, held / double(terminal->lineCount()), terminal->lineCount()};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<double> baseline, captured, perLine;
  std::vector<qint64> gaps;
  qsizetype lines = 0;
  baselineMs();  // warm up the caches of bash and seq
  for (int round = 0; round < kRounds; ++round) {
    baseline.push_back(baselineMs());
    CapturedRun run = capturedRun();
    captured.push_back(run.ms);
    gaps.push_back(run.longestGapMs);
    perLine.push_back(run.bytesPerLine);
    lines = run.lines;
  }
  const double ratio = median(captured) / median(baseline);
  std::printf("%s, medians of %d rounds, %lld terminal lines\n", qPrintable(kLine), kRounds, static_cast<long long>(lines));
  std::printf("(a) time ratio runCaptured/QProcess: %.2f (%.1f ms / %.1f ms; target <= 2.0)\n", ratio,
              median(captured), median(baseline));
  std::printf("(b) longest event-loop gap: %lld ms (worst round %lld ms; target <= 50 ms)\n",
              static_cast<long long>(median(gaps)), static_cast<long long>(*std::max_element(gaps.begin(), gaps.end())));
  std::printf("(c) heap per line beyond its text: %.1f bytes (target <= 96)\n", median(perLine));
  return 0;
}
