// The project sidebar: entries in order, the active one selected with an open folder, the
// "?" badge on every project without a `.project` folder, every tap reported, and the filter
// field with its keys.

#include "gui/theme/theme.h"
#include "gui/widgets/project_sidebar.h"
#include "screens_test_support.h"

#include <QImage>

namespace gui {
namespace {

using namespace test;

// Tests the project sidebar through a fixture whose callbacks record every choice in selected_ and
// every action tap in taps_. Each test fills the list with show, which calls setProjects and
// settles the event loop so the view matches the model. It then reads entries through the model's
// roles and the screen-test helpers, or drives the widget with clicks and keys. kActions lists the
// three action tiles in the order their taps are expected.
const QStringList kActions = {"New Project", "Clone Project", "Settings"};

class ProjectSidebarTest : public testing::Test {
 protected:
  // selected_ and taps_ are declared before sidebar_, so they are built first and destroyed last,
  // outliving every callback that appends to them. The window is shown and activated because the
  // keyboard tests need real focus.
  ProjectSidebarTest()
      : sidebar_({.onSelect = [this](const QString& name) { selected_.append(name); },
                  .onNewProject = [this] { taps_.append("new"); },
                  .onCloneProject = [this] { taps_.append("clone"); },
                  .onOpenSettings = [this] { taps_.append("settings"); }}) {
    sidebar_.resize(260, 600);
    sidebar_.show();
    sidebar_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&sidebar_));
  }

  void show(const QStringList& projects, std::optional<QString> active, const QSet<QString>& dot) {
    sidebar_.setProjects(projects, active, dot);
    settle();
  }

  // open mirrors the active role. badge is the inverse of the dot-project role, so a name missing
  // from the set passed to show carries the "?" badge.
  struct Icon {
    bool open;
    bool badge;
    bool operator==(const Icon&) const = default;
  };
  Icon icon(const QString& name) {
    ProjectListModel* model = sidebar_.projectList()->projects();
    const QModelIndex index = model->index(model->rowOf(name));
    return {index.data(ProjectListModel::activeRole).toBool(), !index.data(ProjectListModel::dotProjectRole).toBool()};
  }
  QLineEdit* filter() { return sidebar_.filterField(); }
  // This gives the name at the list's current index, or an empty string when no index is current.
  QString current() {
    const QModelIndex index = sidebar_.projectList()->currentIndex();
    return index.isValid() ? sidebar_.projectList()->projects()->nameAt(index.row()) : QString();
  }

  QStringList selected_;
  QStringList taps_;
  ProjectSidebar sidebar_;
};

// "delta" stays last, so entries keep the given order and are not re-sorted. Only "gamma" and
// "delta" are outside the dot set and so carry a badge.
TEST_F(ProjectSidebarTest, ShowsProjectsInOrderWithTheActiveOneSelectedAndBadges) {
  show({"alpha", "beta", "gamma", "delta"}, "beta", {"alpha", "beta"});
  EXPECT_EQ(shownProjects(&sidebar_), (QStringList{"alpha", "beta", "gamma", "delta"}));
  for (const QString& name : shownProjects(&sidebar_))
    EXPECT_EQ(projectActive(&sidebar_, name), name == "beta") << name.toStdString();
  EXPECT_EQ(icon("alpha"), (Icon{.open = false, .badge = false}));
  EXPECT_EQ(icon("beta"), (Icon{.open = true, .badge = false}));
  EXPECT_EQ(icon("gamma"), (Icon{.open = false, .badge = true}));
}

// Besides nullopt, "Alpha" differs from "alpha" only in case and still selects nothing, so the
// active name must match exactly.
TEST_F(ProjectSidebarTest, WithoutAnActiveProjectNothingIsSelectedAndEveryFolderIsClosed) {
  show({"alpha", "beta"}, std::nullopt, {"alpha"});
  for (const QString& name : shownProjects(&sidebar_)) {
    EXPECT_FALSE(projectActive(&sidebar_, name));
    EXPECT_FALSE(icon(name).open);
  }
  // An active name that is no entry's selects nothing either.
  show({"alpha", "beta"}, "Alpha", {"alpha"});
  for (const QString& name : shownProjects(&sidebar_)) EXPECT_FALSE(projectActive(&sidebar_, name));
}

// The badge depends only on the dot set and the open folder only on the active name, in all three
// combinations.
TEST_F(ProjectSidebarTest, TheBadgeFollowsTheDotProjectFolderAlsoOnTheActiveProject) {
  show({"alpha"}, "alpha", {});
  EXPECT_EQ(icon("alpha"), (Icon{.open = true, .badge = true}));
  show({"alpha"}, "alpha", {"alpha"});
  EXPECT_EQ(icon("alpha"), (Icon{.open = true, .badge = false}));
  show({"alpha"}, std::nullopt, {"alpha"});
  EXPECT_EQ(icon("alpha"), (Icon{.open = false, .badge = false}));
}

// Passing true as the first argument gives the icon without a badge, as the transparent pixel at
// (23,17) shows. Sizes are divided by the device pixel ratio to get logical pixels.
TEST_F(ProjectSidebarTest, TheBadgeIsDrawnWholeBeyondTheFolderBox) {
  for (bool active : {false, true}) {
    const QImage withBadge = ProjectListView::_buildProjectIcon(false, active).toImage();
    const QImage without = ProjectListView::_buildProjectIcon(true, active).toImage();
    const qreal ratio = withBadge.devicePixelRatio();
    // The image is the 22 by 20 box and 2 pixels beyond it, and the badge's outline reaches
    // its right and bottom edges: nothing of it is cut off.
    EXPECT_EQ(withBadge.size() / ratio, QSize(24, 22));
    // Logical points are scaled by the ratio to reach the physical pixel, so the checks hold on
    // high-density screens too.
    const auto at = [&](const QImage& image, int x, int y) { return image.pixelColor(QPoint(x, y) * ratio); };
    EXPECT_GT(at(withBadge, 23, 17).alpha(), 0) << "right edge of the badge";
    EXPECT_GT(at(withBadge, 19, 21).alpha(), 0) << "bottom edge of the badge";
    EXPECT_EQ(at(withBadge, 16, 17).rgb(), Theme::scheme().surface.rgb()) << "the badge's fill around its mark";
    EXPECT_EQ(at(without, 23, 17).alpha(), 0);
  }
}

// Tapping "beta" while it is already active is still reported, so three taps give three entries.
// The tiles report in the order they are clicked.
TEST_F(ProjectSidebarTest, EveryTapIsReportedAlsoOnTheActiveProject) {
  show({"alpha", "beta"}, "beta", {});
  clickProject(&sidebar_, "beta");
  clickProject(&sidebar_, "alpha");
  clickProject(&sidebar_, "beta");
  EXPECT_EQ(selected_, (QStringList{"beta", "alpha", "beta"}));
  for (const QString& action : kActions) click(tile(&sidebar_, action));
  EXPECT_EQ(taps_, (QStringList{"new", "clone", "settings"}));
}

// With no projects, the title label and all three action tiles are still present.
TEST_F(ProjectSidebarTest, AnEmptyDirectoryShowsTheTitleAndTheThreeEntries) {
  show({}, std::nullopt, {});
  EXPECT_TRUE(shownProjects(&sidebar_).isEmpty());
  EXPECT_NE(label(&sidebar_, "Projects"), nullptr);
  for (const QString& action : kActions) EXPECT_NE(tile(&sidebar_, action), nullptr) << action.toStdString();
}

TEST_F(ProjectSidebarTest, ATapThatReplacesTheListIsSafe) {
  show({"alpha", "beta"}, std::nullopt, {});
  // The tap leads to a new list at once, while the pressed entry is still handling it.
  QObject::connect(sidebar_.projectList(), &ProjectListView::projectChosen, &sidebar_,
                   [this] { sidebar_.setProjects({"alpha", "zeta"}, "alpha", {}); });
  clickProject(&sidebar_, "alpha");
  settle();
  // The replacement list is what remains, and "alpha", passed as active in the handler, is marked.
  EXPECT_EQ(shownProjects(&sidebar_), (QStringList{"alpha", "zeta"}));
  EXPECT_TRUE(projectActive(&sidebar_, "alpha"));
}

// The match is a case-insensitive substring test that keeps the original order. For example, "alp"
// also keeps "gamma-ALP", while "ALPHA" keeps only the two names that start with it.
TEST_F(ProjectSidebarTest, TheFilterKeepsTheNamesHoldingItsTextWhateverTheCase) {
  show({"Alpha", "alphabet", "beta", "gamma-ALP", "delta"}, std::nullopt, {});
  const struct {
    const char* typed;
    QStringList shown;
  } cases[] = {
      {"alp", {"Alpha", "alphabet", "gamma-ALP"}},
      {"ALPHA", {"Alpha", "alphabet"}},
      {"ta", {"beta", "delta"}},
      {"zz", {}},
      {"", {"Alpha", "alphabet", "beta", "gamma-ALP", "delta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The field is cleared before each case so typed texts do not add up.
    filter()->clear();
    QTest::keyClicks(filter(), c.typed);
    EXPECT_EQ(shownProjects(&sidebar_), c.shown);
  }
  // Narrowing letter by letter and widening again with Backspace.
  filter()->clear();
  QTest::keyClicks(filter(), "alph");
  QTest::keyClick(filter(), Qt::Key_Backspace);
  QTest::keyClick(filter(), Qt::Key_Backspace);
  // After "alph" and two Backspaces the field holds "al", which matches the same three names as
  // "alp" did.
  EXPECT_EQ(shownProjects(&sidebar_), (QStringList{"Alpha", "alphabet", "gamma-ALP"}));
  // The active mark stays with its project through the filter.
  show({"Alpha", "alphabet", "beta", "gamma-ALP", "delta"}, "gamma-ALP", {});
  // At this point the field still holds "al", so gamma-ALP stays shown while it becomes the active
  // project.
  EXPECT_TRUE(projectActive(&sidebar_, "gamma-ALP"));
}

// Ctrl+K is pressed on the sidebar while a tile has focus, so the shortcut works from anywhere in
// the widget. The letter "a" occurs in all four names, so Down twice from "alpha" reaches "gamma"
// and Up goes back to "beta".
TEST_F(ProjectSidebarTest, CtrlKFocusesTheFilterWhereArrowsMoveAndEnterSelects) {
  show({"alpha", "beta", "gamma", "delta"}, std::nullopt, {});
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar_));
  tile(&sidebar_, "Settings")->setFocus();
  QTest::keyClick(&sidebar_, Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(filter()->hasFocus());

  QTest::keyClicks(filter(), "a");  // all but none
  EXPECT_EQ(current(), "alpha") << "the first match is the one Enter takes";
  QTest::keyClick(filter(), Qt::Key_Down);
  QTest::keyClick(filter(), Qt::Key_Down);
  EXPECT_EQ(current(), "gamma");
  QTest::keyClick(filter(), Qt::Key_Up);
  EXPECT_EQ(current(), "beta");
  EXPECT_TRUE(filter()->hasFocus()) << "typing goes on in the field";
  QTest::keyClick(filter(), Qt::Key_Return);
  EXPECT_EQ(selected_, QStringList{"beta"});

  // A narrower text starts again at its first match.
  QTest::keyClicks(filter(), "mm");
  // The field now holds "amm", which only "gamma" contains, and the keypad Enter key selects it
  // just as Return does.
  QTest::keyClick(filter(), Qt::Key_Enter);
  EXPECT_EQ(selected_, (QStringList{"beta", "gamma"}));
  // With nothing left, Enter selects nothing; Escape empties the field.
  QTest::keyClicks(filter(), "zz");
  // The field now holds "ammzz", which matches nothing, so Return adds nothing to selected_.
  QTest::keyClick(filter(), Qt::Key_Return);
  EXPECT_EQ(selected_.size(), 2);
  QTest::keyClick(filter(), Qt::Key_Escape);
  EXPECT_EQ(filter()->text(), "");
  EXPECT_EQ(shownProjects(&sidebar_).size(), 4);
}

// Giving the list focus makes its first row current. Down then moves to "beta", and Return reports
// it.
TEST_F(ProjectSidebarTest, TheListItselfTakesArrowsAndEnter) {
  show({"alpha", "beta", "gamma"}, std::nullopt, {});
  sidebar_.projectList()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(current(), "alpha");
  QTest::keyClick(sidebar_.projectList(), Qt::Key_Down);
  QTest::keyClick(sidebar_.projectList(), Qt::Key_Return);
  EXPECT_EQ(selected_, QStringList{"beta"});
}

// chopped(1) drops the trailing ellipsis, so the shown text must be a prefix of the name. The
// tooltip holds the whole name, and a short name is shown unchanged.
TEST_F(ProjectSidebarTest, ALongNameIsCutWithAnEllipsisAndShownWholeAsItsTooltip) {
  const QString name = "a-project-with-a-name-far-too-long-for-the-sidebar-column";
  show({name, "short"}, name, {});
  ProjectListView* list = sidebar_.projectList();
  const QModelIndex longOne = list->projects()->index(0);
  const QString shown = list->shownTitle(longOne);
  EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
  EXPECT_TRUE(name.startsWith(shown.chopped(1)));
  EXPECT_EQ(longOne.data(Qt::ToolTipRole).toString(), name);
  EXPECT_EQ(list->shownTitle(list->projects()->index(1)), "short");
}

// Each target is grabbed with focus on the filter and again with focus on itself; the two images
// must differ, so every control draws some visible focus mark.
TEST_F(ProjectSidebarTest, EveryControlShowsWhereTheKeyboardIs) {
  show({"alpha", "beta"}, "alpha", {});
  QWidget* focusables[] = {sidebar_.projectList(), tile(&sidebar_, "New Project"), tile(&sidebar_, "Settings")};
  for (QWidget* target : focusables) {
    filter()->setFocus(Qt::TabFocusReason);
    settle();
    const QImage before = target->grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_NE(target->grab().toImage(), before) << target->metaObject()->className();
  }
}

// There are 100 names, p000 to p099, zero-padded to three digits. inView asks that the row's whole
// rectangle lie inside the viewport, not just part of it.
TEST_F(ProjectSidebarTest, TheActiveProjectIsScrolledIntoView) {
  QStringList many;
  for (int i = 0; i < 100; ++i) many.append(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')));
  const auto inView = [&](const QString& name) {
    ProjectListView* list = sidebar_.projectList();
    return list->viewport()->rect().contains(list->visualRect(list->projects()->index(list->projects()->rowOf(name))));
  };
  show(many, "p090", {});
  // Jumping from the top to p090 and back to p005 checks scrolling in both directions.
  EXPECT_TRUE(inView("p090"));
  show(many, "p005", {});
  EXPECT_TRUE(inView("p005"));
  // A shorter list (the console opening below) keeps it in view.
  show(many, "p012", {});
  ASSERT_TRUE(inView("p012"));
  sidebar_.resize(260, 400);
  settle();
  EXPECT_TRUE(inView("p012"));

  // Esc in the filter empties it and comes back to the active project, not the list's top.
  show(many, "p080", {});
  filter()->setFocus();
  // "p00" keeps p000 to p009, which hides p080, so after Escape the list must bring back both the
  // current row and the scroll position of the active project.
  QTest::keyClicks(filter(), "p00");
  settle();
  QTest::keyClick(filter(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(filter()->text().isEmpty());
  EXPECT_TRUE(inView("p080"));
  EXPECT_EQ(current(), "p080");
}

}  // namespace
}  // namespace gui
