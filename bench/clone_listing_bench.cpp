// Whether the window stays answerable while the server is slow to list its repositories: the
// home screen's Clone Project with a Mercurial server whose ssh answers after 5 seconds,
// against the same 5 seconds of an idle event loop.
//
// Prints, medians of three rounds:
//  (a) the longest gap of the event loop while the listing runs (seen by a 10 ms timer), and
//      the same for the idle reference, and their ratio;
//  (b) the time from the press to the filled dialog, against the server's 5 seconds.

#include "bench/event_loop_bench.h"
#include "gui/models/settings.h"
#include "gui/screens/home_screen.h"
#include "gui/services/settings_service.h"
#include "gui/widgets/clone_dialog.h"
#include "gui/widgets/list_tile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

using bench::median;
using bench::runEventLoopUntil;

namespace {

constexpr int kRounds = 3;
constexpr int kServerMs = 5000;
constexpr int kSettleMs = 1000;

struct Listing {
  qint64 longestGapMs;
  double ms;
};

gui::ListTile* entry(QWidget* root, const QString& title) {
  for (auto* tile : root->findChildren<gui::ListTile*>())
    if (tile->title() == title) return tile;
  return nullptr;
}

Listing listingRun() {
  gui::Settings settings = gui::SettingsService::load();
  gui::HomeScreen screen(settings, [] {});
  screen.resize(1100, 720);
  screen.show();
  if (!QTest::qWaitForWindowExposed(&screen)) std::fprintf(stderr, "the window did not show\n");
  // The screen's own start (its first paint, which alone held the loop for 90-190 ms at load
  // 25, and its reading of the commands) is no part of the listing: it is over first.
  QTest::qWait(kSettleMs);

  QElapsedTimer clock;
  clock.start();
  bench::LoopGaps gaps;
  QTest::mouseClick(entry(&screen, QStringLiteral("Clone Project")), Qt::LeftButton);
  gui::CloneDialog* dialog = nullptr;
  runEventLoopUntil([&] {
    dialog = screen.findChild<gui::CloneDialog*>();
    return dialog && !dialog->isWaiting();
  });
  const Listing run{gaps.longestMs(), clock.nsecsElapsed() / 1e6};
  dialog->reject();
  QCoreApplication::processEvents();
  return run;
}

qint64 idleRun() {
  bench::LoopGaps gaps;
  QElapsedTimer clock;
  clock.start();
  runEventLoopUntil([&] { return clock.elapsed() >= kServerMs; });
  return gaps.longestMs();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // A home of its own: the settings name a Mercurial server, whose ssh (first on PATH) takes
  // five seconds before it lists three repositories.
  QTemporaryDir home;
  QDir(home.path()).mkpath(QStringLiteral(".projects"));
  QDir(home.path()).mkpath(QStringLiteral("projects/alpha"));
  QDir(home.path()).mkpath(QStringLiteral("bin"));
  qputenv("HOME", home.path().toUtf8());
  QFile settings(home.path() + QStringLiteral("/.projects/projects.yml"));
  settings.open(QIODevice::WriteOnly);
  settings.write("dir: " + home.path().toUtf8() + "/projects\nhg_host: slow.example\nhg_root: /repos\n");
  settings.close();
  QFile ssh(home.path() + QStringLiteral("/bin/ssh"));
  ssh.open(QIODevice::WriteOnly);
  ssh.write(QByteArray("#!/bin/sh\nsleep ") + QByteArray::number(kServerMs / 1000) + "\nprintf 'one\\ntwo\\nthree\\n'\n");
  ssh.close();
  ssh.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("PATH", home.path().toUtf8() + "/bin:" + qgetenv("PATH"));
  // The tool's help is not what is measured here.
  qputenv("PROJECTS_CLI", "true");

  std::vector<qint64> listingGaps, idleGaps;
  std::vector<double> listingMs;
  for (int round = 0; round < kRounds; ++round) {
    idleGaps.push_back(idleRun());
    const Listing run = listingRun();
    listingGaps.push_back(run.longestGapMs);
    listingMs.push_back(run.ms);
  }
  const qint64 listing = median(listingGaps), idle = median(idleGaps);
  std::printf("Clone Project against a server that answers after %d ms (%s), medians of %d rounds\n", kServerMs,
              qPrintable(QGuiApplication::platformName()), kRounds);
  std::printf("(a) longest event-loop gap while listing: %lld ms; idle loop: %lld ms; ratio %.2f (target: gap <= 100 ms)\n",
              static_cast<long long>(listing), static_cast<long long>(idle), double(listing) / double(std::max<qint64>(idle, 1)));
  std::printf("(b) press to filled dialog: %.0f ms, ratio to the server's time %.2f\n", median(listingMs),
              median(listingMs) / kServerMs);
  return 0;
}
