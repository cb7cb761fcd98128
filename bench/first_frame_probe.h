#pragma once
// Ends the process as soon as a window has drawn its first frame, printing how many
// milliseconds passed since the moment in VELMORA_BENCH_T0 (seconds since the epoch, as
// bash's EPOCHREALTIME gives it just before it starts the program).

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

class FirstFrameProbe : public QObject {
 public:
  explicit FirstFrameProbe(QWidget* window) : _window(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window's own paint is the last of the first frame; the frame is on screen once the
    // event loop comes round again.
    if (watched == _window && event->type() == QEvent::Paint && !_seen) {
      _seen = true;
      QTimer::singleShot(0, [] {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const char* start = std::getenv("VELMORA_BENCH_T0");
        std::printf("%.2f\n", start ? (now - std::atof(start)) * 1000 : -1.0);
        std::fflush(stdout);
        ::_exit(0);
      });
    }
    return false;
  }

 private:
  QWidget* _window;
  bool _seen = false;
};
