#pragma once
// A real sshd on 127.0.0.1, on a free port, with host and user keys made for it, that lets
// the current user in with that key; and the inventory settings by which convoy's machines
// reach it. Everything lives in one folder of the test's; sshd is stopped by its own id at
// the end.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace convoy_test {

class LocalSshd {
 public:
  // Every session gets `home` as HOME and `path` as PATH.
  LocalSshd(const std::filesystem::path& folder, const std::filesystem::path& home, const std::string& path);
  ~LocalSshd();
  LocalSshd(const LocalSshd&) = delete;
  LocalSshd& operator=(const LocalSshd&) = delete;

  int port() const { return port_; }
  // The file that holds this server's host key, as ssh's known_hosts.
  std::filesystem::path known_hosts() const { return folder_ / "known_hosts"; }
  // The inventory settings, key and value, that reach this server as the current user,
  // checking its host key.
  std::vector<std::pair<std::string, std::string>> settings() const;
  // The same as YAML lines indented by `indent` spaces.
  std::string inventory_vars(int indent) const;

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = 0;
};

// The system's Python, which convoy runs under.
extern const char* const kPython;

// The current user's login folder: where a machine without project_dir runs.
std::filesystem::path login_folder();

}  // namespace convoy_test
