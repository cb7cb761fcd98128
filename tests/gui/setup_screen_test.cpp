// The setup screen: which family it starts on, its three refusals, exactly what a save
// writes (and what it leaves alone), the directory picker, and a save that cannot write.

#include "gui/plugins/plugin_registry.h"
#include "gui/screens/setup_screen.h"
#include "gui/widgets/title_bar.h"
#include "screens_test_support.h"

#include <QFileInfo>

#include <QPushButton>
#include <QToolButton>

namespace gui {
namespace {

using namespace test;

// A folder dialog that answers what the test tells it to, when the test tells it to.
class FakePicker : public DirectoryPicker {
 public:
  // Counts each request and holds the callback without answering it, so the test later calls
  // pending with std::nullopt to act as a cancel or with a path to act as a choice; a second
  // request replaces the callback held from the first.
  void getDirectoryPath(QWidget*, Answer answer) override {
    ++asked;
    pending = std::move(answer);
  }
  int asked = 0;
  Answer pending;
};

// Each test drives a SetupScreen over settings_ and counts in saved_ how often its save callback
// ran; the tests expect a save to put its values into settings_ as well as into the settings file
// under the temporary home.
class SetupScreenTest : public TempHomeTest {
 protected:
  // Resets settings_ to the given record before building a new screen, so each loop case starts
  // from its own record, while saved_ keeps counting across cases. The window must be exposed
  // before clicks and visibility checks mean anything, and a failed ASSERT here only returns from
  // this helper.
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
  // Visibility is judged relative to the screen, so a field hidden along with the other family's
  // group counts as not shown.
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
  // Mercurial is chosen only in the second case, where the record has Mercurial values and no Git
  // value; an empty record, one with both hosts, or one with just a Git root all open on Git.
  const Case cases[] = {
      {{}, true},
      {{.hgHost = "hg.local", .hgRoot = "/repos"}, false},
      {{.hgHost = "hg.local", .gitHost = "git.local"}, true},
      {{.dir = "d", .gitRoot = "/r"}, true},
  };
  // The hidden family's fields are checked as well, so every field must start with its record
  // value whichever family is shown.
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
  // The first two cases show that the directory is checked before host and root: an empty
  // directory gives its message whether host and root are blank or filled.
  const Case cases[] = {
      {"Git", "", "", "", "Projects directory is required"},
      {"Mercurial", "", "h", "r", "Projects directory is required"},
      {"Git", "~/P", "", "r", "Git host and root are required"},
      {"Git", "~/P", "h", "", "Git host and root are required"},
      {"Mercurial", "~/P", "", "r", "Mercurial host and root are required"},
      {"Mercurial", "~/P", "h", "", "Mercurial host and root are required"},
  };
  // Git values, a token and an active entry give a refused save plenty to disturb; each case
  // reopens from this record, and settings_ must still equal it afterwards.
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
    // No file was written earlier in this temporary home, so this also shows that a refusal never
    // reaches the disk.
    EXPECT_FALSE(settingsFileExists());
  }
}

TEST_F(SetupScreenTest, SavingGitStoresTheTextsAsTypedWithoutAnEmptyTokenOrMercurial) {
  // The directory must exist under the temporary home, because a save naming a missing folder is
  // refused.
  mkdir("Projects");
  open({.hgHost = "hg.local", .hgRoot = "/hg", .gitToken = "old-token", .active = "proj"});
  choose("Git");
  fill("Projects Directory", "~/Projects");
  fill("Git SSH Host", "git@git.local");
  // A root of a single space is not trimmed away; it is saved exactly as typed.
  fill("Git Root Path", " ");
  fill("Git Token (optional)", "");
  save();

  // The directory keeps its tilde, the empty token is dropped instead of being stored as an empty
  // string, the Mercurial values vanish, and the active entry survives.
  const Settings expected{.dir = "~/Projects", .gitHost = "git@git.local", .gitRoot = " ", .active = "proj"};
  EXPECT_EQ(saved_, 1);
  EXPECT_EQ(settings_, expected);
  // Loading from disk must give back the same record the screen left in memory.
  EXPECT_EQ(SettingsService::load(), expected);
  EXPECT_EQ(message(screen_.get()), "");
}

TEST_F(SetupScreenTest, SavingMercurialRemovesEveryGitValue) {
  mkdir("p");
  open({.dir = "~/p", .gitHost = "git.local", .gitRoot = "/g", .gitToken = "secret"});
  choose("Mercurial");
  fill("Mercurial SSH Host", "hg.local");
  fill("Mercurial Root Path", "/repos");
  save();

  const Settings expected{.dir = "~/p", .hgHost = "hg.local", .hgRoot = "/repos"};
  EXPECT_EQ(saved_, 1);
  EXPECT_EQ(SettingsService::load(), expected);
  // Checks the raw file text, so a token kept under any other key would fail here too.
  EXPECT_FALSE(readFile(settingsPath()).contains("secret"));
}

TEST_F(SetupScreenTest, TextTypedOnTheOtherSideSurvivesSwitchingButIsNotSaved) {
  mkdir("p");
  open({});
  fill("Projects Directory", "~/p");
  choose("Mercurial");
  fill("Mercurial SSH Host", "hg.local");
  choose("Git");
  fill("Git SSH Host", "git.local");
  fill("Git Root Path", "/g");
  fill("Git Token (optional)", "tok");
  // The token field hides what is typed.
  EXPECT_EQ(field(screen_.get(), "Git Token (optional)")->lineEdit()->echoMode(), QLineEdit::Password);
  choose("Mercurial");
  // Switching back and forth keeps the Mercurial text in its field, yet the Git save below leaves
  // it out of the record.
  EXPECT_EQ(text("Mercurial SSH Host"), "hg.local");
  choose("Git");
  save();

  EXPECT_EQ(SettingsService::load(), (Settings{.dir = "~/p", .gitHost = "git.local", .gitRoot = "/g", .gitToken = "tok"}));
}

TEST_F(SetupScreenTest, TheFolderButtonFillsTheDirectoryFromThePicker) {
  // The picker is installed globally through PluginRegistry before the screen is built.
  auto picker = std::make_shared<FakePicker>();
  PluginRegistry::setDirectoryPicker(picker);
  open({.dir = "/before"});
  QToolButton* folder = field(screen_.get(), "Projects Directory")->findChild<QToolButton*>();

  click(folder);
  ASSERT_EQ(picker->asked, 1);
  // A cancel answers with no path and leaves the field as it was.
  picker->pending(std::nullopt);  // cancelled
  EXPECT_EQ(text("Projects Directory"), "/before");

  click(folder);
  picker->pending(QString("/chosen/folder"));
  EXPECT_EQ(text("Projects Directory"), "/chosen/folder");

  // An answer that comes once the screen is gone is dropped.
  click(folder);
  // The screen is destroyed while a request is still pending; the late answer below must then run
  // without touching the freed screen.
  screen_.reset();
  picker->pending(QString("/late"));
  // The registry outlives this test, so the fake is removed before other tests build screens.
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
  const QString dir = mkdir("p");
  // For this scope HOME points at a plain file, so creating the settings folder beneath it fails.
  ScopedEnv brokenHome("HOME", (home() + "/not-a-folder").toUtf8());
  open({});
  fill("Projects Directory", dir);
  fill("Git SSH Host", "git.local");
  fill("Git Root Path", "/g");
  save();

  // A failed write neither runs the callback nor shows a message.
  EXPECT_EQ(saved_, 0);
  EXPECT_EQ(message(screen_.get()), "");
  // The record in memory already holds what was typed.
  EXPECT_EQ(settings_, (Settings{.dir = dir, .gitHost = "git.local", .gitRoot = "/g"}));
}

TEST_F(SetupScreenTest, AMissingFolderAndAHostThatIsNoHostAreFlaggedUnderTheirFields) {
  // A problem counts only if its label exists and is visible inside the screen.
  auto problem = [&](const QString& text) {
    QLabel* line = label(screen_.get(), text);
    return line && line->isVisibleTo(screen_.get());
  };
  open({});
  fill("Projects Directory", "~/new/projects");
  fill("Git SSH Host", "bad host name:::");
  fill("Git Root Path", "/g");
  save();
  EXPECT_TRUE(problem("This folder does not exist"));
  EXPECT_TRUE(problem("Not a host name, an address or user@host"));
  EXPECT_EQ(saved_, 0);
  EXPECT_FALSE(settingsFileExists());

  // The offer makes the folder; a host, an address or user@host passes.
  click(button(screen_.get(), "Create Folder"));
  // The tilde in the typed directory resolves to the temporary home.
  EXPECT_TRUE(QFileInfo(home() + "/new/projects").isDir());
  EXPECT_FALSE(problem("This folder does not exist"));
  // A leading dash, a space inside the name and an empty part after @ are each still flagged.
  for (const QString host : {"-oProxyCommand=x", "two words", "a@"}) {
    fill("Git SSH Host", host);
    save();
    EXPECT_TRUE(problem("Not a host name, an address or user@host")) << host.toStdString();
  }
  for (const QString host : {"git.example.com", "me@10.0.0.7", "[fe80::1]", "build-box"}) {
    fill("Git SSH Host", host);
    save();
    EXPECT_FALSE(problem("Not a host name, an address or user@host")) << host.toStdString();
  }
  // Only the four accepted hosts led to a save, since the folder and root were already valid by
  // then.
  EXPECT_EQ(saved_, 4);
}

TEST_F(SetupScreenTest, EnterSavesAndEscLeavesOnlyTheSettingsPage) {
  mkdir("p");
  open({});
  EXPECT_EQ(screen_->findChild<TitleBar*>()->title(), "Setup");
  fill("Projects Directory", "~/p");
  fill("Git SSH Host", "git.local");
  fill("Git Root Path", "/g");
  // Escape on a first-run screen, built without a back callback, must not keep the Return that
  // follows from saving.
  QTest::keyClick(field(screen_.get(), "Git Root Path")->lineEdit(), Qt::Key_Escape);
  QTest::keyClick(field(screen_.get(), "Git Root Path")->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(saved_, 1);

  int back = 0;
  // A third callback turns the screen into the settings page, where Escape calls back.
  screen_ = std::make_unique<SetupScreen>(settings_, [this] { ++saved_; }, [&] { ++back; });
  screen_->show();
  EXPECT_EQ(screen_->findChild<TitleBar*>()->title(), "Settings");
  QTest::keyClick(field(screen_.get(), "Git Root Path")->lineEdit(), Qt::Key_Escape);
  EXPECT_EQ(back, 1);
  // The screen is destroyed here while back, which its lambda captures by reference, is still
  // alive.
  screen_.reset();
}

TEST_F(SetupScreenTest, SwitchingBetweenGitAndMercurialMovesNothingElse) {
  open({});
  // Positions are mapped into the screen's own coordinates, so they can be compared across
  // relayouts.
  const auto places = [&] {
    QList<QPoint> at;
    for (QWidget* w : {static_cast<QWidget*>(label(screen_.get(), "Welcome to Velmora Projects")),
                       static_cast<QWidget*>(field(screen_.get(), "Projects Directory")),
                       static_cast<QWidget*>(button(screen_.get(), "Save & Continue"))})
      at.append(w->mapTo(screen_.get(), QPoint()));
    return at;
  };
  // settle lets the layout apply before positions are read.
  settle();
  const QList<QPoint> git = places();
  choose("Mercurial");
  settle();
  EXPECT_EQ(places(), git);
  // The Mercurial host field takes exactly the place of the Git host field.
  EXPECT_EQ(field(screen_.get(), "Mercurial SSH Host")->mapTo(screen_.get(), QPoint()),
            field(screen_.get(), "Git SSH Host")->mapTo(screen_.get(), QPoint()));
  choose("Git");
  settle();
  EXPECT_EQ(places(), git);
}

}  // namespace
}  // namespace gui
