// The recorder programs that other tests put on PATH in place of programs that cannot run
// here: what they write must read back exactly.

#include <gtest/gtest.h>

#include "tests/support/cli_fixture.h"

using cli_test::Fixture;

namespace {

TEST(Recorder, ReadsBackEveryCallExactly) {
  Fixture project;
  project.recorder("convoy", 7, {"SUDO_ASKPASS", "UNSET_ONE"})
      .script("push.sh", "convoy exec 'git pull && x' '' $'two\\nlines'\nconvoy\nexit $?\n")
      .env("SUDO_ASKPASS", "/usr/bin/ask pass")
      .unset_env("UNSET_ONE");
  auto r = project.args({"push"}).run();
  EXPECT_EQ(r.status, 7);
  auto calls = r.calls("convoy");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"exec", "git pull && x", "", "two\nlines"}));
  EXPECT_EQ(calls[0].cwd, project.project().string());
  EXPECT_EQ(calls[0].env, (std::map<std::string, std::string>{{"SUDO_ASKPASS", "/usr/bin/ask pass"}}));
  EXPECT_TRUE(calls[1].args.empty());
  EXPECT_TRUE(r.calls("never-called").empty());
}

}  // namespace
