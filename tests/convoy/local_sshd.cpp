#include "tests/convoy/local_sshd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "qel/shell/process.h"
#include "tests/qel/local_http_server.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;

namespace convoy_test {
namespace {

// getpwuid returns shared static storage, so a later lookup may overwrite the returned entry.
// Callers copy the field they need at once.
const passwd& current_user() {
  const passwd* entry = ::getpwuid(::getuid());
  if (!entry) throw std::runtime_error("the current user has no passwd entry");
  return *entry;
}

// Reports whether a TCP connect to the loopback port succeeds, which means something is accepting
// there; each call uses a fresh socket.
bool listening(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return connected;
}

// Output is captured so that a failure carries the tool's stderr in the exception text.
void must_run(const std::vector<std::string>& argv) {
  auto r = qel::run_process({.argv = argv, .capture_stdout = true, .capture_stderr = true});
  if (r.status != 0) throw std::runtime_error(argv[0] + " failed: " + r.err);
}

}  // namespace

// Comes from the passwd entry, not from the HOME variable.
fs::path login_folder() { return current_user().pw_dir; }

const char* const kPython = "/usr/bin/python3";

LocalSshd::LocalSshd(const fs::path& folder, const fs::path& home, const std::string& path) : folder_(folder) {
  fs::create_directories(folder_);
  // Makes host_key and user_key pairs with no passphrase; the "convoy-test" comment is cut off
  // again when building known_hosts.
  for (const char* key : {"host_key", "user_key"})
    must_run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "convoy-test", "-f", (folder_ / key).string()});
  // The authorized key is the public half of user_key, so the private user_key file logs in.
  fs::copy_file(folder_ / "user_key.pub", folder_ / "authorized_keys");
  // As root, sshd insists on its privilege separation folder, which a fresh system may lack.
  if (::geteuid() == 0) fs::create_directories("/run/sshd");

  std::string host_key = cli_test::read_file(folder_ / "host_key.pub");
  // A line like "ssh-ed25519 <key> convoy-test\n" becomes "ssh-ed25519 <key>", the form
  // known_hosts expects after the host.
  host_key = host_key.substr(0, host_key.find(" convoy-test"));
  // Another program may take the free port before sshd does; then try another.
  for (int attempt = 0; attempt < 5 && pid_ == 0; ++attempt) {
    // The config is rewritten on every attempt because the port changes.
    port_ = qel_test::LocalHttpServer::closed_port();
    cli_test::write_file(folder_ / "sshd_config",
                         "Port " + std::to_string(port_) + "\n"
                         "ListenAddress 127.0.0.1\n"
                         "HostKey " + (folder_ / "host_key").string() + "\n"
                         "AuthorizedKeysFile " + (folder_ / "authorized_keys").string() + "\n"
                         "AllowUsers " + current_user().pw_name + "\n"
                         "PermitRootLogin prohibit-password\n"
                         "PasswordAuthentication no\n"
                         "KbdInteractiveAuthentication no\n"
                         "UsePAM no\n"
                         // The test's temporary folders are not owned the way sshd wants.
                         "StrictModes no\n"
                         "Subsystem sftp internal-sftp\n"
                         "SetEnv \"PATH=" + path + "\" \"HOME=" + home.string() + "\"\n");
    // -D keeps sshd in the foreground, so pid_ is the server itself and the destructor can stop
    // it. -E sends its log to the file quoted on failure.
    std::vector<std::string> argv{"/usr/sbin/sshd", "-D", "-f", (folder_ / "sshd_config").string(), "-E",
                                  (folder_ / "sshd.log").string()};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    // A spawn failure resets pid_ so the loop moves to the next attempt.
    if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = 0;
    // Polls every 10 ms until the port accepts; a child that has exited is reaped and counted as a
    // failed attempt.
    while (pid_ != 0 && !listening(port_)) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;  // it could not take the port
      else ::usleep(10000);
    }
  }
  if (pid_ == 0) throw std::runtime_error("sshd did not start: " + cli_test::read_file(folder_ / "sshd.log"));
  // A non-22 port needs the bracketed "[host]:port" form for ssh to match the entry.
  cli_test::write_file(folder_ / "known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + host_key + "\n");
}

LocalSshd::~LocalSshd() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

// known_hosts() points at the file written by the constructor, so ssh checks the host key.
std::vector<std::pair<std::string, std::string>> LocalSshd::settings() const {
  // ansible_python_interpreter is one of the keys convoy has no use for and passes over.
  return {{"ansible_host", "127.0.0.1"},
          {"ansible_port", std::to_string(port_)},
          {"ansible_user", current_user().pw_name},
          {"ansible_ssh_private_key_file", (folder_ / "user_key").string()},
          {"ansible_ssh_common_args", "-o UserKnownHostsFile=" + known_hosts().string()},
          {"ansible_python_interpreter", kPython}};
}

std::string LocalSshd::inventory_vars(int indent) const {
  std::string out;
  for (const auto& [key, value] : settings()) out += std::string(static_cast<size_t>(indent), ' ') + key + ": " + value + "\n";
  return out;
}

}  // namespace convoy_test
