// convoy itself, black-box: the built program, for the runs against a real sshd on
// 127.0.0.1 that stands in for every machine of the inventory.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qel/shell/process.h"
#include "tests/convoy/local_sshd.h"
#include "tests/qel/local_http_server.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using convoy_test::LocalSshd;
using Args = std::vector<std::string>;

namespace {

// Each line of `text` as convoy shows a machine's output.
std::string labelled(const std::string& machine, const std::string& text) {
  std::string out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out += machine + ": " + text.substr(start, end - start) + "\n";
  return out;
}

// The lines of `out` that belong to `machine`, in their order: machines run at once, so
// their lines interleave.
std::string lines_of(const std::string& machine, const std::string& out) {
  std::string mine;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    if (out.compare(start, machine.size() + 2, machine + ": ") == 0) mine += out.substr(start, end - start + 1);
  return mine;
}

std::string last_line(const std::string& out) {
  size_t start = out.rfind('\n', out.size() - 2);
  return out.substr(start == std::string::npos ? 0 : start + 1);
}

std::string login_shell() { return ::getpwuid(::getuid())->pw_shell; }

// The ssh programs still running whose command line holds `marker`.
int ssh_processes_with(const std::string& marker) {
  int found = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string comm = cli_test::read_file(entry.path() / "comm");
    if (comm != "ssh\n") continue;
    std::string cmdline = cli_test::read_file(entry.path() / "cmdline");
    if (cmdline.find(marker) != std::string::npos) ++found;
  }
  return found;
}

// Children of `pid` that are ssh, reaped or not.
int ssh_children_of(pid_t pid) {
  int found = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    if (cli_test::read_file(entry.path() / "comm") != "ssh\n") continue;
    std::string status = cli_test::read_file(entry.path() / "status");
    if (status.find("\nPPid:\t" + std::to_string(pid) + "\n") != std::string::npos) ++found;
  }
  return found;
}

// convoy started in the background with its standard output on a pipe, so that a test
// sees lines as they arrive and can signal it meanwhile.
class LiveConvoy {
 public:
  LiveConvoy(const Args& args, const fs::path& home, const fs::path& inventory, const fs::path& err_file) {
    std::vector<std::string> argv{CONVOY_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"HOME=" + home.string(), "PATH=/usr/bin:/bin", "CONVOY_INVENTORY=" + inventory.string()};
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    int failed = ::posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    fd_ = pipe_fds[0];
    if (failed) throw std::runtime_error("convoy did not start");
  }
  ~LiveConvoy() {
    if (pid_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(fd_);
  }

  // Reads until the output holds `text`; false where it ends or a minute goes by first.
  bool wait_for(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (out_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until || read_some(100) == Read::end) return false;
    }
    return true;
  }

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }

  // Reads the rest; the exit status.
  int finish() {
    while (read_some(60000) == Read::some) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return qel::status_from_wait(status);
  }

 private:
  enum class Read { some, none_yet, end };

  Read read_some(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) == 0) return Read::none_yet;
    char buffer[65536];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return Read::end;
    out_.append(buffer, static_cast<size_t>(n));
    return Read::some;
  }

  pid_t pid_ = 0;
  int fd_ = -1;
  std::string out_;
};

// convoy with an inventory of the given machines (YAML under `hosts:`) and groups (under
// `children:`).
class Convoy : public testing::Test {
 protected:
  Convoy() { f.tool(CONVOY_PROGRAM).env("CONVOY_INVENTORY", inventory_file().string()); }

  fs::path inventory_file() const { return f.root() / "hosts.yml"; }

  void inventory(const std::string& hosts, const std::string& groups = "", const std::string& vars = "") {
    cli_test::write_file(inventory_file(), "all:\n" + (vars.empty() ? "" : "  vars:\n" + vars) + "  hosts:\n" + hosts +
                                               (groups.empty() ? "" : "  children:\n" + groups));
  }

  std::string folder(const std::string& name) {
    fs::create_directories(f.root() / name);
    return (f.root() / name).string();
  }

  Fixture f;
};

// ... whose machines all reach the test's own sshd.
class ConvoyOverSsh : public Convoy {
 protected:
  ConvoyOverSsh() : sshd(f.root() / "sshd", f.home(), "/usr/bin:/bin") {}
  // Commands that wait for the file `release` end when the test does (and, should they
  // miss it before the fixture removes its folder, when that folder is gone).
  ~ConvoyOverSsh() override { cli_test::write_file(f.root() / "release", ""); }

  void machines(const std::string& hosts, const std::string& groups = "") {
    inventory(hosts, groups, sshd.inventory_vars(4));
  }

  LiveConvoy live(const Args& args) { return LiveConvoy(args, f.home(), inventory_file(), f.root() / "err"); }

  // A shell line that waits until the test ends.
  std::string wait_for_release() const {
    return "while [ ! -e " + (f.root() / "release").string() + " ] && [ -d " + f.root().string() +
           " ]; do sleep 0.1; done";
  }

  LocalSshd sshd;
};

// Quotes, `$`, `;`, `&&`, a redirection, text beyond ASCII and template markers all reach
// the machine's login shell untouched: each machine prints what that shell prints here
// for the same line in the same folder.
TEST_F(ConvoyOverSsh, RunsTheCommandAsGivenInProjectDirOrTheLoginFolder) {
  machines("    m1: {project_dir: " + folder("p1") + "}\n    m2: {}\n");
  const std::string command =
      R"(printf '<%s>' "a  b" '$HOME' 'é ✓ 🙂' "$HOME" {{ x }} '{% raw %}' \"; echo; pwd && echo "ok;" ; echo err >&2)";
  auto here = [&](const fs::path& cwd) {
    qel::Environment env{{"PATH", "/usr/bin:/bin"}, {"HOME", f.home().string()}};
    return qel::run_process({.argv = {login_shell(), "-c", command}, .cwd = cwd, .env = env, .capture_stdout = true})
        .out;
  };

  auto r = f.args({"exec", command}).run();

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of("m1", r.out), labelled("m1", here(f.root() / "p1")));
  EXPECT_EQ(lines_of("m2", r.out), labelled("m2", here(convoy_test::login_folder())));
  EXPECT_EQ(last_line(r.out), "2 machines: 2 ok, 0 failed\n");
  EXPECT_EQ(lines_of("m1", r.err), "m1: err\n");
  EXPECT_EQ(lines_of("m2", r.err), "m2: err\n");
}

// A failing command, a missing folder and a machine that cannot be reached are each named,
// and the others still run.
TEST_F(ConvoyOverSsh, FailedAndUnreachableMachinesNeverStopTheOthers) {
  cli_test::write_file(folder("p1") + "/code", "0");
  cli_test::write_file(folder("p2") + "/code", "3");
  int closed = qel_test::LocalHttpServer::closed_port();
  machines("    m1: {project_dir: " + folder("p1") + "}\n" +
           "    m2: {project_dir: " + folder("p2") + "}\n" +
           "    m3: {project_dir: " + (f.root() / "gone").string() + "}\n" +
           "    m4: {ansible_port: " + std::to_string(closed) + "}\n" +
           "    m5: {project_dir: " + folder("p1") + "}\n");

  auto r = f.args({"exec", "-f", "2", "echo ran; exit $(cat code)"}).run();

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(lines_of("m1", r.out), "m1: ran\n");
  EXPECT_EQ(lines_of("m2", r.out), "m2: ran\nm2: failed: exit status 3\n");
  EXPECT_EQ(lines_of("m3", r.out), "m3: failed: Unable to change directory to " + (f.root() / "gone").string() + "\n");
  EXPECT_EQ(lines_of("m4", r.out),
            "m4: unreachable: ssh: connect to host 127.0.0.1 port " + std::to_string(closed) + ": Connection refused\n");
  EXPECT_EQ(lines_of("m5", r.out), "m5: ran\n");
  EXPECT_EQ(last_line(r.out), "5 machines: 2 ok, 3 failed (m2, m3, m4)\n");
}

TEST_F(ConvoyOverSsh, MachineNamesAreHostsOrGroups) {
  machines("    m1: {}\n    m2: {}\n    m10: {}\n",
           "    web:\n      hosts:\n        m2: {}\n        m3: {}\n"
           "    all_web:\n      children:\n        web: {}\n");

  auto r = f.args({"exec", "all_web", "m10", "--", "echo hi"}).run();

  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* m : {"m2", "m3", "m10"}) EXPECT_EQ(lines_of(m, r.out), std::string(m) + ": hi\n");
  EXPECT_EQ(lines_of("m1", r.out), "");
  EXPECT_EQ(last_line(r.out), "3 machines: 3 ok, 0 failed\n");
}

// The machine's first line is on our output while it still works; its last line, without
// a newline, comes at its end.
TEST_F(ConvoyOverSsh, EachLineShowsAsSoonAsTheMachinePrintsIt) {
  machines("    m1: {}\n");
  auto run = live({"exec", "echo first; " + wait_for_release() + "; echo second; printf tail"});

  ASSERT_TRUE(run.wait_for("m1: first\n")) << run.out();
  EXPECT_EQ(run.out(), "m1: first\n");
  cli_test::write_file(f.root() / "release", "");

  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.out(), "m1: first\nm1: second\nm1: tail\n1 machine: 1 ok, 0 failed\n");
}

TEST_F(ConvoyOverSsh, AMachineThatRunsTooLongIsStoppedAndNamed) {
  cli_test::write_file(folder("slow") + "/hang", "");
  machines("    m1: {project_dir: " + folder("slow") + "}\n    m2: {project_dir: " + folder("quick") + "}\n");

  auto r = f.args({"exec", "--timeout=15", "echo start; if [ -e hang ]; then " + wait_for_release() + "; fi"}).run();

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(lines_of("m1", r.out), "m1: start\nm1: timed out after 15 s\n");
  EXPECT_EQ(lines_of("m2", r.out), "m2: start\n");
  EXPECT_EQ(last_line(r.out), "2 machines: 1 ok, 1 failed (m1 timed out)\n");
}

// ssh's own last word says why; a changed host key also shows ssh's warning on stderr.
TEST_F(ConvoyOverSsh, MachinesThatCannotBeReachedSayWhy) {
  cli_test::write_file(f.root() / "other_known_hosts", "");
  qel::run_process({.argv = {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (f.root() / "other").string()},
                    .capture_stdout = true});
  std::string other = cli_test::read_file(f.root() / "other.pub");
  cli_test::write_file(f.root() / "other_known_hosts",
                       "[127.0.0.1]:" + std::to_string(sshd.port()) + " " + other.substr(0, other.rfind(' ')) + "\n");
  int closed = qel_test::LocalHttpServer::closed_port();
  machines("    refused: {ansible_port: " + std::to_string(closed) + "}\n" +
           "    changed: {ansible_ssh_common_args: -o UserKnownHostsFile=" + (f.root() / "other_known_hosts").string() +
           "}\n    fine: {}\n");

  auto r = f.args({"exec", "echo hi"}).run();

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of("refused", r.out),
            "refused: unreachable: ssh: connect to host 127.0.0.1 port " + std::to_string(closed) + ": Connection refused\n");
  EXPECT_EQ(lines_of("changed", r.out), "changed: unreachable: Host key verification failed.\n");
  EXPECT_NE(r.err.find("changed: @    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!"), std::string::npos) << r.err;
  EXPECT_EQ(lines_of("fine", r.out), "fine: hi\n");
  EXPECT_EQ(last_line(r.out), "3 machines: 1 ok, 2 failed (changed, refused)\n");
}

// The connection drops under a running command (its sshd session is killed): what came
// before stays, and the machine is named as disconnected, not as unreachable.
TEST_F(ConvoyOverSsh, ADisconnectMidRunKeepsWhatCameBefore) {
  machines("    m1: {}\n");
  fs::path session = f.root() / "session";
  auto run = live({"exec", "echo $PPID > " + session.string() + "; echo before; " + wait_for_release()});

  ASSERT_TRUE(run.wait_for("m1: before\n")) << run.out();
  ::kill(std::stoi(cli_test::read_file(session)), SIGKILL);

  EXPECT_EQ(run.finish(), 1);
  EXPECT_EQ(run.out(),
            "m1: before\nm1: disconnected: Connection to 127.0.0.1 closed by remote host.\n"
            "1 machine: 0 ok, 1 failed (m1)\n");
}

struct SignalCase {
  const char* name;
  int signal;
  int status;

  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class ConvoySignals : public ConvoyOverSsh, public testing::WithParamInterface<SignalCase> {};

// A signal to convoy alone (not to its ssh programs, as a terminal's Ctrl-C also does):
// every ssh ends, and the summary names what finished and what was cut short.
TEST_P(ConvoySignals, EndEverySshAndStillSummarize) {
  cli_test::write_file(folder("slow") + "/hang", "");
  machines("    m1: {project_dir: " + folder("quick") + "}\n    m2: {project_dir: " + folder("slow") + "}\n");
  std::string marker = "convoy-signal-test-" + std::to_string(::getpid());
  auto run = live({"exec", "echo start; if [ -e hang ]; then " + wait_for_release() + "; fi # " + marker});

  ASSERT_TRUE(run.wait_for("m2: start\n")) << run.out();
  // m1 is done once convoy has reaped its ssh.
  for (int i = 0; i < 600 && ssh_children_of(run.pid()) != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(run.pid(), GetParam().signal);

  EXPECT_EQ(run.finish(), GetParam().status);
  EXPECT_EQ(last_line(run.out()), "2 machines: 1 ok (m1), 0 failed, 1 interrupted (m2)\n");
  EXPECT_EQ(ssh_processes_with(marker), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvoySignals,
                         testing::Values(SignalCase{"Interrupt", SIGINT, 130}, SignalCase{"Terminate", SIGTERM, 143}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// On a pipe every byte is passed on as the machine sent it, also ones that are not UTF-8;
// such a byte in the command reaches the machine as it is.
TEST_F(ConvoyOverSsh, AnyBytesPassThroughAPipe) {
  machines("    m1: {}\n");
  auto r = f.args({"exec", "printf 'a\\377b\\033[31mc\\n'; echo '\xe9t\xe9'"}).run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m1: a\xff" "b\x1b[31mc\nm1: \xe9t\xe9\n1 machine: 1 ok, 0 failed\n");
}

// On a terminal, invalid UTF-8 shows as U+FFFD, colour passes and other control
// characters show as '?'; NO_COLOR turns colour into '?' too.
TEST_F(ConvoyOverSsh, ATerminalSeesNoRawControlCharacters) {
  machines("    m1: {}\n");
  auto on_terminal = [](Args argv) {
    std::string line;
    for (const auto& word : argv) line += qel::run_process({.argv = {"printf", "%q ", word}, .capture_stdout = true}).out;
    return Args{"script", "-qec", line, "/dev/null"};
  };
  const std::string command = "printf 'a\\377b\\033[31mc\\033[0m\\033]0;title\\007\\tt\\n'";

  auto colour = f.wrap(on_terminal).args({"exec", command}).run();
  EXPECT_NE(colour.out.find("m1: a\xef\xbf\xbd" "b\x1b[31mc\x1b[0m?]0;title?\tt\r\n"), std::string::npos) << colour.out;

  auto plain = f.env("NO_COLOR", "1").args({"exec", command}).run();
  EXPECT_NE(plain.out.find("m1: a\xef\xbf\xbd" "b?[31mc?[0m?]0;title?\tt\r\n"), std::string::npos) << plain.out;
}

TEST_F(ConvoyOverSsh, GatherPrintsEachDistinctOutputOnceWithItsMachines) {
  cli_test::write_file(folder("p1") + "/v", "one\n");
  cli_test::write_file(folder("p2") + "/v", "two\n");
  machines("    m1: {project_dir: " + folder("p1") + "}\n    m2: {project_dir: " + folder("p2") + "}\n" +
           "    m3: {project_dir: " + folder("p1") + "}\n");

  auto r = f.args({"exec", "-b", "cat v; echo common"}).run();

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "---------------\nm1, m3 (2)\n---------------\none\ncommon\n"
            "---------------\nm2 (1)\n---------------\ntwo\ncommon\n"
            "3 machines: 3 ok, 0 failed\n");
}

// The login shell runs the command, so its own syntax works where it is bash.
TEST_F(ConvoyOverSsh, TheLoginShellRunsTheCommand) {
  if (fs::path(login_shell()).filename() != "bash") GTEST_SKIP() << "the login shell is " << login_shell();
  machines("    m1: {}\n");
  auto r = f.args({"exec", "[[ -n $BASH_VERSION ]] && set -o pipefail; false | true; echo $?"}).run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m1: 1\n1 machine: 1 ok, 0 failed\n");
}

TEST_F(ConvoyOverSsh, FiftyMegabytesArriveWhole) {
  machines("    m1: {}\n");
  // 500,000 lines of 99 characters and a newline.
  auto r = f.args({"exec", "yes $(printf '%099d' 7) | head -n 500000"}).run();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string line = "m1: " + std::string(98, '0') + "7\n";
  ASSERT_EQ(r.out.size(), 500000 * line.size() + std::string("1 machine: 1 ok, 0 failed\n").size());
  EXPECT_EQ(r.out.substr(0, line.size()), line);
  EXPECT_EQ(r.out.substr(499999 * line.size(), line.size()), line);
}

// Inventory values are text: a project_dir with `$(...)`, quotes and template markers is
// one folder's name, and nothing in it runs, here or on the machine.
TEST_F(ConvoyOverSsh, InventoryValuesAreNeverRunOrTemplated) {
  std::string odd = folder("it's $(touch ran) `touch ran` {{ 7 * 7 }} ; x");
  machines("    m1: {project_dir: \"" + odd + "\"}\n");
  auto r = f.args({"exec", "pwd"}).run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m1: " + odd + "\n1 machine: 1 ok, 0 failed\n");
  EXPECT_EQ(r.file("ran"), std::nullopt);
  EXPECT_EQ(r.file("project/ran"), std::nullopt);
}

// The INI form: hosts with key=value words, [group:vars], [group:children], and the
// host:port short form.
TEST_F(ConvoyOverSsh, ReadsTheIniForm) {
  std::string vars;
  for (const auto& [key, value] : sshd.settings())
    if (key != "ansible_port") vars += key + "=" + (key == "ansible_ssh_common_args" ? "'" + value + "'" : value) + "\n";
  cli_test::write_file(inventory_file(),
                       "; the fleet\nlone:" + std::to_string(sshd.port()) + " project_dir=" + folder("p0") + "\n"
                       "[web]\nw1 project_dir=" + folder("p1") + "\nw2 ansible_port=" + std::to_string(sshd.port()) +
                           "\n[web:vars]\n" + "ansible_port=1\n" +
                       "[all:vars]\n" + vars +
                       "[site:children]\nweb\n");

  auto r = f.args({"exec", "site", "lone", "--", "pwd"}).run();

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(lines_of("lone", r.out), "lone: " + (f.root() / "p0").string() + "\n");
  EXPECT_EQ(lines_of("w1", r.out), "w1: unreachable: ssh: connect to host 127.0.0.1 port 1: Connection refused\n");
  EXPECT_EQ(lines_of("w2", r.out), "w2: " + convoy_test::login_folder().string() + "\n");

  auto hosts = f.args({"hosts"}).run();
  EXPECT_EQ(hosts.out, "lone  " + (f.root() / "p0").string() + "\nw1    " + (f.root() / "p1").string() +
                           "\nw2    (login folder)\nsite  group: w1, w2\nweb   group: w1, w2\n");
}

TEST_F(Convoy, HostsListsTheMachinesWithTheirProjectDirThenTheGroups) {
  inventory("    m1: {project_dir: /srv/app}\n    m10: {}\n",
            "    web:\n      vars: {project_dir: ~/app}\n      hosts:\n        m2: {}\n    empty: {}\n");
  auto r = f.args({"hosts"}).run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m1     /srv/app\nm2     ~/app\nm10    (login folder)\nempty  group: (no machines)\nweb    group: m2\n");
}

struct UsageCase {
  const char* name;
  Args args;
  const char* error;  // the first line on stderr

  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class ConvoyUsage : public Convoy, public testing::WithParamInterface<UsageCase> {};

// Nothing runs anywhere, and stdout stays empty.
TEST_P(ConvoyUsage, EndsWithStatus2) {
  inventory("    m1: {project_dir: " + folder("p1") + "}\n");
  auto r = f.args(GetParam().args).run();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), GetParam().error);
  EXPECT_FALSE(fs::exists(f.root() / "p1/ran"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvoyUsage,
    testing::Values(UsageCase{"NoCommand", {}, "convoy: missing command"},
                    UsageCase{"UnknownCommand", {"run", "true"}, "convoy: unknown command 'run'"},
                    UsageCase{"ExecWithoutCommand", {"exec"}, "convoy: missing COMMAND"},
                    UsageCase{"MachinesWithoutSeparator", {"exec", "m1", "true"},
                              "convoy: COMMAND must be one argument: quote it, and put -- after the machines"},
                    UsageCase{"CommandInManyWords", {"exec", "m1", "--", "echo", "hi"},
                              "convoy: COMMAND must be one argument: quote it, and put -- after the machines"},
                    UsageCase{"ZeroForks", {"exec", "-f", "0", "true"},
                              "convoy: forks must be a whole number of at least 1, not '0'"},
                    UsageCase{"ForksNotANumber", {"exec", "--forks=many", "true"},
                              "convoy: forks must be a whole number of at least 1, not 'many'"},
                    UsageCase{"ZeroTimeout", {"exec", "-u", "0", "true"},
                              "convoy: the timeout must be a number of seconds above 0, not '0'"},
                    UsageCase{"TimeoutWithoutValue", {"exec", "--timeout"}, "convoy: --timeout needs a value"},
                    UsageCase{"ConnectTimeoutNotWhole", {"exec", "-t", "1.5", "true"},
                              "convoy: the connect timeout must be a whole number of seconds, at least 1, not '1.5'"},
                    UsageCase{"UnknownOption", {"exec", "-x\x1b[2J", "true"}, "convoy: unknown option '-x?[2J'"},
                    UsageCase{"UnknownMachine", {"exec", "m1", "m9", "--", "touch ran"},
                              "convoy: no machine or group named 'm9' in the inventory (see 'convoy hosts')"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(Convoy, BrokenInventory) {
  cli_test::write_file(inventory_file(), "all:\n  hosts:\n    m1: [\n");
  auto r = f.args({"exec", "true"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("Error: cannot read the inventory " + inventory_file().string() + ": ")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(Convoy, WithoutInventory) {
  fs::path missing = f.root() / "none.yml";
  auto r = f.env("CONVOY_INVENTORY", missing.string()).args({"hosts"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: no inventory at " + missing.string() +
                       " (CONVOY_INVENTORY names this file; see the README for an example)\n");
}

}  // namespace
