// The setup screen: which family it starts on, its three refusals, exactly what a save
// writes (and what it leaves alone), the directory picker, and a save that cannot write.

#include "gui/plugins/plugin_registry.h"
#include "gui/screens/setup_screen.h"
#include "screens_test_support.h"

#include <QPushButton>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

// A folder dialog that answers what the test tells it to, when the test tells it to.
class FakePicker : public DirectoryPicker {
 public:
  void getDirectoryPath(QWidget*, Answer answer) override {
    ++asked;
    pending = std::move(answer);
  }
  int asked = 0;
  Answer pending;
};

class SetupScreenTest : public TempHomeTest {
 protected:
  void open(const Settings& initial) {
    settings_ = initial;
    screen_ = std::make_unique<SetupScreen>(settings_, [this] { ++saved_; });
    screen_->resize(700, 800);
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  }
  void choose(const QString& family) { click(button(screen_.get(), family)); }
  void fill(const QString& fieldLabel, const QString& text) { type(field(screen_.get(), fieldLabel), text); }
  QString text(const QString& fieldLabel) { return field(screen_.get(), fieldLabel)->text(); }
  bool shown(const QString& fieldLabel) { return field(screen_.get(), fieldLabel)->isVisibleTo(screen_.get()); }
  void save() { click(button(screen_.get(), "Save & Continue")); }

  Settings settings_;
  std::unique_ptr<SetupScreen> screen_;
  int saved_ = 0;
};

TEST_F(SetupScreenTest, StartsOnTheFamilyTheRecordHasWithItsValuesFilledIn) {
  struct Case {
    Settings record;
    bool git;
  };
  const Case cases[] = {
      {{}, true},
      {{.hgHost = "hg.local", .hgRoot = "/repos"}, false},
      {{.hgHost = "hg.local", .gitHost = "git.local"}, true},
      {{.dir = "d", .gitRoot = "/r"}, true},
  };
  for (const Case& c : cases) {
    open(c.record);
    EXPECT_EQ(shown("Git SSH Host"), c.git);
    EXPECT_EQ(shown("Git Token (optional)"), c.git);
    EXPECT_EQ(shown("Mercurial SSH Host"), !c.git);
    EXPECT_EQ(text("Projects Directory"), c.record.dir.value_or(""));
    EXPECT_EQ(text("Mercurial SSH Host"), c.record.hgHost.value_or(""));
    EXPECT_EQ(text("Mercurial Root Path"), c.record.hgRoot.value_or(""));
    EXPECT_EQ(text("Git SSH Host"), c.record.gitHost.value_or(""));
    EXPECT_EQ(text("Git Root Path"), c.record.gitRoot.value_or(""));
  }
}

TEST_F(SetupScreenTest, RefusesIncompleteInputAndChangesNothing) {
  struct Case {
    const char* family;
    QString dir, host, root;
    QString message;
  };
  const Case cases[] = {
      {"Git", "", "", "", "Projects directory is required"},
      {"Mercurial", "", "h", "r", "Projects directory is required"},
      {"Git", "~/P", "", "r", "Git host and root are required"},
      {"Git", "~/P", "h", "", "Git host and root are required"},
      {"Mercurial", "~/P", "", "r", "Mercurial host and root are required"},
      {"Mercurial", "~/P", "h", "", "Mercurial host and root are required"},
  };
  const Settings before{.dir = "old", .gitHost = "g", .gitRoot = "r", .gitToken = "t", .active = "p"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString() + " / " + c.family);
    open(before);
    choose(c.family);
    const bool git = QString(c.family) == "Git";
    fill("Projects Directory", c.dir);
    fill(git ? "Git SSH Host" : "Mercurial SSH Host", c.host);
    fill(git ? "Git Root Path" : "Mercurial Root Path", c.root);
    save();
    EXPECT_EQ(message(screen_.get()), c.message);
    EXPECT_EQ(settings_, before);
    EXPECT_EQ(saved_, 0);
    EXPECT_FALSE(settingsFileExists());
  }
}

TEST_F(SetupScreenTest, SavingGitStoresTheTextsAsTypedWithoutAnEmptyTokenOrMercurial) {
  open({.hgHost = "hg.local", .hgRoot = "/hg", .gitToken = "old-token", .active = "proj"});
  choose("Git");
  fill("Projects Directory", "~/Projects");
  fill("Git SSH Host", "  ");
  fill("Git Root Path", " ");
  fill("Git Token (optional)", "");
  save();

  const Settings expected{.dir = "~/Projects", .gitHost = "  ", .gitRoot = " ", .active = "proj"};
  EXPECT_EQ(saved_, 1);
  EXPECT_EQ(settings_, expected);
  EXPECT_EQ(SettingsService::load(), expected);
  EXPECT_EQ(message(screen_.get()), "");
}

TEST_F(SetupScreenTest, SavingMercurialRemovesEveryGitValue) {
  open({.dir = "/p", .gitHost = "git.local", .gitRoot = "/g", .gitToken = "secret"});
  choose("Mercurial");
  fill("Mercurial SSH Host", "hg.local");
  fill("Mercurial Root Path", "/repos");
  save();

  const Settings expected{.dir = "/p", .hgHost = "hg.local", .hgRoot = "/repos"};
  EXPECT_EQ(saved_, 1);
  EXPECT_EQ(SettingsService::load(), expected);
  EXPECT_FALSE(readFile(settingsPath()).contains("secret"));
}

TEST_F(SetupScreenTest, TextTypedOnTheOtherSideSurvivesSwitchingButIsNotSaved) {
  open({});
  fill("Projects Directory", "/p");
  choose("Mercurial");
  fill("Mercurial SSH Host", "hg.local");
  choose("Git");
  fill("Git SSH Host", "git.local");
  fill("Git Root Path", "/g");
  fill("Git Token (optional)", "tok");
  EXPECT_EQ(field(screen_.get(), "Git Token (optional)")->lineEdit()->echoMode(), QLineEdit::Password);
  choose("Mercurial");
  EXPECT_EQ(text("Mercurial SSH Host"), "hg.local");
  choose("Git");
  save();

  EXPECT_EQ(SettingsService::load(), (Settings{.dir = "/p", .gitHost = "git.local", .gitRoot = "/g", .gitToken = "tok"}));
}

TEST_F(SetupScreenTest, TheFolderButtonFillsTheDirectoryFromThePicker) {
  auto picker = std::make_shared<FakePicker>();
  PluginRegistry::setDirectoryPicker(picker);
  open({.dir = "/before"});
  QToolButton* folder = field(screen_.get(), "Projects Directory")->findChild<QToolButton*>();

  click(folder);
  ASSERT_EQ(picker->asked, 1);
  picker->pending(std::nullopt);  // cancelled
  EXPECT_EQ(text("Projects Directory"), "/before");

  click(folder);
  picker->pending(QString("/chosen/folder"));
  EXPECT_EQ(text("Projects Directory"), "/chosen/folder");

  // An answer that comes once the screen is gone is dropped.
  click(folder);
  screen_.reset();
  picker->pending(QString("/late"));
  PluginRegistry::setDirectoryPicker(nullptr);
}

TEST_F(SetupScreenTest, WithoutAPickerTheFolderButtonDoesNothing) {
  PluginRegistry::setDirectoryPicker(nullptr);
  open({.dir = "/before"});
  click(field(screen_.get(), "Projects Directory")->findChild<QToolButton*>());
  EXPECT_EQ(text("Projects Directory"), "/before");
}

TEST_F(SetupScreenTest, ASaveThatCannotWriteRunsNothingAndShowsNothing) {
  // HOME is a file, so its settings folder cannot be made.
  writeFile(home() + "/not-a-folder", "");
  ScopedEnv brokenHome("HOME", (home() + "/not-a-folder").toUtf8());
  open({});
  fill("Projects Directory", "/p");
  fill("Git SSH Host", "git.local");
  fill("Git Root Path", "/g");
  save();

  EXPECT_EQ(saved_, 0);
  EXPECT_EQ(message(screen_.get()), "");
  // The record in memory already holds what was typed.
  EXPECT_EQ(settings_, (Settings{.dir = "/p", .gitHost = "git.local", .gitRoot = "/g"}));
}

TEST_F(SetupScreenTest, SwitchingBetweenGitAndMercurialMovesNothingElse) {
  open({});
  const auto places = [&] {
    QList<QPoint> at;
    for (QWidget* w : {static_cast<QWidget*>(label(screen_.get(), "Welcome to Velmora Projects")),
                       static_cast<QWidget*>(field(screen_.get(), "Projects Directory")),
                       static_cast<QWidget*>(button(screen_.get(), "Save & Continue"))})
      at.append(w->mapTo(screen_.get(), QPoint()));
    return at;
  };
  settle();
  const QList<QPoint> git = places();
  choose("Mercurial");
  settle();
  EXPECT_EQ(places(), git);
  EXPECT_EQ(field(screen_.get(), "Mercurial SSH Host")->mapTo(screen_.get(), QPoint()),
            field(screen_.get(), "Git SSH Host")->mapTo(screen_.get(), QPoint()));
  choose("Git");
  settle();
  EXPECT_EQ(places(), git);
}

}  // namespace
}  // namespace gui
