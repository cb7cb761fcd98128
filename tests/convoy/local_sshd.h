#pragma once
// A real sshd on 127.0.0.1, on a free port, with host and user keys made for it, that lets
// the current user in with that key; and the inventory lines by which convoy's machines
// reach it. Everything lives in one folder of the test's; sshd and every ssh connection
// master that Ansible left in control_dir() are stopped by their own ids at the end.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace convoy_test {

class LocalSshd {
 public:
  // Every session gets `home` as HOME and `path` as PATH.
  LocalSshd(const std::filesystem::path& folder, const std::filesystem::path& home, const std::string& path);
  ~LocalSshd();
  LocalSshd(const LocalSshd&) = delete;
  LocalSshd& operator=(const LocalSshd&) = delete;

  int port() const { return port_; }
  // Where Ansible keeps its connection masters (ANSIBLE_SSH_CONTROL_PATH_DIR).
  std::filesystem::path control_dir() const { return folder_ / "cp"; }
  // Inventory variables, as YAML lines indented by `indent` spaces, that reach this server
  // as the current user, checking its host key.
  std::string inventory_vars(int indent) const;

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = 0;
};

// The system's Python, which Ansible runs on the machines and convoy runs here.
extern const char* const kPython;

// The current user's login folder: where a machine without project_dir runs.
std::filesystem::path login_folder();

}  // namespace convoy_test
