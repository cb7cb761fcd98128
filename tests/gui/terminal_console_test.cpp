// The terminal console: its header in every state, Clear during a run, the colour of each
// kind of line, scrolling to the end, long lines, and how it keeps up with a burst of
// changes.

#include "gui/widgets/busy_spinner.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/terminal_line_model.h"
#include "screens_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QAbstractItemView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

class TerminalConsoleTest : public testing::Test {
 protected:
  TerminalConsoleTest() : console_(terminal_) {
    console_.resize(800, TerminalConsole::kClosedHeight);
    console_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&console_));
  }

  QAbstractItemView* list() { return console_.findChild<QAbstractItemView*>(); }
  QAbstractItemModel* rows() { return list()->model(); }
  QWidget* spinner() { return console_.findChild<BusySpinner*>(); }
  QLabel* count() {
    return findOne<QLabel>(&console_, [](QLabel* l) { return l->text().endsWith(" lines"); });
  }
  QToolButton* clearButton() {
    return findOne<QToolButton>(&console_, [](QToolButton* b) { return b->toolTip() == "Clear"; });
  }
  bool shown(QWidget* part) { return part && part->isVisibleTo(&console_); }
  QWidget* header() { return console_.findChild<IconView*>()->parentWidget(); }

  // Waits for the frame that catches the view up with the model: its last row shows the
  // model's last line.
  void caughtUp() {
    ASSERT_TRUE(runUntil([&] {
      const int count = rows()->rowCount();
      if (count == 0) return terminal_.lineCount() == 0;
      return rows()->index(count - 1, 0).data(TerminalLineModel::LineIndexRole).toLongLong() ==
             terminal_.lineCount() - 1;
    }));
    settle();
  }
  void toggle() {
    QTest::mouseClick(header(), Qt::LeftButton, {}, QPoint(100, 16));
    settle();
  }
  void open() {
    toggle();
    ASSERT_TRUE(runUntil([&] { return console_.height() == TerminalConsole::kOpenHeight; }));
    settle();
  }
  QString row(int i) { return rows()->index(i, 0).data().toString(); }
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
  EXPECT_EQ(count()->text(), "3 lines");
  EXPECT_TRUE(shown(clearButton()));
  EXPECT_FALSE(console_.isExpanded()) << "a run must not open the console";

  terminal_.clear();
  terminal_.addOutput(u"one\n");
  caughtUp();
  EXPECT_EQ(count()->text(), "1 lines");
}

TEST_F(TerminalConsoleTest, OpeningShowsTheListAndHidesTheCountAndClearStays) {
  terminal_.addCommand("make");
  terminal_.markDone(0);
  caughtUp();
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
  ASSERT_EQ(rows()->rowCount(), 3);

  click(clearButton());
  caughtUp();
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

TEST_F(TerminalConsoleTest, WhileOpenEveryChangeScrollsBackToTheEnd) {
  open();
  for (int i = 0; i < 100; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  caughtUp();
  QScrollBar* bar = list()->verticalScrollBar();
  ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));

  bar->setValue(0);  // the user scrolls up
  terminal_.addOutput(u"one more\n");
  EXPECT_TRUE(runUntil([&] { return bar->value() == bar->maximum(); }));
  EXPECT_EQ(row(rows()->rowCount() - 1), "one more");
}

TEST_F(TerminalConsoleTest, WhileClosedChangesDoNotScrollAndOpeningDoesNotEither) {
  open();
  for (int i = 0; i < 100; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  caughtUp();
  QScrollBar* bar = list()->verticalScrollBar();
  ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  bar->setValue(0);
  toggle();
  terminal_.addOutput(u"while closed\n");
  caughtUp();
  open();
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(TerminalConsoleTest, ALongLineWrapsOntoRowsButIsCopiedAsOneLine) {
  open();
  const QString longLine = QString(300, u'x') + "\tend";
  terminal_.addOutput(longLine + "\nshort\n");
  caughtUp();
  ASSERT_GT(rows()->rowCount(), 2);
  const int lastRow = rows()->rowCount() - 1;
  EXPECT_EQ(row(lastRow), "short");
  // Cut within the list's width, together the whole line with its tab expanded.
  QString joined;
  for (int i = 0; i < lastRow; ++i) joined += row(i);
  EXPECT_EQ(joined, expandTabs(longLine));

  list()->selectionModel()->select(rows()->index(1, 0), QItemSelectionModel::Select);
  list()->selectionModel()->select(rows()->index(lastRow, 0), QItemSelectionModel::Select);
  for (QAction* action : list()->actions())
    if (action->text() == "Copy") action->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), longLine + "\nshort");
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
  EXPECT_EQ(joined, longLine);
}

TEST_F(TerminalConsoleTest, ABurstOfChangesReachesTheViewInOneFrame) {
  QSignalSpy inserted(rows(), &QAbstractItemModel::rowsInserted);
  int heard = 0;
  QObject::connect(&terminal_, &TerminalController::changed, [&] { ++heard; });
  terminal_.addCommand("burst");
  for (int i = 0; i < 500; ++i) terminal_.addOutput(QString("line %1\n").arg(i));
  caughtUp();
  EXPECT_EQ(heard, 501) << "the model must still notify once per change";
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_EQ(rows()->rowCount(), 501);
  EXPECT_EQ(row(500), "line 499");
}

TEST_F(TerminalConsoleTest, AClearAndMoreLinesWithinOneFrameShowOnlyTheNewLines) {
  for (int i = 0; i < 5; ++i) terminal_.addOutput(QString("old %1\n").arg(i));
  caughtUp();
  terminal_.clear();
  for (int i = 0; i < 7; ++i) terminal_.addOutput(QString("new %1\n").arg(i));
  caughtUp();
  ASSERT_EQ(rows()->rowCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(row(i), QString("new %1").arg(i));
}

}  // namespace
}  // namespace gui
