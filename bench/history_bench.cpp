// Opening a project's run history: 50 kept runs of 100,000 lines each, the newest one shown.
// The reference is reading the bytes of that run's output file raw, in the same rounds.
//
// Prints, medians of seven interleaved rounds:
//  (a) the time to open the history (read the index) and load the newest run into a terminal
//      model, against the raw read of the same output file, and in milliseconds (target
//      <= 200 ms);
//  (b) the heap the opened history and the shown run hold, against the size of the output
//      shown, measured with mallinfo2 (target <= 2.0).

#include "bench/event_loop_bench.h"
#include "gui/services/run_history.h"
#include "gui/services/terminal_controller.h"
#include "qel/utilities/bounded_read.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

using bench::median;

namespace {

constexpr int kRounds = 7;
constexpr int kLinesPerRun = 100'000;

// 50 runs as a build prints them: file names, counts, now and then a warning on stderr.
void makeHistory(const QString& folder) {
  gui::RunHistory history(folder);
  for (int run = 0; run < gui::RunHistory::kMaxRuns; ++run) {
    auto record = std::make_shared<gui::TerminalController>();
    const QString id = history.begin(QStringLiteral("projects build && projects test"), record);
    QByteArray out;
    for (int line = 0; line < kLinesPerRun; ++line) {
      if (line % 1000 == 999) {
        record->addLines(out, gui::TerminalLineType::stdout);
        out.clear();
        record->addLines(QByteArray("warning: src/module_") + QByteArray::number(line % 97) + ".cpp: unused value\n",
                         gui::TerminalLineType::stderr);
        continue;
      }
      out += "[" + QByteArray::number(line) + "/100000] compiling src/module_" + QByteArray::number(line % 97) +
             "/file_" + QByteArray::number(line % 1013) + ".cpp\n";
    }
    record->addLines(out, gui::TerminalLineType::stdout);
    history.finish(id, run % 5 == 0 ? 1 : 0, false);
  }
}

struct Open {
  double ms;
  double heap;  // bytes held after the open
};

Open openHistory(const QString& folder) {
  const size_t before = mallinfo2().uordblks;
  QElapsedTimer clock;
  clock.start();
  auto history = std::make_unique<gui::RunHistory>(folder);
  gui::TerminalController shown;
  history->load(history->entries().front().id, shown);
  const double ms = clock.nsecsElapsed() / 1e6;
  const double heap = double(mallinfo2().uordblks) - double(before);
  if (shown.lineCount() < kLinesPerRun) std::fprintf(stderr, "only %lld lines shown\n", (long long)shown.lineCount());
  return {ms, heap};
}

double rawReadMs(const std::filesystem::path& file) {
  QElapsedTimer clock;
  clock.start();
  const auto bytes = qel::utilities::read_bounded_file(file, size_t(64) << 20);
  const double ms = clock.nsecsElapsed() / 1e6;
  if (!bytes || bytes->empty()) std::fprintf(stderr, "nothing read\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/history");
  makeHistory(folder);
  const QString newest = gui::RunHistory(folder).entries().front().id;
  const QString outputPath = folder + u'/' + newest + QStringLiteral(".out");
  const std::filesystem::path outputFile(outputPath.toStdString());
  const double outputBytes = double(QFileInfo(outputPath).size());

  std::vector<double> raw, open, heap;
  rawReadMs(outputFile);
  openHistory(folder);
  for (int round = 0; round < kRounds; ++round) {
    raw.push_back(rawReadMs(outputFile));
    const Open opened = openHistory(folder);
    open.push_back(opened.ms);
    heap.push_back(opened.heap);
  }
  std::printf("history of %d runs x %d lines, newest shown (%.1f MiB of output), medians of %d rounds\n",
              gui::RunHistory::kMaxRuns, kLinesPerRun, outputBytes / (1 << 20), kRounds);
  std::printf("(a) open time ratio history/raw read: %.2f (%.1f ms / %.1f ms; target <= 200 ms)\n",
              median(open) / median(raw), median(open), median(raw));
  std::printf("(b) heap held / output shown: %.2f (%.1f MiB / %.1f MiB; target <= 2.0)\n", median(heap) / outputBytes,
              median(heap) / (1 << 20), outputBytes / (1 << 20));
  return 0;
}
