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

}  // namespace qel_test
