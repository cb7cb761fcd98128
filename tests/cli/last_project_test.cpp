// The last-project file: which runs record their folder, and that a failure to record it
// stops nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;

namespace {

const std::string kLast = "home/.cache/projects/last";

TEST(LastProject, RecordsTheFolderOfEveryCommandRun) {
  struct Case {
    std::vector<std::string> args;
    std::string folder;  // relative to the project
  };
  for (const Case& c : std::vector<Case>{{{"build"}, ""},
                                         {{"build", "web", "--x"}, ""},
                                         {{"fail"}, ""},
                                         {{"build", "--help"}, ""},
                                         {{"list"}, "sub"}}) {
    Fixture project;
    project.script("build.sh", "").script("build.web.sh", "").script("fail.sh", "exit 4\n");
    fs::create_directories(project.project() / "sub");
    auto r = project.cwd(c.folder).args(c.args).run();
    EXPECT_EQ(r.file(kLast), c.folder.empty() ? project.project().string() : (project.project() / c.folder).string())
        << c.args.front();
    // Written beside the old file and renamed: nothing else is left in the folder.
    size_t cache_files = 0;
    for (const auto& [path, text] : r.files) cache_files += path.starts_with("home/.cache/projects/");
    EXPECT_EQ(cache_files, 1u);
  }
}

TEST(LastProject, ReplacesTheWholeFile) {
  Fixture project;
  project.script("build.sh", "");
  project.file(project.home() / ".cache/projects/last", "/a/much/longer/path/than/the/project/has/" + std::string(200, 'x') + "\n");
  EXPECT_EQ(project.args({"build"}).run().file(kLast), project.project().string());
}

TEST(LastProject, AFailureToRecordIsOnlyAWarning) {
  Fixture project;
  project.script("build.sh", "echo built\nexit 3\n");
  // A HOME that is a file: no cache folder can be made below it.
  project.file(project.root() / "home-file", "");
  auto r = project.env("HOME", (project.root() / "home-file").string()).args({"build"}).run();
  EXPECT_EQ(r.out, "built\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.err.starts_with("Warning: cannot record the last project: ")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
