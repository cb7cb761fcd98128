/*
 * Tests run_process, which starts a program from an argv vector. Options set the working folder,
 * environment and standard input and turn on capture of standard output and error. The result
 * holds the exit status and the captured text. A program that cannot be started raises SpawnError,
 * which carries the errno value, a shell-style status and the program as given.
 */
#include "qel/shell/process.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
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
  // SIGTERM is signal 15, so a signal death comes back as -15, which keeps it apart from any exit
  // code.
  EXPECT_EQ(run_process({.argv = {"bash", "-c", "kill -TERM $$"}}).status, -15);
}

// The given environment replaces the inherited one, so HOME is unset and only ONLY is seen. The
// folder is compared in canonical form because pwd in this environment prints the resolved path.
TEST(RunProcess, RunsInTheGivenFolderWithTheGivenEnvironment) {
  auto dir = std::filesystem::temp_directory_path();
  auto r = run_process({.argv = {"/bin/sh", "-c", "pwd; echo \"$ONLY\"; echo \"${HOME:-unset}\""},
                        .cwd = dir,
                        .env = qel::Environment{{"ONLY", "this"}},
                        .capture_stdout = true});
  EXPECT_EQ(r.out, std::filesystem::canonical(dir).string() + "\nthis\nunset\n");
}

TEST(RunProcess, FeedsStandardInputLargerThanAPipe) {
  // 1 << 20 is 1048576 bytes, more than a pipe holds at once, so input must keep flowing while wc
  // reads it; wc -c then reports the count.
  std::string big(1 << 20, 'x');
  auto r = run_process({.argv = {"wc", "-c"}, .capture_stdout = true, .stdin_data = big});
  EXPECT_EQ(std::stoul(r.out), big.size());
}

// 127 matches the status a shell gives a command it cannot find.
TEST(RunProcess, MissingProgramIsASpawnErrorWithStatus127) {
  try {
    run_process({.argv = {"no-such-program-here"}});
    FAIL();
  } catch (const qel::SpawnError& e) {
    EXPECT_EQ(e.shell_status(), 127);
    EXPECT_EQ(e.program(), "no-such-program-here");
  }
}

// A program named by its path is started as it is, so that what stops it is reported as
// the shell would: missing (127) or there but not runnable (126).
TEST(RunProcess, ProgramGivenByPathTellsMissingFromNotRunnable) {
  qel_test::TempFolder folder;
  qel_test::write_text(folder / "plain.sh", "echo never\n");
  qel_test::write_text(folder / "junk", "not a program\n");
  // owner_all includes the execute bit, so junk fails with ENOEXEC for not being a program.
  // plain.sh lacks that bit and fails with EACCES, as does the folder.
  std::filesystem::permissions(folder / "junk", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(folder / "dir");
  struct Case {
    std::string program;
    int code;
    int shell_status;
  } cases[] = {
      {(folder / "missing").string(), ENOENT, 127},
      {(folder / "plain.sh").string(), EACCES, 126},
      {(folder / "dir").string(), EACCES, 126},
      {(folder / "junk").string(), ENOEXEC, 126},
  };
  for (const auto& c : cases) {
    try {
      run_process({.argv = {c.program}});
      ADD_FAILURE() << c.program << " started";
    } catch (const qel::SpawnError& e) {
      EXPECT_EQ(e.code(), c.code) << c.program;
      EXPECT_EQ(e.shell_status(), c.shell_status) << c.program;
      EXPECT_EQ(e.program(), c.program);
    }
  }
}

TEST(RunProcess, LooksTheProgramUpOnTheChildsPath) {
  // The program is searched for on the PATH given in .env, so bash is not found when that PATH
  // holds only /nonexistent.
  EXPECT_THROW(run_process({.argv = {"bash", "-c", "true"}, .env = qel::Environment{{"PATH", "/nonexistent"}}}), qel::SpawnError);
}
