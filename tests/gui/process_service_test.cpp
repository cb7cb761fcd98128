// Shell lines run through real bash: output streamed into the terminal model as typed lines,
// exit codes and signals, start failures; runs read for their output; terminal windows through
// recorder stand-ins for the terminal programs.

#include "gui/services/process_service.h"
#include "gui_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace gui {
namespace {

using T = TerminalLineType;
using test::await;
using test::CapturedWarnings;
using test::ScopedEnv;

// Fixture for runCaptured: a temporary folder that each line runs in, one terminal model shared by
// the runs, and a count of the model's change notifications that the helpers and tests use to time
// their steps.
class RunCapturedTest : public testing::Test {
 protected:
  void SetUp() override {
    // Connected before any handler a test adds, and Qt calls slots in the order they were
    // connected, so later handlers already see the updated count.
    QObject::connect(terminal_.get(), &TerminalController::changed, [this] { ++notifications_; });
  }

  // Runs the line in the test's folder and gives its exit code.
  int run(const QString& line) { return await(ProcessService::runCaptured(line, dir_.path(), terminal_)).result(); }

  // The next notification after the current one creates the file "go", which the line
  // waits for: the part written before the wait has surely been read as a chunk of its own.
  void releaseAfterNextChunk() {
    // Worked example: with the count at 0 before a run, seen is 1 (the echo), and the file is
    // written when the count reaches 2, which is the notification of the first output chunk.
    const int seen = notifications_ + 1;  // the echo of the command notifies first
    QObject::connect(terminal_.get(), &TerminalController::changed, terminal_.get(), [this, seen] {
      // Writing "go" only here keeps the line blocked until its first part has been shown, so the
      // rest must come in a later read.
      if (notifications_ == seen + 1) test::writeFile(dir_.path() + "/go", "");
    });
  }
  // Polls every 10 ms for the file "go" in the run's folder; the line goes no further until a test
  // or releaseAfterNextChunk writes it.
  static QString waitForGo() { return QStringLiteral("while [ ! -e go ]; do sleep 0.01; done; "); }

  QTemporaryDir dir_;
  std::shared_ptr<TerminalController> terminal_ = std::make_shared<TerminalController>();
  int notifications_ = 0;
};

// Notification 1 is the command echo, so sampling isRunning there shows the run already counts as
// running before any output. The blank line printed between a and b gets no line of its own.
TEST_F(RunCapturedTest, OutputBecomesTypedLinesEndedByTheExitLine) {
  bool runningAfterEcho = false;
  QObject::connect(terminal_.get(), &TerminalController::changed, [&] {
    if (notifications_ == 1) runningAfterEcho = terminal_->isRunning();
  });
  EXPECT_EQ(run("printf 'a\\n\\nb\\n'"), 0);
  EXPECT_TRUE(runningAfterEcho);
  EXPECT_FALSE(terminal_->isRunning());
  EXPECT_EQ(terminal_->lines(), (QList<TerminalLine>{{"$ printf 'a\\n\\nb\\n'", T::command},
                                                     {"a", T::stdout},
                                                     {"b", T::stdout},
                                                     {"Process exited with code 0", T::info}}));
}

TEST_F(RunCapturedTest, ACharacterCutBetweenTwoReadsArrivesWholeAndABrokenOneTakesNothingAfterIt) {
  // Each pause makes the pipe give what came before it as a read of its own.
  EXPECT_EQ(run("printf 'caf\\xc3'; sleep 0.3; printf '\\xa9 ok\\nbad \\xe2\\x82'; sleep 0.3; "
                "printf 'A\\nend \\xf0\\x9f'"),
            0);
  // The echo, three output lines and the exit line.
  ASSERT_EQ(terminal_->lineCount(), 5);
  EXPECT_EQ(terminal_->textAt(1), QString::fromUtf8("café ok"));
  // As the bytes read in one piece give them: the broken character shows as U+FFFD, and
  // the letter after it stays.
  EXPECT_EQ(terminal_->textAt(2), QString::fromUtf8("bad \xe2\x82" "A"));
  EXPECT_TRUE(terminal_->textAt(2).endsWith(u"\uFFFDA"));
  // Output that ends in the middle of a character is still flushed as a line when the run ends.
  EXPECT_EQ(terminal_->textAt(3), QString::fromUtf8("end \xf0\x9f")) << "a character the end cuts still shows";
  EXPECT_TRUE(terminal_->textAt(3).startsWith(u"end \uFFFD"));
}

TEST_F(RunCapturedTest, ExitCodesSignalsAndStandardError) {
  struct Case {
    const char* line;
    int code;
    QList<TerminalLine> output;  // between the echo and the exit line
  };
  // From these cases: a CR before the newline is dropped, colour codes and title sequences are
  // stripped, standard input is at its end at once (read fails with 1), a signal gives the
  // negative signal number, and an invalid byte becomes U+FFFD.
  const Case cases[] = {
      {"exit 3", 3, {}},
      {"echo one >&2; echo two >&2", 0, {{"one", T::stderr}, {"two", T::stderr}}},
      {"printf 'dos\\r\\n'", 0, {{"dos", T::stdout}}},
      {"printf '\\e[31mred\\e[0m plain\\e]0;title\\a\\n'", 0, {{"red plain", T::stdout}}},
      {"read -r line; echo \"read: [$line] status $?\"", 0, {{"read: [] status 1", T::stdout}}},
      {"kill -TERM $$", -15, {}},
      {"printf '\\xff\\n'", 0, {{QString(QChar::ReplacementCharacter), T::stdout}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared between cases so each expected list starts at the echo.
    terminal_->clear();
    EXPECT_EQ(run(c.line), c.code);
    QList<TerminalLine> expected{{QString("$ ") + c.line, T::command}};
    expected += c.output;
    // Any nonzero code, negative signal codes included, types the exit line as standard error.
    expected.append({QString("Process exited with code %1").arg(c.code), c.code == 0 ? T::info : T::stderr});
    EXPECT_EQ(terminal_->lines(), expected);
  }
}

// ScopedEnv sets the variable for this test only; the run's shell sees it, so runs inherit the
// test process's environment.
TEST_F(RunCapturedTest, RunsInTheFolderWithTheGuiEnvironment) {
  ScopedEnv cli("PROJECTS_CLI", "/opt/velmora/projects");
  run("pwd; echo \"$PROJECTS_CLI\"");
  EXPECT_EQ(terminal_->line(1).text, QDir(dir_.path()).canonicalPath());
  EXPECT_EQ(terminal_->line(2).text, "/opt/velmora/projects");
}

TEST_F(RunCapturedTest, ALineSplitBetweenTwoChunksShowsAsItComesAndEndsAsOneLine) {
  QString shownBetween;
  QObject::connect(terminal_.get(), &TerminalController::changed, terminal_.get(), [this, &shownBetween] {
    if (notifications_ == 2) shownBetween = terminal_->line(1).text;
  });
  releaseAfterNextChunk();
  run("printf 'ab'; " + waitForGo() + "printf 'cd\\n'");
  EXPECT_EQ(shownBetween, "ab");
  EXPECT_EQ(terminal_->line(1), (TerminalLine{"abcd", T::stdout}));
  EXPECT_EQ(terminal_->line(2).text, "Process exited with code 0");
}

// The first chunk ends after the lead byte 0xC3; the decoder must keep it until 0xA9 comes in the
// next chunk.
TEST_F(RunCapturedTest, ACharacterSplitBetweenTwoChunksArrivesWhole) {
  releaseAfterNextChunk();
  run("printf 'caf\\xc3'; " + waitForGo() + "printf '\\xa9\\n'");
  EXPECT_EQ(terminal_->line(1).text, QString::fromUtf8("caf\xc3\xa9"));
}

TEST_F(RunCapturedTest, AProgressBarRewritesItsLineAndAnUnendedLastLineIsKept) {
  // Each carriage return sends the cursor back to the start of the line, so only the last state,
  // "loading 100%", remains; the text after the final newline has no line end of its own and must
  // still be kept.
  run("for p in 10 50 100; do printf '\\rloading %3d%%' $p; sleep 0.02; done; printf '\\n'; printf 'no end'");
  EXPECT_EQ(terminal_->lines(), (QList<TerminalLine>{{terminal_->line(0).text, T::command},
                                                     {"loading 100%", T::stdout},
                                                     {"no end", T::stdout},
                                                     {"Process exited with code 0", T::info}}));
}

// Three runs share one terminal; runCount counts the runs that have not yet ended.
TEST_F(RunCapturedTest, OverlappingRunsAreAllTrackedAndOneStopEndsThemAll) {
  auto first = ProcessService::runCaptured("echo one; sleep 100", dir_.path(), terminal_);
  auto second = ProcessService::runCaptured("echo two; sleep 100", dir_.path(), terminal_);
  auto quick = ProcessService::runCaptured("true", dir_.path(), terminal_);
  EXPECT_EQ(await(quick).result(), 0);
  EXPECT_TRUE(terminal_->isRunning()) << "the end of one run leaves the others running";
  EXPECT_EQ(terminal_->runCount(), 2);
  // Six lines: three echoes, "one", "two" and the quick run's exit line.
  ASSERT_TRUE(test::runUntil([&] { return terminal_->lineCount() >= 6; }));
  terminal_->stop();
  // -2 is what a run ended by stop gives when it dies of the interrupt.
  EXPECT_EQ(await(first).result(), -2);
  EXPECT_EQ(await(second).result(), -2);
  EXPECT_FALSE(terminal_->isRunning());
}

TEST_F(RunCapturedTest, ClearDuringARunKeepsItRunningAndTheRestStartsTheNewList) {
  QObject::connect(terminal_.get(), &TerminalController::changed, terminal_.get(), [this] {
    // Notification 2 is the line "before"; clearing there and only then releasing the wait puts
    // everything after it into the new list.
    if (notifications_ == 2) {
      terminal_->clear();
      EXPECT_TRUE(terminal_->isRunning());
      test::writeFile(dir_.path() + "/go", "");
    }
  });
  run("echo before; " + waitForGo() + "echo after");
  EXPECT_EQ(terminal_->lines(), (QList<TerminalLine>{{"after", T::stdout}, {"Process exited with code 0", T::info}}));
}

// The folder is checked before bash starts; the run gives 127 and shows both the reason and the
// exit line as standard error.
TEST_F(RunCapturedTest, AFolderThatIsGoneShowsTheReasonAndEndsWith127) {
  const QString gone = dir_.path() + "/gone";
  EXPECT_EQ(await(ProcessService::runCaptured("true", gone, terminal_)).result(), 127);
  EXPECT_EQ(terminal_->lines(), (QList<TerminalLine>{{"$ true", T::command},
                                                     {"Cannot run in " + gone + ": no such folder", T::stderr},
                                                     {"Process exited with code 127", T::stderr}}));
  EXPECT_FALSE(terminal_->isRunning());
}

// Whether the process is gone: a zombie that nobody has reaped yet counts as gone.
bool gone(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  // Linux proc layout; with no stat file the process no longer exists.
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray fields = stat.readAll();
  // The command name sits in parentheses and may itself contain ')' or spaces, so the search goes
  // from the last ')'; the state letter is two characters after it.
  return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

// From the expected codes, stop sends an interrupt first, then the request to end, then ends the
// run outright, and every process the line started, recorded in "pids", must be gone afterwards.
TEST_F(RunCapturedTest, StopEndsTheRunWithEverythingItStartedAndTheNextRunGoesOn) {
  // Each line records the processes it starts in "pids" and prints "ready" once they run.
  struct Case {
    const char* label;
    QString line;
    int code;
    QStringList output;  // before the exit line
  };
  // $! is the process id of the last background command; appending it lets the test check that
  // child once the run has ended.
  const QString child = "echo $! >> pids; ";
  const Case cases[] = {
      {"a script that cleans up on an interrupt",
       "trap 'echo cleaning up; exit 130' INT; sleep 100 & " + child + "echo ready; wait", 130,
       {"ready", "cleaning up"}},
      {"a chain, which ends at its running command", "echo ready; sleep 100 && echo never", -2, {"ready"}},
      {"a script that ignores interrupts, ended by the request to end",
       "trap '' INT; sleep 100 & " + child + "echo ready; wait", -15, {"ready"}},
      {"a script that ignores interrupts and requests, ended outright",
       "trap '' INT TERM; (trap '' INT TERM; sleep 100) & " + child + "echo ready; wait", -9, {"ready"}},
      {"a script that ignores interrupts and exits well on the request to end",
       "trap '' INT; trap 'echo bye; exit 0' TERM; sleep 100 & " + child + "echo ready; wait", 0, {"ready", "bye"}},
      {"a script that leaves a child behind that ignores everything it can",
       "(trap '' INT TERM; sleep 100) & " + child + "trap 'exit 3' INT; sleep 100 & echo ready; wait", 3, {"ready"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    terminal_->clear();
    QFile::remove(dir_.path() + "/pids");
    auto done = ProcessService::runCaptured(c.line, dir_.path(), terminal_);
    // More than the echo means "ready" was printed, so the traps and children are in place before
    // stop.
    ASSERT_TRUE(test::runUntil([&] { return terminal_->lineCount() > 1; }));
    terminal_->stop();
    terminal_->stop();  // a second press changes nothing
    EXPECT_EQ(await(done).result(), c.code);
    QList<TerminalLine> expected{{"$ " + c.line, T::command}};
    for (const QString& text : c.output) expected.append({text, T::stdout});
    // The end line is "Process stopped" whatever code the run gave, even 130, 0 or 3.
    expected.append({"Process stopped", T::info});
    EXPECT_EQ(terminal_->lines(), expected);
    EXPECT_FALSE(terminal_->isRunning());
    // Only the cases that use child write this file.
    if (QFile::exists(dir_.path() + "/pids")) {
      for (const QByteArray& pid : test::readFile(dir_.path() + "/pids").trimmed().split('\n'))
        EXPECT_TRUE(test::runUntil([&] { return gone(pid.toLongLong()); }, 5000)) << "process " << pid.data() << " survived";
    }
  }
  // After all the stops, a new run on the same terminal still works normally.
  terminal_->clear();
  EXPECT_EQ(run("echo again"), 0);
  EXPECT_EQ(terminal_->line(1).text, "again");
}

// Runs the line with runOutput and waits for it; an empty folder is passed on when none is given.
QString output(const QString& line, const QString& folder = {}) {
  return await(ProcessService::runOutput(line, folder)).result();
}

// Only standard output counts, trimmed as a whole, and the exit status is ignored; a folder that
// is gone throws here instead of giving 127.
TEST(RunOutputTest, GivesTrimmedStandardOutputWhateverTheStatus) {
  EXPECT_EQ(output("printf '\\n\\n  a\\nb\\n\\n'"), "a\nb");
  EXPECT_EQ(output("echo out; echo err >&2; exit 4"), "out");
  EXPECT_EQ(output("read -r line; echo \"[$line]\""), "[]") << "standard input is empty";
  QTemporaryDir dir;
  EXPECT_EQ(output("pwd", dir.path()), QDir(dir.path()).canonicalPath());
  EXPECT_THROW(output("pwd", dir.path() + "/gone"), std::runtime_error);
}

// The timer ticking at least three times while the run is pending shows the wait does not block
// the event loop; the shell writes its own id ($$) so the test can check that cancel ended it even
// while it waits on a child.
TEST(RunOutputTest, TheEventLoopGoesOnMeanwhileAndCancellingEndsTheRun) {
  QTemporaryDir dir;
  auto slow = ProcessService::runOutput("echo $$ > pid; sleep 100 & wait", dir.path());
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(5);
  ASSERT_TRUE(test::runUntil([&] { return QFile::exists(dir.path() + "/pid") && ticks >= 3; }));
  EXPECT_FALSE(slow.isFinished());
  slow.cancel();
  ASSERT_TRUE(test::runUntil([&] { return slow.isFinished(); }, 5000));
  EXPECT_TRUE(slow.isCanceled());
  const qint64 pid = test::readFile(dir.path() + "/pid").trimmed().toLongLong();
  EXPECT_TRUE(test::runUntil([&] { return gone(pid); }, 5000));
}

TEST(SshTest, TheRemoteCommandReachesTheRemoteShellUnchanged) {
  QTemporaryDir root;
  QDir(root.path()).mkpath("host.example/it's here");
  ScopedEnv path("PATH", QByteArray(VELMORA_TEST_SUPPORT_DIR ":") + qgetenv("PATH"));
  ScopedEnv shimRoot("SSH_SHIM_ROOT", root.path().toUtf8());
  EXPECT_EQ(await(ProcessService::ssh("host.example", "ls -d 'it'\\''s here' && echo \"$HOME\"")).result(),
            "it's here\n" + root.path() + "/host.example");
}

// One platform's expected terminal program and the arguments it must receive.
struct TerminalCase {
  const char* label;
  qel::Platform platform;
  const char* program;
  QStringList args;
};

// The folder holds an apostrophe: bash quoting closes and reopens the quote, the AppleScript
// string doubles the backslash, and on Windows the folder goes unquoted after -d.
TEST(OpenTerminalTest, StartsEachSystemsTerminalWithTheRunLine) {
  const TerminalCase cases[] = {
      // After a failure the window waits for Enter, so that the error can be read.
      {"linux",
       qel::Platform::Linux,
       "ghostty",
       {"-e", "bash", "-c",
        "cd '/p/it'\\''s' ; (eval 'projects build') ; status=$? ; [ $status -eq 0 ] || { echo; echo 'Press Enter to close'; "
        "read -r _; } ; exit $status"}},
      {"macos",
       qel::Platform::MacOS,
       "osascript",
       {"-e", "tell application \"Terminal\" to do script \"cd '/p/it'\\\\''s'; eval 'projects build'; exit\""}},
      {"windows", qel::Platform::Windows, "wt", {"-d", "/p/it's", "cmd", "/C", "projects build"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QTemporaryDir bin;
    // The recorder stands in for the terminal program and saves the arguments it was started with.
    test::makeRecorder(bin.path(), c.program);
    ScopedEnv path("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
    ProcessService::openTerminal("/p/it's", "projects build", c.platform);
    EXPECT_EQ(test::recordedArgs(bin.path(), c.program), c.args);
  }
}

TEST(OpenTerminalTest, WithoutATerminalProgramItOnlyWarns) {
  QTemporaryDir bin;
  // A PATH with only an empty folder leaves no terminal program to find.
  ScopedEnv path("PATH", bin.path().toUtf8());
  CapturedWarnings warnings;
  ProcessService::openTerminal("/p", "projects build", qel::Platform::Linux);
  // No exception; one warning that lists the programs tried, in order.
  EXPECT_EQ(warnings.messages(), QStringList{"No terminal emulator found (tried ghostty, gnome-terminal, xterm)"});
}

}  // namespace
}  // namespace gui
