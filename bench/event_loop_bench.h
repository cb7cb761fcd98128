#pragma once
// What the event-loop benchmarks share: the command they run, driving the loop until a
// condition holds, the reference run, and the median of the rounds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline const QString kLine = QStringLiteral("seq 1000000");

// Watches the event loop from its creation with a 10 ms timer: the longest gap between the
// ticks is how long the window could not react.
class LoopGaps {
 public:
  LoopGaps() {
    QObject::connect(&_tick, &QTimer::timeout, [this] { _longest = std::max(_longest, _sinceTick.restart()); });
    _sinceTick.start();
    _tick.start(10);
  }
  qint64 longestMs() const { return std::max(_longest, _sinceTick.elapsed()); }

 private:
  QElapsedTimer _sinceTick;
  qint64 _longest = 0;
  QTimer _tick;
};

inline void runEventLoopUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The reference: the same command read through a bare QProcess that throws the output away.
inline double baselineMs() {
  QProcess process;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] { process.readAllStandardOutput(); });
  bool finished = false;
  QObject::connect(&process, &QProcess::finished, [&] { finished = true; });
  QElapsedTimer clock;
  clock.start();
  process.start(QStringLiteral("bash"), {QStringLiteral("-c"), kLine});
  runEventLoopUntil([&] { return finished; });
  return clock.nsecsElapsed() / 1e6;
}

template <typename T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
