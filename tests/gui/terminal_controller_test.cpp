// The terminal model: how chunks become typed lines, the running flag, and exactly one
// change notification per change.

#include "gui/services/terminal_controller.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

using T = TerminalLineType;

class TerminalControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&terminal_, &TerminalController::changed, [this] { ++notifications_; });
  }
  TerminalController terminal_;
  int notifications_ = 0;
};

TEST_F(TerminalControllerTest, ARunEchoesItsCommandThenItsOutputThenItsExit) {
  terminal_.addCommand("make all");
  EXPECT_TRUE(terminal_.isRunning());
  terminal_.addOutput(u"a\n\nb\n");
  terminal_.addError(u"oops\n");
  terminal_.markDone(0);
  EXPECT_FALSE(terminal_.isRunning());
  EXPECT_EQ(terminal_.lines(), (QList<TerminalLine>{{"$ make all", T::command},
                                                    {"a", T::stdout},
                                                    {"b", T::stdout},
                                                    {"oops", T::stderr},
                                                    {"Process exited with code 0", T::info}}));
  EXPECT_EQ(notifications_, 4);
}

TEST_F(TerminalControllerTest, ChunksSplitAtLineFeedsOnlyAndEachNotifiesOnce) {
  struct Case {
    const char* label;
    const char16_t* chunk;
    QStringList lines;
  };
  const Case cases[] = {
      {"a lone line feed", u"\n", {}},
      {"empty", u"", {}},
      {"no line feed", u"partial", {"partial"}},
      {"blank lines dropped", u"\n\nx\n\n\ny", {"x", "y"}},
      {"carriage return kept", u"dos\r\n", {"dos\r"}},
      {"other white space kept", u"  indented\t\n", {"  indented\t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    terminal_.clear();
    notifications_ = 0;
    terminal_.addOutput(c.chunk);
    EXPECT_EQ(notifications_, 1);
    QStringList texts;
    for (qsizetype i = 0; i < terminal_.lineCount(); ++i) texts << terminal_.textAt(i);
    EXPECT_EQ(texts, c.lines);
  }
}

TEST_F(TerminalControllerTest, ALineArrivingInTwoChunksIsTwoLines) {
  terminal_.addOutput(u"hal");
  terminal_.addOutput(u"f\n");
  EXPECT_EQ(terminal_.lines(), (QList<TerminalLine>{{"hal", T::stdout}, {"f", T::stdout}}));
}

TEST_F(TerminalControllerTest, ExitLinesAreInfoOnlyForZero) {
  for (int code : {0, 3, -15}) {
    terminal_.clear();
    terminal_.markDone(code);
    EXPECT_EQ(terminal_.line(0), (TerminalLine{QString("Process exited with code %1").arg(code),
                                               code == 0 ? T::info : T::stderr}));
  }
}

TEST_F(TerminalControllerTest, ClearDuringARunKeepsItRunning) {
  terminal_.addCommand("sleep 1");
  terminal_.addOutput(u"before\n");
  notifications_ = 0;
  terminal_.clear();
  EXPECT_EQ(notifications_, 1);
  EXPECT_EQ(terminal_.lineCount(), 0);
  EXPECT_TRUE(terminal_.isRunning());
  terminal_.addOutput(u"after\n");
  terminal_.markDone(0);
  EXPECT_EQ(terminal_.lines(), (QList<TerminalLine>{{"after", T::stdout}, {"Process exited with code 0", T::info}}));
}

TEST_F(TerminalControllerTest, EveryLineOfALongMixedRunReadsBackExactly) {
  QList<TerminalLine> expected;
  terminal_.addCommand("printf 'a\nb'");
  expected.append({"$ printf 'a\nb'", T::command});
  for (int i = 0; i < 200; ++i) {
    // Lengths up to several hundred bytes, non-ASCII text, and types that change often.
    const QString text = QString("line %1 ").arg(i) + QString(i * 3, u'x') + QString::fromUtf8("é☕");
    const T type = i % 3 == 0 ? T::stderr : T::stdout;
    type == T::stderr ? terminal_.addError(text + "\n") : terminal_.addOutput(text + "\n");
    expected.append({text, type});
  }
  ASSERT_EQ(terminal_.lineCount(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(terminal_.line(i), expected[i]) << i;
  EXPECT_EQ(terminal_.lines(), expected);

  // Read in one pass from any line (here not on an indexed one), until told to stop.
  for (qsizetype first : {0, 45, 199}) {
    qsizetype next = first;
    terminal_.visitLines(first, [&](qsizetype index, const QString& text) {
      EXPECT_EQ(index, next);
      EXPECT_EQ(text, expected[++next - 1].text);
      return index < first + 40;
    });
    EXPECT_EQ(next, std::min<qsizetype>(first + 41, expected.size()));
  }
}

TEST_F(TerminalControllerTest, StopIsOnlyARequestAndStoppedIsAnInfoLine) {
  int requests = 0;
  QObject::connect(&terminal_, &TerminalController::stopRequested, [&] { ++requests; });
  terminal_.addCommand("serve");
  notifications_ = 0;
  terminal_.stop();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(notifications_, 0);
  EXPECT_TRUE(terminal_.isRunning());
  terminal_.markStopped();
  EXPECT_EQ(notifications_, 1);
  EXPECT_EQ(terminal_.line(1), (TerminalLine{"Stopped", T::info}));
}

TEST(TerminalLineTypeTest, TextFormNamesTheValue) {
  EXPECT_EQ(toString(T::command), "TerminalLineType.command");
  EXPECT_EQ(toString(T::stdout), "TerminalLineType.stdout");
  EXPECT_EQ(toString(T::stderr), "TerminalLineType.stderr");
  EXPECT_EQ(toString(T::info), "TerminalLineType.info");
}

}  // namespace
}  // namespace gui
