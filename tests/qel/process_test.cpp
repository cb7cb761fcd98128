#include "qel/shell/process.h"

#include <gtest/gtest.h>

#include <filesystem>

using qel::ProcessSpec;
using qel::run_process;

TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
  auto r = run_process({.argv = {"bash", "-c", "echo out; echo err >&2; exit 3"}, .capture_stdout = true, .capture_stderr = true});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(RunProcess, ReportsASignalAsItsNegativeNumber) {
  EXPECT_EQ(run_process({.argv = {"bash", "-c", "kill -TERM $$"}}).status, -15);
}

TEST(RunProcess, RunsInTheGivenFolderWithTheGivenEnvironment) {
  auto dir = std::filesystem::temp_directory_path();
  auto r = run_process({.argv = {"/bin/sh", "-c", "pwd; echo \"$ONLY\"; echo \"${HOME:-unset}\""},
                        .cwd = dir,
                        .env = qel::Environment{{"ONLY", "this"}},
                        .capture_stdout = true});
  EXPECT_EQ(r.out, std::filesystem::canonical(dir).string() + "\nthis\nunset\n");
}

TEST(RunProcess, FeedsStandardInputLargerThanAPipe) {
  std::string big(1 << 20, 'x');
  auto r = run_process({.argv = {"wc", "-c"}, .capture_stdout = true, .stdin_data = big});
  EXPECT_EQ(std::stoul(r.out), big.size());
}

TEST(RunProcess, MissingProgramIsASpawnErrorWithStatus127) {
  try {
    run_process({.argv = {"no-such-program-here"}});
    FAIL();
  } catch (const qel::SpawnError& e) {
    EXPECT_EQ(e.shell_status(), 127);
    EXPECT_EQ(e.program(), "no-such-program-here");
  }
}

TEST(RunProcess, LooksTheProgramUpOnTheChildsPath) {
  EXPECT_THROW(run_process({.argv = {"bash", "-c", "true"}, .env = qel::Environment{{"PATH", "/nonexistent"}}}), qel::SpawnError);
}
