// The run history on disk: runs of real bash kept and read back, the bounds on runs and on
// output, a damaged index, Clear; saving output as plain text; and desktop notices through a
// real private dbus-daemon with a stand-in notification service.

#include "gui/services/desktop_notice.h"
#include "gui/services/output_file.h"
#include "gui/services/process_service.h"
#include "gui/services/run_history.h"
#include "dbus_test_support.h"
#include "gui_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gui {
namespace {

using namespace test;
using T = TerminalLineType;

// Each test gets a temporary folder, with the history kept under history/alpha-0123 inside it.
class RunHistoryTest : public testing::Test {
 protected:
  QString folder() const { return dir_.path() + "/history/alpha-0123"; }

  // Runs `line` through bash as the GUI does and keeps it in `history`.
  QString run(RunHistory& history, const QString& line, int* code = nullptr) {
    // terminal receives what would be shown, and record is the controller handed to the history.
    // begin runs before the process, so the entry is running for the whole run.
    auto terminal = std::make_shared<TerminalController>();
    auto record = std::make_shared<TerminalController>();
    const QString id = history.begin(line, record);
    EXPECT_TRUE(history.entry(id)->running());
    const int result = await(ProcessService::runCaptured(line, dir_.path(), terminal, record)).result();
    // The third argument marks whether the run was stopped. Here it never was.
    history.finish(id, result, false);
    if (code) *code = result;
    return id;
  }

  // A finished run whose output is `lines` of standard output.
  QString keep(RunHistory& history, const QString& command, const QByteArray& lines) {
    // No process runs: the lines go straight into the record and the run finishes with exit code
    // 0.
    auto record = std::make_shared<TerminalController>();
    const QString id = history.begin(command, record);
    record->addLines(lines, T::stdout);
    history.finish(id, 0, false);
    return id;
  }

  // load replays a kept run into a fresh controller, so the lines come only from what the history
  // stored.
  static QList<TerminalLine> loaded(const RunHistory& history, const QString& id) {
    TerminalController into;
    history.load(id, into);
    return into.lines();
  }

  QTemporaryDir dir_;
};

TEST_F(RunHistoryTest, ARunIsKeptWithItsOwnOutputAndReadBackAfterARestart) {
  QString id;
  QList<TerminalLine> shown;
  {
    RunHistory history(folder());
    // The two sleeps add up to 0.3 s, so a duration of at least 200 ms must have been measured,
    // not guessed. The exit code is 3.
    const QString line = "echo 'out one'; printf '\\e[31mred\\e[0m\\n'; sleep 0.1; echo oops >&2; sleep 0.2; exit 3";
    id = run(history, line);
    const RunEntry& entry = *history.entry(id);
    EXPECT_EQ(entry.command, line);
    EXPECT_EQ(entry.exitCode, 3);
    EXPECT_GE(entry.durationMs, 200);
    shown = loaded(history, id);
  }
  // Lines keep their types: the command line after "$ ", "red" without its escape codes, "oops" as
  // stderr, and the exit line as stderr.
  EXPECT_EQ(shown, (QList<TerminalLine>{{"$ echo 'out one'; printf '\\e[31mred\\e[0m\\n'; sleep 0.1; echo oops >&2; sleep 0.2; exit 3",
                                         T::command},
                                        {"out one", T::stdout},
                                        {"red", T::stdout},
                                        {"oops", T::stderr},
                                        {"Process exited with code 3", T::stderr}}));

  // A new RunHistory on the same folder knows the run only from disk, and must give the same entry
  // and lines.
  RunHistory again(folder());
  ASSERT_EQ(again.entries().size(), 1);
  const RunEntry& entry = again.entries().front();
  EXPECT_EQ(entry.id, id);
  EXPECT_EQ(entry.exitCode, 3);
  EXPECT_GE(entry.durationMs, 200);
  // The output is far under the cap, so it was not cut.
  EXPECT_FALSE(entry.cut);
  EXPECT_EQ(loaded(again, id), shown);
}

TEST_F(RunHistoryTest, TheNewestFiftyRunsStayAndTheOldestGoWithTheirOutput) {
  RunHistory history(folder());
  QStringList ids;
  // kMaxRuns + 2 runs are kept. The newest is first, so the front is run kMaxRuns + 1 and the back
  // is run 2.
  for (int i = 0; i < RunHistory::kMaxRuns + 2; ++i)
    ids.append(keep(history, QString("run %1").arg(i), QByteArray::number(i) + '\n'));
  ASSERT_EQ(history.entries().size(), RunHistory::kMaxRuns);
  EXPECT_EQ(history.entries().front().command, QString("run %1").arg(RunHistory::kMaxRuns + 1));
  EXPECT_EQ(history.entries().back().command, "run 2");
  // Runs 0 and 1 fell off, and their .out files went with them, leaving exactly kMaxRuns output
  // files.
  for (const QString& gone : ids.first(2)) EXPECT_FALSE(QFile::exists(folder() + "/" + gone + ".out")) << gone.toStdString();
  EXPECT_EQ(QDir(folder()).entryList({"*.out"}).size(), RunHistory::kMaxRuns);
  EXPECT_EQ(RunHistory(folder()).entries().size(), RunHistory::kMaxRuns);
}

TEST_F(RunHistoryTest, AnOutputOverTheCapKeepsItsLastLinesAndSaysItWasCut) {
  RunHistory history(folder());
  QByteArray lines;
  const QByteArray filler(99, 'x');
  // Each line is a number, 99 x's and a line feed. The loop stops at the first line that pushes
  // the total past kOutputCap, so the output is just over the cap.
  for (int i = 0; lines.size() <= RunHistory::kOutputCap; ++i) lines += QByteArray::number(i) + filler + '\n';
  const QString id = keep(history, "flood", lines);
  EXPECT_TRUE(history.entry(id)->cut);
  // The output file may exceed kOutputCap by at most 64 bytes.
  EXPECT_LE(QFileInfo(folder() + "/" + id + ".out").size(), RunHistory::kOutputCap + 64);
  const QList<TerminalLine> shown = loaded(RunHistory(folder()), id);
  ASSERT_GT(shown.size(), 2);
  // A cut run is read back with an info line first, saying earlier output was not kept.
  EXPECT_EQ(shown.front().type, T::info);
  EXPECT_TRUE(shown.front().text.startsWith("Earlier output of this run was not kept")) << shown.front().text.toStdString();
  // Whole lines only: the first kept one is as it was written.
  EXPECT_TRUE(shown[1].text.endsWith(filler));
  // lastIndexOf('\n', size - 2) skips the final line feed and finds the one before, so the slice
  // is the last line with its line feed. For "…\n57xx…x\n" that is "57xx…x\n".
  EXPECT_EQ(shown.back().text.toUtf8() + '\n', lines.sliced(lines.lastIndexOf('\n', lines.size() - 2) + 1));
}

TEST_F(RunHistoryTest, ADamagedIndexKeepsWhatCanBeReadWithOneWarning) {
  QString kept;
  {
    RunHistory history(folder());
    kept = keep(history, "good", "fine\n");
  }
  const QByteArray good = readFile(folder() + "/runs.jsonl");
  // The index gets a line that is not JSON, an id that leaves the folder, a command that is a
  // number, the good line, and a truncated last line. Only the good entry survives, with its
  // output intact.
  writeFile(folder() + "/runs.jsonl",
            "{not json\n"
            "{\"id\":\"../../escape\",\"command\":\"x\",\"started\":1,\"duration\":1,\"exit\":0}\n"
            "{\"id\":\"12\",\"command\":7,\"started\":1,\"duration\":1,\"exit\":0}\n" +
                good + "{\"id\":\"99\",\"comm");
  CapturedWarnings warnings;
  RunHistory history(folder());
  ASSERT_EQ(history.entries().size(), 1);
  EXPECT_EQ(history.entries().front().command, "good");
  EXPECT_EQ(loaded(history, kept), (QList<TerminalLine>{{"fine", T::stdout}}));
  // All the damage together yields a single warning, not one per bad line.
  ASSERT_EQ(warnings.messages().size(), 1);
  EXPECT_TRUE(warnings.messages().front().contains("the history is damaged")) << warnings.messages().front().toStdString();

  // The next run writes a sound index that still holds the entry that was read.
  keep(history, "next", "more\n");
  // After the next run, reading the index again gives both entries and no warning, so no bad line
  // was written back.
  warnings.messages().clear();
  RunHistory after(folder());
  EXPECT_EQ(after.entries().size(), 2);
  EXPECT_TRUE(warnings.messages().isEmpty());

  // An output file that is gone or garbled shows what can be shown.
  QFile::remove(folder() + "/" + kept + ".out");
  EXPECT_EQ(loaded(after, kept), (QList<TerminalLine>{{"The output of this run was not kept", T::info}}));
  // After a garbled first line, the lines below it are still shown: the first as stderr and the
  // second as stdout.
  writeFile(folder() + "/" + kept + ".out", "?? e1 o99999\nline one\nline two\n");
  EXPECT_EQ(loaded(after, kept), (QList<TerminalLine>{{"line one", T::stderr}, {"line two", T::stdout}}));
}

// clear removes the finished runs from memory and all files on disk, but keeps the running entry
// in memory.
TEST_F(RunHistoryTest, ClearRemovesTheFinishedRunsOnDiskAndKeepsTheOneGoingOn) {
  RunHistory history(folder());
  keep(history, "one", "1\n");
  keep(history, "two", "2\n");
  auto record = std::make_shared<TerminalController>();
  const QString going = history.begin("going", record);
  history.clear();
  ASSERT_EQ(history.entries().size(), 1);
  EXPECT_EQ(history.entries().front().id, going);
  EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(RunHistory(folder()).entries().isEmpty());
  // The run goes on after the clear and still takes output.
  record->addLines("still here\n", T::stdout);
  // Finishing with true marks the run stopped. That finish writes it to disk again, so a fresh
  // read finds this one entry, flagged stopped.
  history.finish(going, 0, true);
  RunHistory after(folder());
  ASSERT_EQ(after.entries().size(), 1);
  EXPECT_TRUE(after.entries().front().stopped);
}

// saveOutput writes the terminal's lines as plain text: the command after "$ ", the output without
// escape codes, and the exit line.
TEST_F(RunHistoryTest, OutputIsSavedAsPlainTextAndAFailedSaveLeavesNothing) {
  auto terminal = std::make_shared<TerminalController>();
  await(ProcessService::runCaptured("printf '\\e[1;32mok\\e[0m done\\n\\e[31merr\\e[0m\\n'; echo plain", dir_.path(),
                                    terminal));
  const QString path = dir_.path() + "/saved.txt";
  saveOutput(*terminal, path);
  EXPECT_EQ(QString::fromUtf8(readFile(path)),
            "$ printf '\\e[1;32mok\\e[0m done\\n\\e[31merr\\e[0m\\n'; echo plain\n"
            "ok done\nerr\nplain\nProcess exited with code 0\n");

  const QString missing = dir_.path() + "/no-such-folder/saved.txt";
  // A path in a missing folder throws std::system_error and leaves no file behind.
  EXPECT_THROW(saveOutput(*terminal, missing), std::system_error);
  EXPECT_FALSE(QFile::exists(missing));
}

TEST(DesktopNoticeTest, GoesToTheNotificationServiceOnTheSessionBusAndNowhereWithoutOne) {
  PrivateSessionBus bus;
  if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  // With no notification service on the bus, showDesktopNotice returns false.
  EXPECT_FALSE(showDesktopNotice("build", "Passed after 12.0 s"));

  NotificationStandIn standIn(bus.address());
  ASSERT_TRUE(standIn.registered());
  // Once NotificationStandIn is registered the call succeeds, and the summary and body reach it as
  // arguments 3 and 4 of the eight.
  EXPECT_TRUE(showDesktopNotice("build && test", "Failed (exit code 2) after 12.0 s"));
  ASSERT_TRUE(runUntil([&] { return !standIn.notices().isEmpty(); }, 10000));
  const QVariantList& notice = standIn.notices().front();
  ASSERT_EQ(notice.size(), 8);
  EXPECT_EQ(notice[3].toString(), "build && test");
  EXPECT_EQ(notice[4].toString(), "Failed (exit code 2) after 12.0 s");
}

}  // namespace
}  // namespace gui
