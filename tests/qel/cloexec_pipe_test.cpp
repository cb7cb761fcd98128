#include "qel/shell/cloexec_pipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// Built twice: against the library (pipe2 where the system has it) and against the
// pipe-then-fcntl form that systems without pipe2 use.
TEST(CloexecPipe, NeitherEndReachesAStartedProgramAndDataFlows) {
  int fds[2];
  qel::open_cloexec_pipe(fds);
  EXPECT_TRUE(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(fds[1], F_GETFD) & FD_CLOEXEC);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  char c = 0;
  EXPECT_EQ(::read(fds[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  ::close(fds[0]);
  ::close(fds[1]);
}
