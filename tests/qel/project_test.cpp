/*
 * Tests the startup helpers of Project and the development tasks of DevEnv against real folders
 * and small recording scripts. The helpers pass argv on to a callback and move into the repository
 * that holds the program. They also install requirement files through pip3, compile Qt forms with
 * pyuic5 and print the bootstrap hint. Several of these change the process's working folder, so
 * the fixture puts it back after each test.
 */
#include "qel/project/project.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "captured_stdout.h"
#include "qel/project/dev_env.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::DevEnv;
using qel::Project;
using qel_test::read_text;
using qel_test::write_script;
using qel_test::write_text;

namespace {

// start is read when the fixture is built, before the test body can move anywhere.
class ProjectFolders : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
  fs::path start = fs::current_path();
  // TearDown runs before members are destroyed, so the process leaves root before TempFolder
  // removes it.
  void TearDown() override { fs::current_path(start); }
};

}  // namespace

TEST_F(ProjectFolders, RunHandsOverTheArgumentsWithoutTheProgramName) {
  // The empty last argument checks that empty words are kept rather than dropped.
  const char* argv[] = {"/usr/bin/tool", "build", "--release", ""};
  std::vector<std::string> seen;
  // Run drops argv[0] and returns whatever the callback returns, here 3.
  int status = Project::Run(
      [&](const std::vector<std::string>& args) {
        seen = args;
        return 3;
      },
      4, argv);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"build", "--release", ""}));
}

TEST_F(ProjectFolders, RunFromRepoBinDirRunsInTheRepositoryAndComesBack) {
  write_script(root / "repo/bin/tool", "exit 0\n");
  const char* argv[] = {"tool", "list"};
  fs::path ran_in;
  // The program sits in repo/bin, so the callback must run in repo, the parent of bin. It gets
  // only "list", so args.size() is 1 and it returns 0.
  int status = Project::RunFromRepoBinDir(
      (root / "repo/bin/tool").string(),
      [&](const std::vector<std::string>& args) {
        ran_in = fs::current_path();
        return args.size() == 1 ? 0 : 1;
      },
      2, argv);
  EXPECT_EQ(status, 0);
  // current_path reports the resolved folder, so the comparison uses the canonical path.
  EXPECT_EQ(ran_in, fs::canonical(root / "repo"));
  // After the callback the working folder is back where it started.
  EXPECT_EQ(fs::current_path(), start);
}

TEST_F(ProjectFolders, TheProgramsFolderIsFoundThroughLinks) {
  write_script(root / "repo/bin/tool", "exit 0\n");
  fs::create_directories(root / "elsewhere");
  // Two levels of links: a file link, and a folder link to the folder holding it.
  fs::create_symlink(root / "repo/bin/tool", root / "elsewhere/tool");
  fs::create_directory_symlink(root / "elsewhere", root / "linked");
  // Both links are resolved to the real bin folder, which becomes the working folder. The return
  // value is the folder the process was in before.
  EXPECT_EQ(Project::EnforcePresentWorkingDirectory((root / "linked/tool").string()), start.string());
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "repo/bin"));
}

TEST_F(ProjectFolders, AFolderThatCannotBeEnteredFailsAndStaysPut) {
  // Entering the folder fails, so the call throws and the working folder is unchanged.
  EXPECT_THROW(Project::EnforcePresentWorkingDirectory((root / "missing/bin/tool").string()),
               fs::filesystem_error);
  EXPECT_EQ(fs::current_path(), start);
}

// Each blank-separated word of every listed file becomes its own "pip3 install WORD" call. Leading
// blanks and empty lines add nothing, and quotes reach pip3 as literal characters.
TEST_F(ProjectFolders, RequirementsReachTheInstallerAsOneArgumentEach) {
  // Recorders for pip3 and, where the tests do not run as root, sudo (which drops its
  // flags and runs the rest).
  const fs::path bin = root / "bin", calls = root / "calls";
  write_script(bin / "pip3",
               "{ printf 'pip3'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '" + calls.string() + "'\n");
  // "${1#-}" differs from "$1" only when $1 starts with '-', so the loop drops leading flags and
  // then runs the rest.
  write_script(bin / "sudo", "while [ \"${1#-}\" != \"$1\" ]; do shift; done\nexec \"$@\"\n");
  // bin goes first on PATH, so pip3 and sudo resolve to these recorders for the scope's life.
  qel_test::ScopedPath path(bin);
  fs::create_directories(root / "work");
  qel_test::ScopedWorkingFolder here(root / "work");
  write_text(root / "requirements.txt", "alpha==1.0\nbeta>=2\n");
  write_text(root / "more.txt", "  gamma<3 'quoted'\n\n");

  Project::InstallRequirementsTXT({(root / "requirements.txt").string(), (root / "more.txt").string()});
  EXPECT_EQ(read_text(calls), "pip3|install|alpha==1.0\npip3|install|beta>=2\npip3|install|gamma<3\n"
                              "pip3|install|'quoted'\n");
  // Had "beta>=2" gone through a shell, ">=2" would have redirected into a file named "=2" in the
  // working folder.
  EXPECT_TRUE(fs::is_empty(root / "work")) << "no redirection made a file";
  // A requirements file that does not exist makes the whole call throw.
  EXPECT_THROW(Project::InstallRequirementsTXT({(root / "absent.txt").string()}), std::exception);
}

// Forms are found below the working folder, and each is compiled in its own folder. The output
// name is the form's name with its last ".ui" made ".py" and then lower-cased, so "Dialog.UI.ui"
// gives "dialog.ui.py". No recorder is put on PATH, so pyuic5 must be found there.
TEST_F(ProjectFolders, QtFormsCompileBesideThemselvesInLowerCase) {
  const std::string form =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>MainWindow</class>\n"
      " <widget class=\"QWidget\" name=\"MainWindow\">\n  <layout class=\"QVBoxLayout\" name=\"layout\">\n   <item>\n"
      "    <widget class=\"QPushButton\" name=\"runButton\"/>\n   </item>\n  </layout>\n </widget>\n"
      " <resources/>\n <connections/>\n</ui>\n";
  write_text(root / "Forms/Main_Window.ui", form);
  write_text(root / "app/sub/Dialog.UI.ui", form);
  qel_test::ScopedWorkingFolder here(root.path());
  qel_test::CapturedStdout printed;

  DevEnv::CompileQtUIFiles();
  EXPECT_NE(read_text(root / "Forms/main_window.py").find("class Ui_MainWindow"), std::string::npos);
  EXPECT_TRUE(fs::exists(root / "app/sub/dialog.ui.py"));
  EXPECT_EQ(fs::current_path(), fs::canonical(root.path()));
  std::string output = printed.Take();
  // The printed command uses names relative to the form's folder, so the compile ran inside that
  // folder.
  EXPECT_NE(output.find("pyuic5 Main_Window.ui --output main_window.py\n"), std::string::npos) << output;
  EXPECT_NE(output.find("pyuic5 Dialog.UI.ui --output dialog.ui.py\n"), std::string::npos) << output;

  // A truncated form makes pyuic5 fail. That surfaces as runtime_error, and the working folder is
  // back at root.
  write_text(root / "Broken/broken.ui", "<ui>unfinished");
  EXPECT_THROW(DevEnv::CompileQtUIFiles(), std::runtime_error);
  EXPECT_EQ(fs::current_path(), fs::canonical(root.path())) << "a failure leaves the working folder alone";
}

TEST(DevEnvHint, BootstrapNamesTheProgramAsItWasInvoked) {
  qel_test::CapturedStdout printed;
  DevEnv::Bootstrap();
  // program_invocation_name is the glibc global holding argv[0] as typed.
  EXPECT_EQ(printed.Take(), std::string("Please run this via:\n pipenv run ") + program_invocation_name +
                                "\nAfter first running:\n pipenv install\n");
}
