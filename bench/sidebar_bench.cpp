// How the project sidebar copes with a very large projects directory: 10,000 project folders
// (half of them with a `.project` folder), listed by the home screen and filtered key by key.
//
// Prints two figures against their bounds:
//  (a) from the moment the settings file has been read to the first paint of the project
//      list, for a fresh home screen (median and worst of seven rounds; bound 200 ms);
//  (b) from one keystroke in the filter field to the list painted anew (median and worst
//      over every key of a typed and erased filter, in every round; bound 16 ms, one frame).

#include "bench/event_loop_bench.h"
#include "gui/screens/home_screen.h"
#include "gui/services/settings_service.h"
#include "gui/theme/theme.h"
#include "gui/widgets/project_list_model.h"
#include "gui/widgets/project_list_view.h"
#include "gui/widgets/project_sidebar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using bench::median;
using bench::runEventLoopUntil;

namespace {

constexpr int kProjects = 10000;
constexpr int kRounds = 7;
constexpr double kFirstPaintBoundMs = 200;
constexpr double kKeystrokeBoundMs = 16;

// Counts the paints of one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A projects directory of kProjects folders with names of several words, and a HOME whose
// settings file points there.
void makeProjects(const QString& home) {
  const char* words[] = {"alpha", "beta", "gamma", "delta", "web", "api", "tools", "docs"};
  const QString dir = home + QStringLiteral("/projects");
  for (int i = 0; i < kProjects; ++i) {
    const QString name = QStringLiteral("%1-%2-%3").arg(words[i % 8], words[(i / 8) % 8]).arg(i, 5, 10, QLatin1Char('0'));
    QDir().mkpath(dir + u'/' + name + (i % 2 ? QStringLiteral("/.project") : QString()));
  }
  QDir().mkpath(home + QStringLiteral("/.projects"));
  QFile settings(home + QStringLiteral("/.projects/projects.yml"));
  settings.open(QIODevice::WriteOnly);
  settings.write("dir: " + dir.toUtf8() + "\nhg_host: hg.local\nhg_root: /repos\n");
}

struct Round {
  double firstPaintMs;
  std::vector<double> keystrokesMs;
};

Round round() {
  QElapsedTimer clock;
  gui::Settings settings = gui::SettingsService::load();
  clock.start();
  gui::HomeScreen screen(settings, [] {});
  screen.resize(1100, 720);
  auto* list = screen.findChild<gui::ProjectListView*>();
  PaintCounter painted(list->viewport());
  screen.show();
  runEventLoopUntil([&] { return painted.paints > 0; });
  Round result{clock.nsecsElapsed() / 1e6, {}};
  if (list->projects()->rowCount() != kProjects) std::fprintf(stderr, "the list does not show every project\n");

  QLineEdit* filter = screen.findChild<gui::ProjectSidebar*>()->filterField();
  filter->setFocus();
  const auto key = [&](auto press) {
    const int before = painted.paints;
    clock.restart();
    press();
    runEventLoopUntil([&] { return painted.paints > before; });
    result.keystrokesMs.push_back(clock.nsecsElapsed() / 1e6);
  };
  for (QChar letter : QStringLiteral("gamma-web"))
    key([&] { QTest::keyClick(filter, letter.toLatin1()); });
  for (int i = 0; i < 9; ++i) key([&] { QTest::keyClick(filter, Qt::Key_Backspace); });
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gui::Theme::apply(gui::Brightness::light);
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  makeProjects(home.path());

  round();  // warm up the file-system caches, fonts and glyphs
  std::vector<double> firstPaints, keystrokes;
  for (int i = 0; i < kRounds; ++i) {
    const Round r = round();
    firstPaints.push_back(r.firstPaintMs);
    keystrokes.insert(keystrokes.end(), r.keystrokesMs.begin(), r.keystrokesMs.end());
  }
  const double firstWorst = *std::max_element(firstPaints.begin(), firstPaints.end());
  const double keyWorst = *std::max_element(keystrokes.begin(), keystrokes.end());
  std::printf("%d project folders (%s), %d rounds\n", kProjects, qPrintable(QGuiApplication::platformName()), kRounds);
  std::printf("(a) settings read to first paint of the list: median %.1f ms, worst %.1f ms; bound %.0f ms: "
              "ratio %.2f (worst %.2f)\n",
              median(firstPaints), firstWorst, kFirstPaintBoundMs, median(firstPaints) / kFirstPaintBoundMs,
              firstWorst / kFirstPaintBoundMs);
  std::printf("(b) one keystroke in the filter to the list painted: median %.2f ms, worst %.2f ms over %zu keys; "
              "bound %.0f ms: ratio %.2f (worst %.2f)\n",
              median(keystrokes), keyWorst, keystrokes.size(), kKeystrokeBoundMs, median(keystrokes) / kKeystrokeBoundMs,
              keyWorst / kKeystrokeBoundMs);
  return median(firstPaints) <= kFirstPaintBoundMs && median(keystrokes) <= kKeystrokeBoundMs ? 0 : 1;
}
