#pragma once
// Process-wide state that a test changes and puts back: the working folder and PATH.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qel_test {

class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Puts `folder` first on PATH, or makes it the whole PATH with `only`.
class ScopedPath {
 public:
  explicit ScopedPath(const std::filesystem::path& folder, bool only = false) : old_(std::getenv("PATH")) {
    ::setenv("PATH", (only ? folder.string() : folder.string() + ":" + old_).c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// Sets (or with nullptr, removes) one environment variable for the object's life.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace qel_test
