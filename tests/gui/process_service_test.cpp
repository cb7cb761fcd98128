// Shell lines run through real bash: output streamed into the terminal model as typed lines,
// exit codes and signals, start failures; synchronous runs; terminal windows through
// recorder stand-ins for the terminal programs.

#include "gui/services/process_service.h"
#include "gui_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gui {
namespace {

using T = TerminalLineType;
using test::await;
using test::CapturedWarnings;
using test::ScopedEnv;

class RunCapturedTest : public testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(terminal_.get(), &TerminalController::changed, [this] { ++notifications_; });
  }

  // Runs the line in the test's folder and gives its exit code.
  int run(const QString& line) { return await(ProcessService::runCaptured(line, dir_.path(), terminal_)).result(); }

  // The next notification after the current one creates the file "go", which the line
  // waits for: the part written before the wait has surely been read as a chunk of its own.
  void releaseAfterNextChunk() {
    const int seen = notifications_ + 1;  // the echo of the command notifies first
    QObject::connect(terminal_.get(), &TerminalController::changed, terminal_.get(), [this, seen] {
      if (notifications_ == seen + 1) test::writeFile(dir_.path() + "/go", "");
    });
  }
  static QString waitForGo() { return QStringLiteral("while [ ! -e go ]; do sleep 0.01; done; "); }

  QTemporaryDir dir_;
  std::shared_ptr<TerminalController> terminal_ = std::make_shared<TerminalController>();
  int notifications_ = 0;
};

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

TEST_F(RunCapturedTest, ExitCodesSignalsAndStandardError) {
  struct Case {
    const char* line;
    int code;
    QList<TerminalLine> output;  // between the echo and the exit line
  };
  const Case cases[] = {
      {"exit 3", 3, {}},
      {"echo one >&2; echo two >&2", 0, {{"one", T::stderr}, {"two", T::stderr}}},
      {"printf 'dos\\r\\n'", 0, {{"dos\r", T::stdout}}},
      {"kill -TERM $$", -15, {}},
      {"printf '\\xff\\n'", 0, {{QString(QChar::ReplacementCharacter), T::stdout}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    terminal_->clear();
    EXPECT_EQ(run(c.line), c.code);
    QList<TerminalLine> expected{{QString("$ ") + c.line, T::command}};
    expected += c.output;
    expected.append({QString("Process exited with code %1").arg(c.code), c.code == 0 ? T::info : T::stderr});
    EXPECT_EQ(terminal_->lines(), expected);
  }
}

TEST_F(RunCapturedTest, RunsInTheFolderWithTheGuiEnvironment) {
  ScopedEnv cli("PROJECTS_CLI", "/opt/velmora/projects");
  run("pwd; echo \"$PROJECTS_CLI\"");
  EXPECT_EQ(terminal_->line(1).text, QDir(dir_.path()).canonicalPath());
  EXPECT_EQ(terminal_->line(2).text, "/opt/velmora/projects");
}

TEST_F(RunCapturedTest, ALineSplitBetweenTwoChunksShowsAsTwoLines) {
  releaseAfterNextChunk();
  run("printf 'ab'; " + waitForGo() + "printf 'cd\\n'");
  EXPECT_EQ(terminal_->line(1), (TerminalLine{"ab", T::stdout}));
  EXPECT_EQ(terminal_->line(2), (TerminalLine{"cd", T::stdout}));
}

TEST_F(RunCapturedTest, ACharacterSplitBetweenTwoChunksArrivesWhole) {
  releaseAfterNextChunk();
  run("printf 'caf\\xc3'; " + waitForGo() + "printf '\\xa9\\n'");
  // The first chunk ends inside "é": it shows "caf", and the rest arrives with the second.
  EXPECT_EQ(terminal_->line(1).text, "caf");
  EXPECT_EQ(terminal_->line(2).text, QString::fromUtf8("\xc3\xa9"));
}

TEST_F(RunCapturedTest, ClearDuringARunKeepsItRunningAndTheRestStartsTheNewList) {
  QObject::connect(terminal_.get(), &TerminalController::changed, terminal_.get(), [this] {
    if (notifications_ == 2) {
      terminal_->clear();
      EXPECT_TRUE(terminal_->isRunning());
      test::writeFile(dir_.path() + "/go", "");
    }
  });
  run("echo before; " + waitForGo() + "echo after");
  EXPECT_EQ(terminal_->lines(), (QList<TerminalLine>{{"after", T::stdout}, {"Process exited with code 0", T::info}}));
}

TEST_F(RunCapturedTest, AFolderThatIsGoneLeavesTheEchoAndReportsTheStartError) {
  CapturedWarnings warnings;
  auto future = await(ProcessService::runCaptured("true", dir_.path() + "/gone", terminal_));
  EXPECT_THROW(future.result(), std::exception);
  EXPECT_EQ(terminal_->lines(), (QList<TerminalLine>{{"$ true", T::command}}));
  EXPECT_TRUE(terminal_->isRunning());
  ASSERT_EQ(warnings.messages().size(), 1);
  EXPECT_TRUE(warnings.messages().front().contains(dir_.path() + "/gone"));
}

TEST(RunSyncTest, GivesTrimmedStandardOutputWhateverTheStatus) {
  EXPECT_EQ(ProcessService::runSync("printf '\\n\\n  a\\nb\\n\\n'"), "a\nb");
  EXPECT_EQ(ProcessService::runSync("echo out; echo err >&2; exit 4"), "out");
  EXPECT_EQ(ProcessService::runSync("read -r line; echo \"[$line]\""), "[]") << "standard input is empty";
  QTemporaryDir dir;
  EXPECT_EQ(ProcessService::runSync("pwd", dir.path()), QDir(dir.path()).canonicalPath());
  EXPECT_THROW(ProcessService::runSync("pwd", dir.path() + "/gone"), std::runtime_error);
}

TEST(SshTest, TheRemoteCommandReachesTheRemoteShellUnchanged) {
  QTemporaryDir root;
  QDir(root.path()).mkpath("host.example/it's here");
  ScopedEnv path("PATH", QByteArray(VELMORA_TEST_SUPPORT_DIR ":") + qgetenv("PATH"));
  ScopedEnv shimRoot("SSH_SHIM_ROOT", root.path().toUtf8());
  EXPECT_EQ(ProcessService::ssh("host.example", "ls -d 'it'\\''s here' && echo \"$HOME\""),
            "it's here\n" + root.path() + "/host.example");
}

struct TerminalCase {
  const char* label;
  qel::Platform platform;
  const char* program;
  QStringList args;
};

TEST(OpenTerminalTest, StartsEachSystemsTerminalWithTheRunLine) {
  const TerminalCase cases[] = {
      {"linux", qel::Platform::Linux, "ghostty", {"-e", "bash", "-c", "cd '/p/it'\\''s' ; projects build"}},
      {"macos",
       qel::Platform::MacOS,
       "osascript",
       {"-e", "tell application \"Terminal\" to do script \"cd '/p/it'\\\\''s'; projects build; exit\""}},
      {"windows", qel::Platform::Windows, "wt", {"-d", "/p/it's", "cmd", "/C", "projects build"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QTemporaryDir bin;
    test::makeRecorder(bin.path(), c.program);
    ScopedEnv path("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
    ProcessService::openTerminal("/p/it's", "projects build", c.platform);
    EXPECT_EQ(test::recordedArgs(bin.path(), c.program), c.args);
  }
}

TEST(OpenTerminalTest, WithoutATerminalProgramItOnlyWarns) {
  QTemporaryDir bin;
  ScopedEnv path("PATH", bin.path().toUtf8());
  CapturedWarnings warnings;
  ProcessService::openTerminal("/p", "projects build", qel::Platform::Linux);
  EXPECT_EQ(warnings.messages(), QStringList{"No terminal emulator found (tried ghostty, gnome-terminal, xterm)"});
}

}  // namespace
}  // namespace gui
