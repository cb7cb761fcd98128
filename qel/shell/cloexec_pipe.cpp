#include "qel/shell/cloexec_pipe.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qel {

void open_cloexec_pipe(int fds[2]) {
#ifdef QEL_HAVE_PIPE2
  if (::pipe2(fds, O_CLOEXEC) == 0) return;
#else
  // A program started by another thread between pipe() and fcntl() may inherit the ends;
  // nothing here starts programs from several threads at once.
  if (::pipe(fds) == 0) {
    if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0) return;
    int code = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    errno = code;
  }
#endif
  throw std::system_error(errno, std::generic_category(), "pipe");
}

}  // namespace qel
