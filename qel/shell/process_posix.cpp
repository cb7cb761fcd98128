// Process start on Linux and macOS: posix_spawn with file actions for the streams and the
// working folder.
#include "qel/error.h"
#include "qel/shell/process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qel/shell/cloexec_pipe.h"

extern char** environ;

namespace qel {

int status_from_wait(int wait_status) {
  if (WIFSIGNALED(wait_status)) return -WTERMSIG(wait_status);
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return wait_status;
}

int exit_status_for(int child_status) { return child_status < 0 ? 256 + child_status : child_status; }

Environment current_environment() {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  return env;
}

std::optional<std::filesystem::path> find_program(const std::string& name, const char* search_path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
    return std::nullopt;
  }
  if (!search_path) search_path = std::getenv("PATH");
  std::string_view rest = search_path ? search_path : "/usr/local/bin:/usr/bin:/bin";
  // Plain strings until a program is found: every script the tool starts is looked up here,
  // and a path object built for each folder of a long PATH cost more than the search.
  std::string candidate;
  while (true) {
    auto colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    candidate.assign(dir.empty() ? std::string_view(".") : dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    struct stat info {};
    if (::access(candidate.c_str(), X_OK) == 0 && !(::stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
      return std::filesystem::path(std::move(candidate));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  void open() { open_cloexec_pipe(fd); }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() { close_end(0), close_end(1); }
};

// Feeds stdin and drains stdout/stderr together so that no pipe fills up and blocks the child.
void pump(Pipe* in, const std::string* input, Pipe* out, std::string* out_text, Pipe* err, std::string* err_text) {
  size_t written = 0;
  // Only a run whose output is read needs the buffer; a script run with the terminal's own
  // output (every dispatch) then maps no stack pages for it.
  std::unique_ptr<char[]> buffer;
  constexpr size_t kBufferSize = 65536;
  while (true) {
    pollfd fds[3];
    int n = 0;
    int in_i = -1, out_i = -1, err_i = -1;
    if (in && in->fd[1] >= 0) fds[in_i = n++] = {in->fd[1], POLLOUT, 0};
    if (out && out->fd[0] >= 0) fds[out_i = n++] = {out->fd[0], POLLIN, 0};
    if (err && err->fd[0] >= 0) fds[err_i = n++] = {err->fd[0], POLLIN, 0};
    if (n == 0) return;
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (in_i >= 0 && fds[in_i].revents) {
      ssize_t w = written < input->size() ? ::write(in->fd[1], input->data() + written, input->size() - written) : 0;
      if (w > 0) written += static_cast<size_t>(w);
      if (w <= 0 || written >= input->size()) in->close_end(1);
    }
    auto drain = [&](int i, Pipe* p, std::string* text) {
      if (i < 0 || !fds[i].revents) return;
      if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
      ssize_t r = ::read(p->fd[0], buffer.get(), kBufferSize);
      if (r > 0) text->append(buffer.get(), static_cast<size_t>(r));
      else if (r == 0 || errno != EINTR) p->close_end(0);
    };
    drain(out_i, out, out_text);
    drain(err_i, err, err_text);
  }
}

// The child that signals are passed on to while we wait for it; 0 for none.
std::atomic<pid_t> forward_target{0};

// Who is told. As a terminal's Ctrl-C does, a signal should reach every program the child
// started, not only the child: a script's shell waits for its current program before it
// acts on one. Where we lead our process group (a shell's job, the GUI's run), the group
// holds only what we started, and the whole group is told. Where we do not and no terminal
// is ours, the child gets a group of its own, and that group is told. Otherwise the group
// may hold programs around us, and the terminal must keep reaching the child: only the
// child is told.
enum class Reach { child, our_group, child_group };
std::atomic<Reach> forward_reach{Reach::child};
constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool has_controlling_terminal() {
  const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

Reach reach_for_this_process() {
  if (::getpgrp() == ::getpid()) return Reach::our_group;
  return has_controlling_terminal() ? Reach::child : Reach::child_group;
}

void pass_on(int signal, siginfo_t* info, void*) {
  // One we sent to our own group comes back to us.
  if (info && info->si_code <= 0 && info->si_pid == ::getpid()) return;
  const Reach reach = forward_reach.load();
  // A positive code means the kernel sent it: the terminal's Ctrl-C or Ctrl-\ reached the
  // child's group already, unless the child has a group of its own.
  if (info && info->si_code > 0 && reach != Reach::child_group) return;
  const pid_t pid = forward_target.load();
  if (pid <= 0) return;
  ::kill(reach == Reach::our_group ? 0 : reach == Reach::child_group ? -pid : pid, signal);
}

// While alive, the forwarded signals are caught and passed on to the started child. They
// stay blocked until the child's pid is known, so none arrives before there is a target.
// A signal the caller was started with ignored (a background job) stays ignored for both.
class SignalForwarding {
 public:
  explicit SignalForwarding(bool on) : on_(on) {
    if (!on_) return;
    forward_reach = reach_for_this_process();
    sigset_t block;
    sigemptyset(&block);
    for (int signal : kForwarded) sigaddset(&block, signal);
    ::sigprocmask(SIG_BLOCK, &block, &old_mask_);
    sigemptyset(&caught_);
    struct sigaction handler {};
    handler.sa_sigaction = pass_on;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (size_t i = 0; i < std::size(kForwarded); ++i) {
      ::sigaction(kForwarded[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler == SIG_IGN) continue;
      ::sigaction(kForwarded[i], &handler, nullptr);
      sigaddset(&caught_, kForwarded[i]);
    }
  }
  ~SignalForwarding() {
    if (!on_) return;
    forward_target = 0;
    for (size_t i = 0; i < std::size(kForwarded); ++i) ::sigaction(kForwarded[i], &previous_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SignalForwarding(const SignalForwarding&) = delete;
  SignalForwarding& operator=(const SignalForwarding&) = delete;

  // The child starts with the caller's own mask and default actions for what we catch, in
  // a group of its own where that group is what is told.
  void prepare(posix_spawnattr_t& attr) const {
    if (!on_) return;
    posix_spawnattr_setsigmask(&attr, &old_mask_);
    posix_spawnattr_setsigdefault(&attr, &caught_);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (forward_reach.load() == Reach::child_group) {
      posix_spawnattr_setpgroup(&attr, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);
  }
  // Signals that came in while the child started are delivered, and passed on, now.
  void started(pid_t pid) {
    if (!on_) return;
    forward_target = pid;
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

 private:
  bool on_;
  sigset_t old_mask_{}, caught_{};
  struct sigaction previous_[std::size(kForwarded)] {};
};

}  // namespace

ProcessResult run_process(const ProcessSpec& request) {
  if (request.argv.empty()) throw Error("empty argument vector");
  ProcessResult result;
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.stdin_data) {
    in.open();
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], STDIN_FILENO);
  }
  if (request.capture_stdout) {
    out.open();
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
  }
  if (request.capture_stderr) {
    err.open();
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);
  }
  if (request.cwd) posix_spawn_file_actions_addchdir_np(&actions, request.cwd->c_str());

  std::vector<char*> argv;
  for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> env_strings;
  std::vector<char*> envp;
  if (request.env) {
    for (const auto& [k, v] : *request.env) env_strings.push_back(k + "=" + v);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
  }

  // A name that holds a '/' is the program itself, and its start tells a missing file
  // (ENOENT) from one that may not run (EACCES, ENOEXEC). Any other name is looked up on
  // the PATH the child will have, the way a shell would.
  std::filesystem::path program = request.argv[0];
  if (request.argv[0].find('/') == std::string::npos) {
    const char* search_path = nullptr;
    if (request.env) {
      auto it = request.env->find("PATH");
      search_path = it != request.env->end() ? it->second.c_str() : "";
    }
    auto found = find_program(request.argv[0], search_path);
    if (!found) {
      posix_spawn_file_actions_destroy(&actions);
      throw SpawnError(request.argv[0], ENOENT);
    }
    program = std::move(*found);
  }

  SignalForwarding forwarding(request.forward_signals);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  forwarding.prepare(attr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), request.env ? envp.data() : environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw SpawnError(request.argv[0], rc);
  forwarding.started(pid);

  in.close_end(0);
  out.close_end(1);
  err.close_end(1);
  // A child that stops reading stdin must not kill us with SIGPIPE.
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  pump(request.stdin_data ? &in : nullptr, request.stdin_data ? &*request.stdin_data : nullptr,
       request.capture_stdout ? &out : nullptr, &result.out, request.capture_stderr ? &err : nullptr, &result.err);
  ::sigaction(SIGPIPE, &previous, nullptr);

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  result.status = status_from_wait(wait_status);
  return result;
}

}  // namespace qel
