// The project sidebar: entries in order, the active one selected with an open folder, the
// "?" badge on every project without a `.project` folder, and every tap reported.

#include "gui/widgets/icon_view.h"
#include "gui/widgets/project_sidebar.h"
#include "screens_test_support.h"

namespace gui {
namespace {

using namespace test;

const QStringList kActions = {"New Project", "Clone Project", "Settings"};

class ProjectSidebarTest : public testing::Test {
 protected:
  ProjectSidebarTest()
      : sidebar_({.onSelect = [this](const QString& name) { selected_.append(name); },
                  .onNewProject = [this] { taps_.append("new"); },
                  .onCloneProject = [this] { taps_.append("clone"); },
                  .onOpenSettings = [this] { taps_.append("settings"); }}) {
    sidebar_.resize(260, 600);
    sidebar_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&sidebar_));
  }

  void show(const QStringList& projects, std::optional<QString> active, const QSet<QString>& dot) {
    sidebar_.setProjects(projects, active, dot);
    settle();
  }

  // The project entries from top to bottom.
  QList<ListTile*> projectTiles() {
    QList<ListTile*> tiles;
    for (ListTile* t : sidebar_.findChildren<ListTile*>())
      if (!t->isHidden() && !kActions.contains(t->title())) tiles.append(t);
    std::sort(tiles.begin(), tiles.end(), [this](ListTile* a, ListTile* b) {
      return a->mapTo(&sidebar_, QPoint()).y() < b->mapTo(&sidebar_, QPoint()).y();
    });
    return tiles;
  }
  QStringList titles() {
    QStringList names;
    for (ListTile* t : projectTiles()) names.append(t->title());
    return names;
  }

  struct Icon {
    bool open;
    bool badge;
    bool operator==(const Icon&) const = default;
  };
  Icon icon(const QString& name) {
    QWidget* leading = tile(&sidebar_, name)->leading();
    auto* folder = qobject_cast<IconView*>(leading);
    if (!folder) folder = leading->findChild<IconView*>();
    auto* badge = leading->findChild<QLabel*>("badge");
    EXPECT_TRUE(!badge || badge->text() == "?");
    return {folder->glyph() == Glyph::folderOpen, badge != nullptr};
  }

  QStringList selected_;
  QStringList taps_;
  ProjectSidebar sidebar_;
};

TEST_F(ProjectSidebarTest, ShowsProjectsInOrderWithTheActiveOneSelectedAndBadges) {
  show({"alpha", "beta", "gamma", "delta"}, "beta", {"alpha", "beta"});
  EXPECT_EQ(titles(), (QStringList{"alpha", "beta", "gamma", "delta"}));
  for (ListTile* t : projectTiles()) EXPECT_EQ(t->isSelected(), t->title() == "beta") << t->title().toStdString();
  EXPECT_EQ(icon("alpha"), (Icon{.open = false, .badge = false}));
  EXPECT_EQ(icon("beta"), (Icon{.open = true, .badge = false}));
  EXPECT_EQ(icon("gamma"), (Icon{.open = false, .badge = true}));
}

TEST_F(ProjectSidebarTest, WithoutAnActiveProjectNothingIsSelectedAndEveryFolderIsClosed) {
  show({"alpha", "beta"}, std::nullopt, {"alpha"});
  for (ListTile* t : projectTiles()) {
    EXPECT_FALSE(t->isSelected());
    EXPECT_FALSE(icon(t->title()).open);
  }
  // An active name that is no entry's selects nothing either.
  show({"alpha", "beta"}, "Alpha", {"alpha"});
  for (ListTile* t : projectTiles()) EXPECT_FALSE(t->isSelected());
}

TEST_F(ProjectSidebarTest, TheBadgeFollowsTheDotProjectFolderAlsoOnTheActiveProject) {
  show({"alpha"}, "alpha", {});
  EXPECT_EQ(icon("alpha"), (Icon{.open = true, .badge = true}));
  show({"alpha"}, "alpha", {"alpha"});
  EXPECT_EQ(icon("alpha"), (Icon{.open = true, .badge = false}));
  show({"alpha"}, std::nullopt, {"alpha"});
  EXPECT_EQ(icon("alpha"), (Icon{.open = false, .badge = false}));
}

TEST_F(ProjectSidebarTest, TheBadgeIsNotCutOff) {
  show({"alpha"}, std::nullopt, {});
  QWidget* box = tile(&sidebar_, "alpha")->leading();
  auto* badge = box->findChild<QLabel*>("badge");
  EXPECT_TRUE(box->rect().contains(badge->geometry())) << "the badge pokes out of the widget that draws it";
  // It reaches 2 pixels past the 22 by 20 box of the folder.
  EXPECT_EQ(badge->geometry(), QRect(14, 12, 10, 10));
}

TEST_F(ProjectSidebarTest, EveryTapIsReportedAlsoOnTheActiveProject) {
  show({"alpha", "beta"}, "beta", {});
  click(tile(&sidebar_, "beta"));
  click(tile(&sidebar_, "alpha"));
  click(tile(&sidebar_, "beta"));
  EXPECT_EQ(selected_, (QStringList{"beta", "alpha", "beta"}));
  for (const QString& action : kActions) click(tile(&sidebar_, action));
  EXPECT_EQ(taps_, (QStringList{"new", "clone", "settings"}));
}

TEST_F(ProjectSidebarTest, AnEmptyDirectoryShowsTheTitleAndTheThreeEntries) {
  show({}, std::nullopt, {});
  EXPECT_TRUE(titles().isEmpty());
  EXPECT_NE(label(&sidebar_, "Projects"), nullptr);
  for (const QString& action : kActions) EXPECT_NE(tile(&sidebar_, action), nullptr) << action.toStdString();
}

TEST_F(ProjectSidebarTest, ATapThatReplacesTheListIsSafe) {
  show({"alpha", "beta"}, std::nullopt, {});
  // The tap leads to a new list at once, while the pressed entry is still handling it.
  QObject::connect(tile(&sidebar_, "alpha"), &ListTile::clicked, &sidebar_,
                   [this] { sidebar_.setProjects({"alpha", "zeta"}, "alpha", {}); });
  click(tile(&sidebar_, "alpha"));
  settle();
  EXPECT_EQ(titles(), (QStringList{"alpha", "zeta"}));
  EXPECT_TRUE(tile(&sidebar_, "alpha")->isSelected());
}

}  // namespace
}  // namespace gui
