// The terminal model: how chunks become typed lines (whole lines, carriage returns, colours),
// the running count, and exactly one change notification per change.

#include "gui/services/terminal_controller.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

using T = TerminalLineType;

// Each test gets a fresh controller, and SetUp counts every changed signal so the tests can check
// that each call notifies exactly once.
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
  // Blank lines in the output are dropped. Each call adds the lines it completes, and the exit
  // line is typed info because the code is zero.
  EXPECT_EQ(terminal_.lines(), (QList<TerminalLine>{{"$ make all", T::command},
                                                    {"a", T::stdout},
                                                    {"b", T::stdout},
                                                    {"oops", T::stderr},
                                                    {"Process exited with code 0", T::info}}));
  // Four notifications for four calls: addCommand, addOutput, addError and markDone each emit
  // changed once, however many lines they add.
  EXPECT_EQ(notifications_, 4);
}

// A call notifies once even when it adds no line at all, as in the empty and lone line feed cases.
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
      {"a carriage return before the line feed changes nothing", u"dos\r\n", {"dos"}},
      {"other white space kept", u"  indented\t\n", {"  indented\t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // clear resets the lines between cases so each case starts from nothing, and the counter is
    // zeroed after it so that clear's own notification is not counted.
    terminal_.clear();
    notifications_ = 0;
    terminal_.addOutput(c.chunk);
    EXPECT_EQ(notifications_, 1);
    QStringList texts;
    for (qsizetype i = 0; i < terminal_.lineCount(); ++i) texts << terminal_.textAt(i);
    EXPECT_EQ(texts, c.lines);
  }
}

TEST_F(TerminalControllerTest, ALineArrivingInPiecesIsOneLineShownAsItComes) {
  terminal_.addCommand("seq");
  terminal_.addOutput(u"line number ");
  EXPECT_EQ(terminal_.lineCount(), 2);
  EXPECT_EQ(terminal_.textAt(1), "line number ");
  EXPECT_EQ(terminal_.openLine(), 1);
  // "26" and "3\n" join the open line into "line number 263". The trailing "line" opens a new
  // line, which " number 265\n" then completes, so no line is left open afterwards.
  terminal_.addOutput(u"26");
  terminal_.addOutput(u"3\nline number 264\nline");
  terminal_.addOutput(u" number 265\n");
  EXPECT_EQ(terminal_.openLine(), std::nullopt);
  terminal_.markDone(0);
  EXPECT_EQ(terminal_.lines(), (QList<TerminalLine>{{"$ seq", T::command},
                                                    {"line number 263", T::stdout},
                                                    {"line number 264", T::stdout},
                                                    {"line number 265", T::stdout},
                                                    {"Process exited with code 0", T::info}}));
}

TEST_F(TerminalControllerTest, TheOpenLineIsClosedByTheRunsEndAndByAnotherStream) {
  terminal_.addCommand("a");
  // The second argument names the run. Output without a line feed stays open until the error
  // stream writes, and that closes it, so " more" starts a line of its own rather than extending
  // "out without end".
  terminal_.addOutput(u"out without end", 1);
  terminal_.addError(u"err\n", 1);
  terminal_.addOutput(u" more\n", 1);
  terminal_.addOutput(u"last", 1);
  // Ending run 1 closes the open "last" line before its exit line is added.
  terminal_.markDone(0, 1);
  // A later run's first chunk does not join the ended run's last line.
  terminal_.addOutput(u"next\n", 2);
  QStringList texts;
  for (const TerminalLine& line : terminal_.lines()) texts << line.text;
  EXPECT_EQ(texts, (QStringList{"$ a", "out without end", "err", " more", "last", "Process exited with code 0", "next"}));
}

// Each case is traced through addOutput alone. For example, "abcdef\rXY\n" returns to column 0 and
// overwrites two cells, giving "XYcdef". "spin |\b/\b-" steps back one cell twice, so only "-"
// remains after "spin ".
TEST_F(TerminalControllerTest, ACarriageReturnRewritesTheOpenLineAsATerminalDoes) {
  struct Case {
    const char* label;
    QList<const char16_t*> chunks;
    QStringList lines;
  };
  const Case cases[] = {
      {"progress in steps", {u"10%", u"\r20%", u"\r100%\n"}, {"100%"}},
      {"a shorter text leaves the tail", {u"abcdef\rXY\n"}, {"XYcdef"}},
      {"erase to the end of the line", {u"abcdef\r\x1b[KXY\n"}, {"XY"}},
      {"a return split from its text", {u"downloading 5\r", u"downloading 6\r", u"done         \n"},
       {"done         "}},
      {"backspace steps back", {u"spin |\b/\b-\n"}, {"spin -"}},
      {"a line of nothing but a return is no line", {u"\r\nx\n"}, {"x"}},
      {"a sequence cut short keeps the line's end", {u"one\x1b[3\ntwo\x1b\nthree\x1b[1;", u"\n4\x1b(\n"},
       {"one", "two", "three", "4"}},
      {"a return inside a sequence ends it and acts", {u"abc\x1b[1\r", u"mX\n"}, {"mXc"}},
      {"a character outside the basic plane is one cell to step back over and to write over",
       {u"\U0001F600\b/ \U0001F600\U0001F600\rx\n"}, {"x \U0001F600\U0001F600"}},
      {"a character past ASCII ends a sequence whole", {u"a\x1b\U0001F600b\x1b[1\u00e9\n"}, {"a\U0001F600b\u00e9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    terminal_.clear();
    for (const char16_t* chunk : c.chunks) terminal_.addOutput(chunk);
    QStringList texts;
    for (qsizetype i = 0; i < terminal_.lineCount(); ++i) texts << terminal_.textAt(i);
    EXPECT_EQ(texts, c.lines);
  }
}

TEST_F(TerminalControllerTest, ColoursBecomeSpansAndOtherEscapesGo) {
  struct Case {
    const char* label;
    QList<const char16_t*> chunks;
    QString text;
    QList<TerminalSpan> spans;
  };
  // The expected colours are written as 32-bit values. A zero in the background or flags field is
  // what the cases expect when the text sets none.
  constexpr std::uint32_t green = 0xff0dbc79, brightRed = 0xfff14c4c;
  using S = TerminalStyle;
  const Case cases[] = {
      {"a basic colour and its reset", {u"ok \x1b[32mpassed\x1b[0m done\n"}, "ok passed done", {{3, 6, {green, 0, 0}}}},
      {"bold bright and a background", {u"\x1b[1;91;44mE\x1b[m\n"}, "E", {{0, 1, {brightRed, 0xff2472c8, S::bold}}}},
      {"256 colours", {u"\x1b[38;5;196mx\x1b[39m\n"}, "x", {{0, 1, {0xffff0000, 0, 0}}}},
      {"24-bit colours, colon form too", {u"\x1b[38;2;1;2;3ma\x1b[38:2::4:5:6mb\x1b[0m\n"}, "ab",
       {{0, 1, {0xff010203, 0, 0}}, {1, 1, {0xff040506, 0, 0}}}},
      {"dim italic underline reverse", {u"\x1b[2;3;4;7mz\x1b[22;23;24;27mw\n"}, "zw",
       {{0, 1, {0, 0, S::dim | S::italic | S::underline | S::reverse}}}},
      {"a sequence split across chunks", {u"a\x1b[3", u"1mb\x1b", u"[0mc\n"}, "abc", {{1, 1, {0xffcd3131, 0, 0}}}},
      {"a colour carries over to the next line", {u"\x1b[32mone\n", u"two\x1b[0m\n"}, "two", {{0, 3, {green, 0, 0}}}},
      {"cursor moves, titles, links and bells go",
       {u"\x1b[2J\x1b[H\x1b]0;title\x07\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\\x07\x1b(B\x1b[?25l!\n"}, "link!", {}},
      {"other control characters go", {u"a\x01" u"b\x7f" u"\x9b" u"c\n"}, "ab", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    terminal_.clear();
    for (const char16_t* chunk : c.chunks) terminal_.addOutput(chunk);
    // Some cases produce more than one line, and only the last is checked, so there must be at
    // least one.
    const qsizetype last = terminal_.lineCount() - 1;
    ASSERT_GE(last, 0);
    EXPECT_EQ(terminal_.textAt(last), c.text);
    const QList<TerminalSpan>* spans = terminal_.spansAt(last);
    // spansAt returns a pointer that can be null for a line without spans; the test treats that as
    // an empty list.
    EXPECT_EQ(spans ? *spans : QList<TerminalSpan>(), c.spans);
  }
}

// Two runs started and not yet ended count as two. Ending run 1 leaves run 2 counted, so the
// controller is still running until run 2's own markDone.
TEST_F(TerminalControllerTest, EveryRunIsCountedUntilItsOwnEnd) {
  terminal_.addCommand("one");
  terminal_.addCommand("two");
  EXPECT_EQ(terminal_.runCount(), 2);
  terminal_.markDone(0, 1);
  EXPECT_TRUE(terminal_.isRunning());
  EXPECT_EQ(terminal_.runCount(), 1);
  terminal_.stop();
  EXPECT_TRUE(terminal_.isStopping());
  // Ending the last run clears the stopping state as well as the running state.
  terminal_.markDone(1, 2);
  EXPECT_FALSE(terminal_.isRunning());
  EXPECT_FALSE(terminal_.isStopping());
}

// Only code 0 gives an info line. Non-zero codes, negative ones included, give a stderr line.
TEST_F(TerminalControllerTest, ExitLinesAreInfoOnlyForZero) {
  for (int code : {0, 3, -15}) {
    terminal_.clear();
    terminal_.markDone(code);
    EXPECT_EQ(terminal_.line(0), (TerminalLine{QString("Process exited with code %1").arg(code),
                                               code == 0 ? T::info : T::stderr}));
  }
}

// clear removes the lines and notifies once, but it leaves the run going. Later output and the
// exit line are then the only lines left.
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
  // The command holds a real line feed, yet it stays one command line, because addCommand does not
  // split its text.
  expected.append({"$ printf 'a\nb'", T::command});
  for (int i = 0; i < 200; ++i) {
    // Lengths up to several hundred bytes, non-ASCII text, and types that change often.
    const QString text = QString("line %1 ").arg(i) + QString(i * 3, u'x') + QString::fromUtf8("é☕");
    const T type = i % 3 == 0 ? T::stderr : T::stdout;
    // Every third line goes to stderr, so the type changes at least every third line.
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
      // ++next - 1 moves next on and reads the element at its old value, which equals index.
      EXPECT_EQ(text, expected[++next - 1].text);
      return index < first + 40;
    });
    EXPECT_EQ(next, std::min<qsizetype>(first + 41, expected.size()));
  }
}

// stop only emits stopRequested, and only while a run exists. The run stays running until
// markStopped reports its end.
TEST_F(TerminalControllerTest, StopIsOnlyARequestAndAStoppedRunEndsWithOneInfoLine) {
  int requests = 0;
  QObject::connect(&terminal_, &TerminalController::stopRequested, [&] { ++requests; });
  QList<std::pair<int, bool>> ended;
  QObject::connect(&terminal_, &TerminalController::runEnded, [&](int code, bool stopped) { ended.append({code, stopped}); });
  terminal_.stop();
  EXPECT_EQ(requests, 0) << "nothing runs, nothing to stop";
  terminal_.addCommand("serve");
  notifications_ = 0;
  terminal_.stop();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(notifications_, 1) << "the header shows the stop under way";
  EXPECT_TRUE(terminal_.isRunning());
  terminal_.addOutput(u"half a line", 7);
  notifications_ = 0;
  // markStopped closes the open partial line and adds "Process stopped" in place of an exit line.
  // It notifies once, and runEnded still carries the code with stopped set.
  terminal_.markStopped(-15, 7);
  EXPECT_EQ(notifications_, 1);
  EXPECT_FALSE(terminal_.isRunning());
  EXPECT_EQ(terminal_.lines(), (QList<TerminalLine>{{"$ serve", T::command},
                                                    {"half a line", T::stdout},
                                                    {"Process stopped", T::info}}));
  EXPECT_EQ(ended, (QList<std::pair<int, bool>>{{-15, true}})) << "the code still reaches those who ask";
}

// toString gives the enum's qualified name for each of its four values.
TEST(TerminalLineTypeTest, TextFormNamesTheValue) {
  EXPECT_EQ(toString(T::command), "TerminalLineType.command");
  EXPECT_EQ(toString(T::stdout), "TerminalLineType.stdout");
  EXPECT_EQ(toString(T::stderr), "TerminalLineType.stderr");
  EXPECT_EQ(toString(T::info), "TerminalLineType.info");
}

}  // namespace
}  // namespace gui
