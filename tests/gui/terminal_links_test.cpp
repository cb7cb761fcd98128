// Links in the terminal console: underlined while the pointer is over them and not
// elsewhere; a click opens a file in the editor of the settings (or the default editor) with
// the file, line and column as separate arguments, and an address in the browser; a drag
// that selects text across a link opens nothing.

#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui/widgets/terminal_line_view.h"
#include "gui/widgets/terminal_links.h"
#include "screens_test_support.h"

#include <QDesktopServices>
#include <QUrl>

namespace gui {
namespace {

using namespace test;

// Takes the addresses that the console hands to the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // It is registered below as the https handler, so QDesktopServices hands addresses here instead
  // of to a browser.
  void open(const QUrl& url) { opened.append(url); }
};

class TerminalLinksTest : public testing::Test {
 protected:
  // console_ is built from terminal_, which is declared before it and therefore already exists.
  // The three output lines give one plain line, one file link and one address link, and the wait
  // lasts until all three are rows of the view.
  TerminalLinksTest() : console_(terminal_) {
    writeFile(project_.path() + "/main.cpp", "int main() {}\n");
    // Logging recorders named "code" and "myeditor" are placed in bin_, which path_ puts first on
    // PATH, so starting either program only records its arguments.
    makeLoggingRecorder(bin_.path(), "code");
    makeLoggingRecorder(bin_.path(), "myeditor");
    QDesktopServices::setUrlHandler("https", &urls_, "open");
    console_.resize(900, 300);
    console_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&console_));
    console_.setLinkContext(project_.path(), {});
    terminal_.addOutput(u"building\nmain.cpp:3:14: error: no\nsee https://example.org/docs.\n");
    // Open the console: a click on its header.
    QTest::mouseClick(console_.findChild<IconView*>()->parentWidget(), Qt::LeftButton, {}, QPoint(100, 16));
    EXPECT_TRUE(runUntil([&] {
      return console_.height() == TerminalConsole::kOpenHeight && list()->model()->rowCount() == 3;
    }));
    settle();
  }
  ~TerminalLinksTest() override { QDesktopServices::unsetUrlHandler("https"); }

  TerminalLineView* list() { return console_.findChild<TerminalLineView*>(); }
  TerminalLinks* links() { return console_.findChild<TerminalLinks*>(); }
  // The x coordinate aims at the middle of the given column, using the view's character width.
  QPoint at(int row, qreal column) { return QPoint(int((column + 0.5) * list()->charWidth()), row * 17 + 8); }
  void hover(QPoint point) {
    QTest::mouseMove(list()->viewport(), point);
    settle();
  }
  std::optional<QString> hoveredText() {
    const auto& hovered = links()->hovered();
    if (!hovered) return std::nullopt;
    // A link's range is half open: from is its first character and to is one past its last.
    return terminal_.textAt(hovered->line).mid(hovered->link.from, hovered->link.to - hovered->link.from);
  }
  QList<QStringList> edits(const QString& program) {
    // The editor starts asynchronously, so this waits up to 3000 ms for a start to be recorded
    // before reading all recorded argument lists.
    runUntil([&] { return !recordedStarts(bin_.path(), program).isEmpty(); }, 3000);
    return recordedStarts(bin_.path(), program);
  }

  QTemporaryDir project_;
  QTemporaryDir bin_;
  // path_ is declared after bin_ so that bin_.path() already exists when PATH is set.
  ScopedEnv path_{"PATH", (bin_.path() + ":" + qgetenv("PATH")).toUtf8()};
  UrlCatcher urls_;
  TerminalController terminal_;
  TerminalConsole console_;
};

TEST_F(TerminalLinksTest, HoveringUnderlinesOnlyWhatLinks) {
  hover(at(0, 3));
  EXPECT_EQ(hoveredText(), std::nullopt);
  EXPECT_EQ(list()->viewport()->cursor().shape(), Qt::IBeamCursor);
  hover(at(1, 5));
  // "main.cpp:3:14" fills columns 0 to 12, so column 5 is inside it and column 16 is past it.
  EXPECT_EQ(hoveredText(), "main.cpp:3:14");
  EXPECT_EQ(list()->viewport()->cursor().shape(), Qt::PointingHandCursor);
  hover(at(1, 16));  // ": error"
  EXPECT_EQ(hoveredText(), std::nullopt);
  hover(at(2, 10));
  // "see " takes columns 0 to 3 and the address 4 to 27, so column 28 is the full stop, which is
  // not part of the link.
  EXPECT_EQ(hoveredText(), "https://example.org/docs");
  hover(at(2, 28));  // the full stop after it
  EXPECT_EQ(hoveredText(), std::nullopt);
  EXPECT_EQ(list()->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(TerminalLinksTest, AClickOpensTheFileInTheDefaultEditorOrTheOneOfTheSettings) {
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(1, 2));
  ASSERT_EQ(edits("code").size(), 1);
  // With no editor set, "code" gets --goto and the path joined with line and column in one
  // argument.
  EXPECT_EQ(edits("code")[0], (QStringList{"--goto", project_.path() + "/main.cpp:3:14"}));

  console_.setLinkContext(project_.path(), "myeditor '+{line}' --col={col} {file}");
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(1, 2));
  ASSERT_EQ(edits("myeditor").size(), 1);
  // The template is split into words as a shell would split it, with the quotes removed. The
  // placeholders are filled with the file, line and column, each kept as its own argument.
  EXPECT_EQ(edits("myeditor")[0], (QStringList{"+3", "--col=14", project_.path() + "/main.cpp"}));

  console_.setLinkContext(project_.path(), "'no such editor' {file}");
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(1, 2));
  settle();
  // The quoted program name, unquoted, is reported in the console's message when it cannot be
  // started.
  EXPECT_EQ(message(&console_), "no such editor could not be started");
}

TEST_F(TerminalLinksTest, AClickOpensTheAddressAndADragAcrossALinkOpensNothing) {
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(2, 8));
  ASSERT_EQ(urls_.opened, (QList<QUrl>{QUrl("https://example.org/docs")}));

  // A press and release at different columns selects text, and the link under the press is not
  // opened.
  QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, at(2, 6));
  QTest::mouseMove(list()->viewport(), at(2, 20));
  QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, at(2, 20));
  settle();
  EXPECT_TRUE(list()->hasSelectedText());
  EXPECT_EQ(urls_.opened.size(), 1);
  QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, at(1, 2));
  QTest::mouseMove(list()->viewport(), at(1, 6));
  QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, at(1, 6));
  settle();
  // Each test has its own fixture and bin_, so no start of "code" recorded here means the drag
  // over the file link started nothing.
  EXPECT_TRUE(recordedStarts(bin_.path(), "code").isEmpty());
}

}  // namespace
}  // namespace gui

#include "terminal_links_test.moc"
