#include "qel/project/pty_run.h"

#include "qel/error.h"

#include "qel/project/forkpty.h"
#include "qel/shell/cloexec_pipe.h"
#include "qel/shell/process.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace qel {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

PtyResult run_in_pty(const std::vector<std::string>& argv) {
  if (argv.empty()) throw Error("empty argument vector");
  // Resolved before forking, so the child does nothing but exec.
  auto program = find_program(argv.front());
  if (!program) throw SpawnError(argv.front(), ENOENT);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it unseen.
  int report[2];
  open_cloexec_pipe(report);
  Fd report_read{report[0]}, report_write{report[1]};

  Fd terminal;
  pid_t pid = ::forkpty(&terminal.fd, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
  if (pid == 0) {
    ::execv(program->c_str(), args.data());
    int code = errno;
    [[maybe_unused]] auto ignored = ::write(report[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(report_write.fd);
  report_write.fd = -1;

  PtyResult result;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(terminal.fd, buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side of the terminal
    }
  }

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  if (::read(report_read.fd, &exec_error, sizeof exec_error) == sizeof exec_error)
    throw SpawnError(argv.front(), exec_error);
  result.status = status_from_wait(wait_status);
  return result;
}

}  // namespace qel
