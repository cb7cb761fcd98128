// The terminal console: its header in every state, Clear and Stop during a run, the colour
// of each kind of line, scrolling to the end, long lines, selecting and copying text,
// finding text, and how it keeps up with a burst of changes.

#include "gui/services/process_service.h"
#include "gui/widgets/busy_spinner.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/terminal_find_bar.h"
#include "gui/widgets/terminal_line_model.h"
#include "gui/widgets/terminal_line_view.h"
#include "gui/widgets/terminal_search.h"
#include "screens_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

// terminal_ is declared before console_, so it is built first and destroyed last, and the console
// never outlives the controller it shows. Each test starts closed at kClosedHeight and waits for
// the window to be exposed.
class TerminalConsoleTest : public testing::Test {
 protected:
  TerminalConsoleTest() : console_(terminal_) {
    console_.resize(800, TerminalConsole::kClosedHeight);
    console_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&console_));
  }

  // These helpers find the console's parts by type or by their visible text, so each check covers
  // only what a user could see.
  TerminalLineView* list() { return console_.findChild<TerminalLineView*>(); }
  QAbstractItemModel* rows() { return list()->model(); }
  QWidget* spinner() { return console_.findChild<BusySpinner*>(); }
  // The count is the label whose text ends with " lines"; when no such label exists this returns
  // null, which shown treats as hidden.
  QLabel* count() {
    return findOne<QLabel>(&console_, [](QLabel* l) { return l->text().endsWith(" lines"); });
  }
  QToolButton* clearButton() {
    return findOne<QToolButton>(&console_, [](QToolButton* b) { return b->toolTip() == "Clear"; });
  }
  bool shown(QWidget* part) { return part && part->isVisibleTo(&console_); }
  QWidget* header() { return console_.findChild<IconView*>()->parentWidget(); }
  QToolButton* stopButton() {
    return findOne<QToolButton>(&console_, [](QToolButton* b) { return b->text() == "Stop"; });
  }
  TerminalFindBar* findBar() { return console_.findChild<TerminalFindBar*>(); }
  // The terminal as a run holds it; the fixture owns it.
  std::shared_ptr<TerminalController> shared() { return {&terminal_, [](TerminalController*) {}}; }

  // The middle of the character cell at `column` of `row` on screen.
  QPoint at(int row, qreal column) {
    // Rows are a fixed 17 pixels tall, so row * 17 + 8 is the row's vertical middle; with a
    // character width of 8, row 2 at column 3.5 gives (28, 42).
    const qreal width = list()->charWidth();
    return QPoint(int(column * width), row * 17 + 8);
  }
  // Press, move and release on the viewport, as a real drag does, so the view both starts and ends
  // a selection.
  void drag(QPoint from, QPoint to) {
    QWidget* area = list()->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
  }
  // Clearing first means an empty result shows that Ctrl+C copied nothing, rather than returning
  // an earlier clipboard.
  QString copied() {
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  }
  // The colour behind the character at `column` of `row`, just under the row's top edge.
  QColor behind(int row, qreal column) {
    // x is the middle of the character cell; y sits one pixel under the row's top, away from the
    // glyph drawn in the row's middle.
    const QImage shot = list()->viewport()->grab().toImage();
    return shot.pixelColor(at(row, column + 0.5).x(), row * 17 + 1);
  }

  // Waits for the frame that catches the view up with the model: its last row shows the
  // model's last line.
  void caughtUp() {
    // An empty model counts as caught up only when the terminal is empty too. Otherwise the last
    // row's LineIndexRole must equal the terminal's last line: with three lines the last row must
    // carry index 2, however many rows wrapping made.
    ASSERT_TRUE(runUntil([&] {
      const int count = rows()->rowCount();
      if (count == 0) return terminal_.lineCount() == 0;
      return rows()->index(count - 1, 0).data(TerminalLineModel::LineIndexRole).toLongLong() ==
             terminal_.lineCount() - 1;
    }));
    // settle then lets the frame paint before pixels or widgets are checked.
    settle();
  }
  void toggle() {
    // A click at (100, 16) lands in the header, which opens or closes the console.
    QTest::mouseClick(header(), Qt::LeftButton, {}, QPoint(100, 16));
    settle();
  }
  void open() {
    toggle();
    // The height animates, so open waits until it reaches kOpenHeight.
    ASSERT_TRUE(runUntil([&] { return console_.height() == TerminalConsole::kOpenHeight; }));
    settle();
  }
  QString row(int i) { return rows()->index(i, 0).data().toString(); }
  // ForegroundRole carries the colour each kind of line is drawn in.
  QColor colour(int i) { return rows()->index(i, 0).data(Qt::ForegroundRole).value<QColor>(); }

  TerminalController terminal_;
  TerminalConsole console_;
};

TEST_F(TerminalConsoleTest, TheClosedHeaderShowsTheSpinnerWhileRunningThenTheLineCount) {
  EXPECT_FALSE(shown(spinner()));
  EXPECT_FALSE(shown(count()));
  EXPECT_FALSE(shown(clearButton()));

  terminal_.addCommand("make");
  caughtUp();
  EXPECT_TRUE(shown(spinner()));
  EXPECT_FALSE(shown(count()));
  EXPECT_TRUE(shown(clearButton()));

  terminal_.addOutput(u"done\n");
  terminal_.markDone(0);
  caughtUp();
  EXPECT_FALSE(shown(spinner()));
  ASSERT_TRUE(shown(count()));
  // The three lines are the command, "done" and the exit line.
  EXPECT_EQ(count()->text(), "3 lines");
  EXPECT_TRUE(shown(clearButton()));
  EXPECT_FALSE(console_.isExpanded()) << "a run must not open the console";

  terminal_.clear();
  terminal_.addOutput(u"one\n");
  caughtUp();
  // A single line still reads "1 lines"; the count has no singular form.
  EXPECT_EQ(count()->text(), "1 lines");
}

TEST_F(TerminalConsoleTest, OpeningShowsTheListAndHidesTheCountAndClearStays) {
  terminal_.addCommand("make");
  terminal_.markDone(0);
  caughtUp();
  // Closed, the header icon points up; open, it points down.
  EXPECT_EQ(console_.findChild<IconView*>()->glyph(), Glyph::arrowUp);
  EXPECT_FALSE(shown(list()));

  open();
  EXPECT_TRUE(console_.isExpanded());
  EXPECT_TRUE(shown(list()));
  EXPECT_FALSE(shown(count()));
  EXPECT_TRUE(shown(clearButton()));
  EXPECT_EQ(console_.findChild<IconView*>()->glyph(), Glyph::arrowDown);

  toggle();
  ASSERT_TRUE(runUntil([&] { return console_.height() == TerminalConsole::kClosedHeight; }));
  EXPECT_FALSE(shown(list()));
  EXPECT_TRUE(shown(count()));
}

TEST_F(TerminalConsoleTest, ClearDuringARunEmptiesTheListAndTheSpinnerStaysUntilTheEnd) {
  terminal_.addCommand("long job");
  terminal_.addOutput(u"first\nsecond\n");
  open();
  caughtUp();
  // One command line plus two output lines.
  ASSERT_EQ(rows()->rowCount(), 3);

  click(clearButton());
  caughtUp();
  // Clear empties the list but the run goes on, so the spinner stays while the Clear button hides
  // with nothing left to clear.
  EXPECT_EQ(rows()->rowCount(), 0);
  EXPECT_TRUE(shown(spinner()));
  EXPECT_FALSE(shown(clearButton()));

  terminal_.addOutput(u"later\n");
  caughtUp();
  ASSERT_EQ(rows()->rowCount(), 1);
  EXPECT_EQ(row(0), "later");
  terminal_.markDone(0);
  caughtUp();
  EXPECT_FALSE(shown(spinner()));
  // The exit line follows the output that arrived after the clear.
  EXPECT_EQ(row(1), "Process exited with code 0");
}

TEST_F(TerminalConsoleTest, EachKindOfLineHasItsColour) {
  terminal_.addCommand("x");
  terminal_.addOutput(u"out\n");
  terminal_.addError(u"err\n");
  terminal_.markDone(0);
  terminal_.addCommand("y");
  terminal_.markDone(2);
  caughtUp();
  // Commands are green, output grey, errors red, a zero exit blue and a nonzero exit red.
  const QColor green(0x00, 0xe6, 0x76), grey(0xe0, 0xe0, 0xe0), red(0xff, 0x8a, 0x80), blue(0x81, 0xd4, 0xfa);
  const QList<std::pair<QString, QColor>> expected = {
      {"$ x", green}, {"out", grey}, {"err", red}, {"Process exited with code 0", blue},
      {"$ y", green}, {"Process exited with code 2", red},
  };
  ASSERT_EQ(rows()->rowCount(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(row(i), expected[i].first);
    EXPECT_EQ(colour(i), expected[i].second) << row(i).toStdString();
  }
}

TEST_F(TerminalConsoleTest, ScrollingUpStopsFollowingAndNewOutputOrEndResumes) {
  open();
  for (int i = 0; i < 100; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  caughtUp();
  QScrollBar* bar = list()->verticalScrollBar();
  // After 100 lines the list can scroll and, while following, sits at its maximum.
  ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  auto newOutput = [&] {
    return findOne<QToolButton>(&console_, [](QToolButton* b) { return b->text() == "↓ new output"; });
  };
  EXPECT_FALSE(shown(newOutput()));

  // The same check runs twice, resuming once by the new-output button and once by the End key.
  for (auto resume : {std::function<void()>([&] { click(newOutput()); }),
                      std::function<void()>([&] { QTest::keyClick(list(), Qt::Key_End); })}) {
    // Any place above the end stops following.
    bar->setValue(10);  // the user scrolls up
    EXPECT_FALSE(console_.isFollowing());
    terminal_.addOutput(u"one more\n");
    caughtUp();
    // The wait gives any pending scroll time to happen before the place is checked.
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), 10) << "the user's place is kept";
    ASSERT_TRUE(shown(newOutput()));
    resume();
    EXPECT_TRUE(runUntil([&] { return bar->value() == bar->maximum(); }));
    EXPECT_TRUE(console_.isFollowing());
    EXPECT_FALSE(shown(newOutput()));
  }
  // Back at the end by hand, it follows again.
  bar->setValue(0);
  // Scrolling back to the maximum by hand is enough to follow again, with no button or key.
  bar->setValue(bar->maximum());
  terminal_.addOutput(u"and more\n");
  EXPECT_TRUE(runUntil([&] { return row(rows()->rowCount() - 1) == "and more" && bar->value() == bar->maximum(); }));
}

TEST_F(TerminalConsoleTest, ColouredOutputIsDrawnInItsColoursWhileCopyAndFindSeePlainText) {
  // Ctrl+F and other keys are sent to the console, so the window is made active first.
  console_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&console_));
  open();
  // The escape sequences set colours and are removed from the text, leaving the lines "ok PASS
  // tail" and "FAIL".
  terminal_.addOutput(u"ok \x1b[42;30mPASS\x1b[0m tail\n\x1b[1;31mFAIL\x1b[0m\n");
  caughtUp();
  // One span covers PASS: it starts at column 3 and is 4 characters long.
  const auto spans = rows()->index(0, 0).data(TerminalLineModel::SpansRole).value<QList<TerminalSpan>>();
  ASSERT_EQ(spans.size(), 1);
  EXPECT_EQ(spans[0].start, 3);
  EXPECT_EQ(spans[0].length, 4);
  EXPECT_EQ(row(0), "ok PASS tail");
  // Column 4 lies inside PASS, while column 9 lies in "tail", outside the span.
  EXPECT_EQ(behind(0, 4), QColor(0x0d, 0xbc, 0x79)) << "the green background";
  EXPECT_NE(behind(0, 9), QColor(0x0d, 0xbc, 0x79));
  list()->selectAllText();
  EXPECT_EQ(list()->selectedText(), "ok PASS tail\nFAIL");
  QTest::keyClick(&console_, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(findBar()->field(), "[3");
  settle();
  // The search runs in steps, so its count is read only once it is complete.
  EXPECT_TRUE(runUntil([&] { return console_.findChild<TerminalSearch*>()->isComplete(); }));
  EXPECT_EQ(console_.findChild<TerminalSearch*>()->count(), 0) << "no escape text is left to find";
}

TEST_F(TerminalConsoleTest, ReopeningFindLooksForItsTextAgain) {
  console_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&console_));
  for (int i = 0; i < 5; ++i) terminal_.addOutput(QString("hay %1\n").arg(i));
  auto* search = console_.findChild<TerminalSearch*>();
  QTest::keyClick(&console_, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(findBar()->field(), "hay");
  ASSERT_TRUE(runUntil([&] { return search->isComplete() && search->count() == 5; }));
  // Escape closes the bar and drops its matches.
  QTest::keyClick(findBar()->field(), Qt::Key_Escape);
  EXPECT_EQ(search->count(), 0);
  QTest::keyClick(&console_, Qt::Key_F, Qt::ControlModifier);
  // Reopening keeps the last text and searches for it again.
  EXPECT_EQ(findBar()->field()->text(), "hay");
  EXPECT_TRUE(runUntil([&] { return search->isComplete() && search->count() == 5; }));
}

TEST_F(TerminalConsoleTest, MatchCaseIsToggledByItsButtonAndByAltC) {
  console_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&console_));
  // Ignoring case, "needle" matches four times: once on each of the first two lines and twice on
  // the third.
  for (const char16_t* line : {u"Needle\n", u"needle\n", u"NEEDLE needle\n"}) terminal_.addOutput(line);
  auto* search = console_.findChild<TerminalSearch*>();
  QTest::keyClick(&console_, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(findBar()->field(), "needle");
  ASSERT_TRUE(runUntil([&] { return search->isComplete() && search->count() == 4; }));
  QToolButton* matchCase = findBar()->matchCaseButton();
  EXPECT_FALSE(matchCase->isChecked());

  const struct {
    const char* label;
    std::function<void()> press;
    bool on;
    qsizetype count;
  } steps[] = {
      {"the button", [&] { QTest::mouseClick(matchCase, Qt::LeftButton); }, true, 2},
      {"Alt+C in the field", [&] { QTest::keyClick(findBar()->field(), Qt::Key_C, Qt::AltModifier); }, false, 4},
      {"Alt+C again", [&] { QTest::keyClick(findBar()->field(), Qt::Key_C, Qt::AltModifier); }, true, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    step.press();
    EXPECT_EQ(matchCase->isChecked(), step.on);
    EXPECT_TRUE(runUntil([&] { return search->isComplete() && search->count() == step.count; }));
    EXPECT_EQ(findBar()->field()->text(), "needle") << "the key is no text";
    // Alt+C leaves the focus in the field.
    EXPECT_TRUE(findBar()->field()->hasFocus());
  }
  EXPECT_EQ(search->match(1).line, 2) << "the exact case only";
  EXPECT_EQ(search->match(1).column, 7);

  // Reopened, the bar looks again as it was set.
  QTest::keyClick(findBar()->field(), Qt::Key_Escape);
  QTest::keyClick(&console_, Qt::Key_F, Qt::ControlModifier);
  // Match case stays on after reopening, so the count is 2 again.
  EXPECT_TRUE(runUntil([&] { return search->isComplete() && search->count() == 2; }));
}

TEST_F(TerminalConsoleTest, AFailureWhileClosedMarksTheHeaderUntilItIsOpened) {
  auto mark = [&] {
    // The mark is the label starting with "Failed: exit code".
    return findOne<QLabel>(&console_, [](QLabel* l) { return l->text().startsWith("Failed: exit code"); });
  };
  terminal_.addCommand("false");
  terminal_.markDone(1);
  settle();
  ASSERT_TRUE(shown(mark()));
  EXPECT_EQ(mark()->text(), "Failed: exit code 1");
  EXPECT_EQ(console_.failureShown(), 1);
  open();
  EXPECT_FALSE(shown(mark()));
  toggle();
  // Seen, success, a stop the user asked for, and failures while open leave no mark.
  terminal_.addCommand("true");
  terminal_.markDone(0);
  terminal_.addCommand("serve");
  // stop before markDone(-2) makes this a stop the user asked for, which leaves no mark.
  terminal_.stop();
  terminal_.markDone(-2);
  settle();
  EXPECT_FALSE(shown(mark()));
  open();
  // A failure while open is seen as it happens, so closing afterwards shows no mark.
  terminal_.addCommand("false");
  terminal_.markDone(3);
  toggle();
  EXPECT_FALSE(shown(mark()));
  // Clear takes the mark with the lines.
  terminal_.addCommand("false");
  terminal_.markDone(4);
  settle();
  ASSERT_TRUE(shown(mark()));
  click(clearButton());
  // Clear removes the mark as well as the lines.
  EXPECT_TRUE(runUntil([&] { return !shown(mark()); }));
}

TEST_F(TerminalConsoleTest, OverlappingRunsKeepSpinnerAndStopAndShowHowMany) {
  console_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&console_));
  // The run count is the label ending in " running".
  auto runCount = [&] {
    return findOne<QLabel>(&console_, [](QLabel* l) { return l->text().endsWith(" running"); });
  };
  terminal_.addCommand("one");
  terminal_.addCommand("two");
  ASSERT_TRUE(runUntil([&] { return shown(runCount()); }));
  // Two commands started and none finished give "2 running".
  EXPECT_EQ(runCount()->text(), "2 running");
  terminal_.markDone(0, 1);
  // With one run left the count hides, but the spinner and Stop stay.
  ASSERT_TRUE(runUntil([&] { return !shown(runCount()); }));
  EXPECT_TRUE(shown(spinner()));
  EXPECT_TRUE(shown(stopButton()));
  QSignalSpy stops(&terminal_, &TerminalController::stopRequested);
  // Ctrl+. asks the controller to stop through stopRequested exactly once.
  QTest::keyClick(&console_, Qt::Key_Period, Qt::ControlModifier);
  EXPECT_EQ(stops.size(), 1);
  QToolButton* stopping = nullptr;
  // Until the run ends, the button reads "Stopping…" and is disabled, so it cannot be pressed
  // again.
  ASSERT_TRUE(runUntil([&] {
    return (stopping = findOne<QToolButton>(&console_, [](QToolButton* b) { return b->text() == "Stopping…"; }));
  }));
  EXPECT_FALSE(stopping->isEnabled());
  terminal_.markDone(-2, 2);
  EXPECT_TRUE(runUntil([&] { return !shown(spinner()); }));
}

TEST_F(TerminalConsoleTest, WhileClosedChangesDoNotScrollAndOpeningDoesNotEither) {
  open();
  for (int i = 0; i < 100; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  caughtUp();
  QScrollBar* bar = list()->verticalScrollBar();
  ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  // The user's place at the top is set before closing.
  bar->setValue(0);
  toggle();
  terminal_.addOutput(u"while closed\n");
  caughtUp();
  open();
  // Neither output while closed nor opening again moves it.
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(TerminalConsoleTest, ALongLineWrapsOntoRowsButIsCopiedAsOneLine) {
  open();
  // 300 characters plus a tab and "end" do not fit the list's width, so the line wraps onto
  // several rows.
  const QString longLine = QString(300, u'x') + "\tend";
  terminal_.addOutput(longLine + "\nshort\n");
  caughtUp();
  ASSERT_GT(rows()->rowCount(), 2);
  const int lastRow = rows()->rowCount() - 1;
  EXPECT_EQ(row(lastRow), "short");
  // Cut within the list's width, together the whole line with its tab expanded.
  QString joined;
  for (int i = 0; i < lastRow; ++i) joined += row(i);
  // The rows show the tab expanded, so joining them gives expandTabs of the line rather than its
  // raw text.
  EXPECT_EQ(joined, expandTabs(longLine));

  // From inside the first row to the end of the last line, through the tab.
  drag(at(0, 5), at(lastRow, 5));
  for (QAction* action : list()->actions())
    if (action->text() == "Copy") action->trigger();
  // The copy keeps the raw tab and drops only the first five characters.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), longLine.mid(5) + "\nshort");
}

TEST_F(TerminalConsoleTest, DraggingSelectsCharactersAcrossLinesAndCopyTakesExactlyThose) {
  terminal_.addOutput(u"alpha beta\ngamma delta\nepsilon\n");
  open();
  caughtUp();
  // From column 6 of "alpha beta" to column 3 of "epsilon" gives "beta", the whole middle line,
  // then "eps".
  drag(at(0, 6), at(2, 3));
  EXPECT_EQ(copied(), "beta\ngamma delta\neps");
  // Backwards gives the same text.
  drag(at(1, 8), at(0, 2));
  // From column 8 of "gamma delta" back to column 2 of "alpha beta" gives "pha beta" and "gamma
  // de".
  EXPECT_EQ(copied(), "pha beta\ngamma de");
  // A click without a drag selects nothing, and Copy leaves the clipboard alone.
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(1, 2));
  EXPECT_FALSE(list()->hasSelectedText());
  EXPECT_EQ(copied(), "");
  // Below the last line is the end of the text.
  drag(at(2, 4), QPoint(at(2, 0).x(), 150));
  EXPECT_EQ(copied(), "lon");
}

TEST_F(TerminalConsoleTest, DoubleClickSelectsAWordAndTripleClickTheLine) {
  terminal_.addOutput(u"error: /src/app/main.cpp:12:5: expected ';'\n\tindented  words\n");
  open();
  caughtUp();
  struct Case {
    const char* label;
    int row;
    qreal column;
    QString word;
  };
  // A path keeps its line and column with it, a plain word leaves its trailing colon out, and
  // column 9 of the tabbed row falls in "indented".
  const Case cases[] = {
      {"a path with its line and column", 0, 12, "/src/app/main.cpp:12:5"},
      {"a plain word, its colon left out", 0, 2, "error"},
      {"after a tab", 1, 9, "indented"},
      {"the last word", 1, 20, "words"},
  };
  QWidget* area = list()->viewport();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A single click precedes the double click, as with a real mouse, and the release ends the
    // gesture before copying.
    QTest::mouseClick(area, Qt::LeftButton, {}, at(c.row, c.column));
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(c.row, c.column));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(c.row, c.column));
    EXPECT_EQ(copied(), c.word);
  }
  QTest::mouseClick(area, Qt::LeftButton, {}, at(1, 4));
  QTest::mouseDClick(area, Qt::LeftButton, {}, at(1, 4));
  QTest::mouseRelease(area, Qt::LeftButton, {}, at(1, 4));
  // A third click at the same place, right after the double click, selects the whole line.
  QTest::mouseClick(area, Qt::LeftButton, {}, at(1, 4));
  EXPECT_EQ(copied(), "\tindented  words") << "the line as it came, with its tab";
}

TEST_F(TerminalConsoleTest, TheSelectionStaysOnItsTextWhileOutputArrivesAndGoesWithClear) {
  for (int i = 0; i < 5; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  open();
  caughtUp();
  drag(at(1, 5), at(2, 6));
  // Row 1 from column 5 to row 2 at column 6 is selected; the pixel comparisons check that its
  // background starts and stops exactly there.
  const QColor selected = behind(1, 5);
  EXPECT_NE(selected, behind(0, 5)) << "the selection is marked";
  EXPECT_EQ(behind(1, 3), behind(0, 3)) << "only from where it starts";
  EXPECT_EQ(behind(2, 7), behind(0, 7)) << "only to where it ends";
  terminal_.addOutput(u"more\nand more\n");
  caughtUp();
  EXPECT_EQ(copied(), "1\nline 2");
  terminal_.clear();
  terminal_.addOutput(u"fresh\n");
  caughtUp();
  // Clear takes the selection away with the lines it was on.
  EXPECT_FALSE(list()->hasSelectedText());
}

TEST_F(TerminalConsoleTest, SelectAllTakesEveryLine) {
  terminal_.addCommand("x");
  terminal_.addOutput(u"a\tb\n");
  terminal_.markDone(0);
  open();
  caughtUp();
  // The click gives the list focus, so Ctrl+A reaches it.
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(0, 0));
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  // Every line, the command and exit lines included, is copied with the tab as it came.
  EXPECT_EQ(copied(), "$ x\na\tb\nProcess exited with code 0");
}

TEST_F(TerminalConsoleTest, StopInTheHeaderOrCtrlPeriodStopsTheRunOpenOrClosed) {
  console_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&console_));
  QTemporaryDir dir;
  EXPECT_FALSE(shown(stopButton()));
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Ctrl+." : "the button");
    if (byKey) open();
    terminal_.clear();
    // A real shell prints "ready" and then sleeps, with the terminal handed over through shared(),
    // whose do-nothing deleter leaves the fixture as owner. The first pass stops it with the
    // console closed, the second with it open.
    auto done = ProcessService::runCaptured("echo ready; sleep 100", dir.path(), shared());
    // More than one line means the command line and "ready" are both in, so the process is
    // running.
    ASSERT_TRUE(runUntil([&] { return terminal_.lineCount() > 1; }));
    caughtUp();
    ASSERT_TRUE(shown(stopButton()));
    EXPECT_TRUE(shown(spinner()));
    if (byKey) QTest::keyClick(&console_, Qt::Key_Period, Qt::ControlModifier);
    else click(stopButton());
    // A stopped run ends with -2, and the terminal's last line becomes "Process stopped".
    EXPECT_EQ(await(done).result(), -2);
    caughtUp();
    EXPECT_FALSE(shown(stopButton()));
    EXPECT_FALSE(shown(spinner()));
    EXPECT_EQ(terminal_.textAt(terminal_.lineCount() - 1), "Process stopped");
  }
}

TEST_F(TerminalConsoleTest, FindMarksTheMatchesAndEnterAndShiftEnterMoveBetweenThem) {
  console_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&console_));
  for (int i = 0; i < 300; ++i) terminal_.addOutput(i % 100 == 7 ? QString("Needle %1\n").arg(i) : QString("hay %1\n").arg(i));
  caughtUp();
  QTest::keyClick(&console_, Qt::Key_F, Qt::ControlModifier);
  // Ctrl+F also opens a closed console and puts the focus in the field.
  ASSERT_TRUE(runUntil([&] { return console_.height() == TerminalConsole::kOpenHeight; }));
  ASSERT_TRUE(shown(findBar()));
  EXPECT_TRUE(findBar()->field()->hasFocus());
  // The first label found in the find bar is its match count.
  QLabel* count = findOne<QLabel>(findBar(), [](QLabel*) { return true; });
  QTest::keyClicks(findBar()->field(), "needle");
  // Matching ignores case here, so "needle" finds all three lines and the first match is current.
  ASSERT_TRUE(runUntil([&] { return count->text() == "1 of 3"; }));
  // The current match is in view and marked; the others are marked too.
  auto rowOf = [&](int line) {
    for (int r = 0; r < rows()->rowCount(); ++r)
      if (rows()->index(r, 0).data(TerminalLineModel::LineIndexRole).toInt() == line) return r;
    return -1;
  };
  auto shownRow = [&](int line) { return rowOf(line) - list()->verticalScrollBar()->value() / 17; };
  const QColor current = behind(shownRow(7), 1);
  // The current match is drawn in a colour that the plain row 6 lacks.
  EXPECT_NE(current, behind(shownRow(6), 1));

  const struct {
    Qt::KeyboardModifiers modifiers;
    QString count;
    int line;
  } steps[] = {
      {Qt::NoModifier, "2 of 3", 107},
      {Qt::NoModifier, "3 of 3", 207},
      {Qt::NoModifier, "1 of 3", 7},
      {Qt::ShiftModifier, "3 of 3", 207},
  };
  for (const auto& step : steps) {
    // Enter moves forward and wraps from the third match to the first; Shift+Enter moves back and
    // wraps from the first to the third.
    QTest::keyClick(findBar()->field(), Qt::Key_Return, step.modifiers);
    settle();
    EXPECT_EQ(count->text(), step.count);
    const int r = shownRow(step.line);
    ASSERT_GE(r, 0);
    ASSERT_LT(r * 17, list()->viewport()->height());
    // Each new current match is scrolled into view and drawn in the current colour.
    EXPECT_EQ(behind(r, 1), current) << step.count.toStdString();
  }
  // New output is searched as it comes, and does not move the view from the match.
  const int before = list()->verticalScrollBar()->value();
  terminal_.addOutput(u"one more needle\n");
  caughtUp();
  EXPECT_TRUE(runUntil([&] { return count->text() == "3 of 4"; }));
  EXPECT_EQ(list()->verticalScrollBar()->value(), before);

  // With the "s" added the text is "needles", which matches nothing.
  QTest::keyClicks(findBar()->field(), "s");
  EXPECT_TRUE(runUntil([&] { return count->text() == "No matches"; }));
  QTest::keyClick(findBar()->field(), Qt::Key_Escape);
  EXPECT_FALSE(shown(findBar()));
  EXPECT_EQ(behind(shownRow(207), 1), behind(shownRow(206), 1)) << "no marks once the bar is closed";
}


TEST_F(TerminalConsoleTest, ALongLineFarUpWrapsOnceItIsScrolledIntoView) {
  const QString longLine = QString(250, u'y');
  for (int i = 0; i < 400; ++i) terminal_.addOutput(i == 150 ? longLine + "\n" : QString("line %1\n").arg(i));
  caughtUp();
  open();  // at the top: opening does not scroll
  list()->verticalScrollBar()->setValue(140 * 17);

  QString joined;
  int rowsOfTheLine = 0;
  for (int i = 0; i < rows()->rowCount(); ++i) {
    if (rows()->index(i, 0).data(TerminalLineModel::LineIndexRole).toInt() != 150) continue;
    joined += row(i);
    ++rowsOfTheLine;
  }
  EXPECT_GT(rowsOfTheLine, 1);
  // Joined, its rows give back the line exactly.
  EXPECT_EQ(joined, longLine);
}

TEST_F(TerminalConsoleTest, ABurstOfChangesReachesTheViewInOneFrame) {
  // The spy counts how many times rows were inserted into the model.
  QSignalSpy inserted(rows(), &QAbstractItemModel::rowsInserted);
  int heard = 0;
  QObject::connect(&terminal_, &TerminalController::changed, [&] { ++heard; });
  terminal_.addCommand("burst");
  for (int i = 0; i < 500; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  caughtUp();
  // One command and 500 outputs make 501 changes, each of them signalled, yet the view takes them
  // in as one insertion.
  EXPECT_EQ(heard, 501) << "the model must still notify once per change";
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_EQ(rows()->rowCount(), 501);
  EXPECT_EQ(row(500), "line 499");
}

TEST_F(TerminalConsoleTest, AClearAndMoreLinesWithinOneFrameShowOnlyTheNewLines) {
  for (int i = 0; i < 5; ++i) terminal_.addOutput(QString("old %1\n").arg(i));
  caughtUp();
  // The clear and seven new lines both come before one frame, so the model must drop all five old
  // lines and show only the new ones.
  terminal_.clear();
  for (int i = 0; i < 7; ++i) terminal_.addOutput(QString("new %1\n").arg(i));
  caughtUp();
  ASSERT_EQ(rows()->rowCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(row(i), QString("new %1").arg(i));
}

TEST_F(TerminalConsoleTest, RowsAClearTookAreNeverReadBeforeTheNextFrame) {
  // A view paints, and a reader asks, whenever it likes: after a clear that left fewer lines,
  // no row may point past what the terminal still holds.
  for (int i = 0; i < 20; ++i) terminal_.addOutput(QString("old %1\n").arg(i));
  caughtUp();
  terminal_.clear();
  terminal_.addOutput(u"new 0\nnew 1\n");
  // Before that frame the model may still report old rows, yet none of them may read an old line.
  for (int i = 0; i < rows()->rowCount(); ++i) EXPECT_TRUE(row(i).startsWith("new")) << i;
  caughtUp();
  ASSERT_EQ(rows()->rowCount(), 2);
  EXPECT_EQ(row(1), "new 1");
}

}  // namespace
}  // namespace gui
