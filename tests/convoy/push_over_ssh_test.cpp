// `projects push` end to end: the built tool hands "git pull && projects reinstall" to the
// built convoy, which reaches three machines over ssh and a real sshd on 127.0.0.1.
// Each machine is a checkout of one bare repository whose .project scripts record the
// commit they installed; on the machines the built tool is first on PATH.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"
#include "tests/convoy/local_sshd.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using convoy_test::LocalSshd;

namespace {

// Links the built tool as "projects" in a tools folder and puts that folder ahead of /usr/bin and
// /bin, so sessions run the built tool.
std::string tools_on_path(const Fixture& f) {
  fs::path tools = f.root() / "tools";
  fs::create_directories(tools);
  fs::create_symlink(Fixture::built_tool(), tools / "projects");
  return tools.string() + ":/usr/bin:/bin";
}

class PushOverSsh : public testing::Test {
 protected:
  PushOverSsh() : sshd(f.root() / "sshd", f.home(), tools_on_path(f)) {
    // The scripts chain rev-parse output through .git/built and .git/packaged to "$PWD.installed",
    // such as machines/m1.installed beside each checkout. That lets the tests read the installed
    // commit from outside the checkouts.
    sh("git init -q -b main work && cd work"
       " && mkdir .project"
       " && echo 'git rev-parse HEAD > .git/built' > .project/build.sh"
       " && echo 'cp .git/built .git/packaged' > .project/package.sh"
       " && echo 'cp .git/packaged \"$PWD.installed\"' > .project/install.sh"
       " && git add .project && git commit -q -m scripts"
       " && git clone -q --bare . ../origin.git && git remote add origin ../origin.git"
       " && for m in m1 m2 m3; do git clone -q ../origin.git ../machines/$m; done");
    std::string machines;
    for (const char* m : {"m1", "m2", "m3"})
      machines += std::string("        ") + m + ": {project_dir: " + (f.root() / "machines" / m).string() + "}\n";
    // Indent 4 nests the sshd settings under all.vars.
    cli_test::write_file(f.root() / "hosts.yml", "all:\n  vars:\n" + sshd.inventory_vars(4) +
                                                     "  children:\n    fleet:\n      hosts:\n" + machines);
    f.env("CONVOY_BIN", CONVOY_PROGRAM)
        .unset_env("CONVOY_CLI")
        .env("CONVOY_INVENTORY", (f.root() / "hosts.yml").string());
  }

  std::string sh(const std::string& script) {
    auto r = qel::run_process({.argv = {"bash", "-ec", script},
                               .cwd = f.root(),
                               .env = test_git_env(),
                               .capture_stdout = true,
                               .capture_stderr = true});
    // A failing script is recorded as a test failure rather than thrown, and its stdout, trailing
    // newline included, is still returned.
    EXPECT_EQ(r.status, 0) << script << "\n" << r.err;
    return r.out;
  }

  static qel::Environment test_git_env() {
    qel::Environment env = qel::current_environment();
    // A fixed identity lets git commit without any user configuration.
    env.insert({{"GIT_AUTHOR_NAME", "Tester"}, {"GIT_AUTHOR_EMAIL", "tester@example.com"},
                {"GIT_COMMITTER_NAME", "Tester"}, {"GIT_COMMITTER_EMAIL", "tester@example.com"}});
    return env;
  }

  // A new commit on the bare repository; its hash.
  std::string release(const std::string& name) {
    // The returned hash keeps rev-parse's newline, matching the .installed files, which were also
    // written from rev-parse output.
    return sh("cd work && echo " + name + " > version && git add version && git commit -q -m " + name +
              " && git push -q origin main && git rev-parse HEAD");
  }

  std::string checked_out(const std::string& machine) {
    return sh("git -C machines/" + machine + " rev-parse HEAD");
  }

  // f is declared before sshd, so it is built first; the sshd initializer reads f's root, home and
  // tool links.
  Fixture f;
  LocalSshd sshd;
};

TEST_F(PushOverSsh, PullsAndReinstallsOnTheNamedMachinesOnly) {
  // m3's commit before the push, to show that an unnamed machine is left unpulled.
  std::string first = checked_out("m3");
  std::string v1 = release("v1");

  auto both = f.args({"push", "m1", "m2"}).run();
  EXPECT_EQ(both.status, 0) << both.out << both.err;
  EXPECT_EQ(both.file("machines/m1.installed"), v1);
  EXPECT_EQ(both.file("machines/m2.installed"), v1);
  EXPECT_EQ(both.file("machines/m3.installed"), std::nullopt);
  EXPECT_EQ(checked_out("m3"), first);
  EXPECT_NE(both.out.find("2 machines: 2 ok, 0 failed\n"), std::string::npos) << both.out;

  std::string v2 = release("v2");
  // Only m1 should move to v2; m2 keeps v1 from the first push.
  auto one = f.args({"push", "m1"}).run();
  EXPECT_EQ(one.status, 0) << one.out << one.err;
  EXPECT_EQ(one.file("machines/m1.installed"), v2);
  EXPECT_EQ(one.file("machines/m2.installed"), v1);
  EXPECT_EQ(one.file("machines/m3.installed"), std::nullopt);
}

TEST_F(PushOverSsh, AMachineWithoutItsFolderFailsAndIsNamedWhileTheOthersUpdate) {
  // Without its checkout, m2's project_dir cannot be entered, so only m2 should fail.
  fs::remove_all(f.root() / "machines/m2");
  std::string v1 = release("v1");

  auto r = f.args({"push"}).run();

  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("m2: failed: Unable to change directory"), std::string::npos) << r.out;
  // The summary names the failed machine and ends the output.
  EXPECT_TRUE(r.out.ends_with("3 machines: 2 ok, 1 failed (m2)\n")) << r.out;
  EXPECT_EQ(r.file("machines/m1.installed"), v1);
  EXPECT_EQ(r.file("machines/m3.installed"), v1);
  EXPECT_EQ(r.file("machines/m2.installed"), std::nullopt);
}

}  // namespace
