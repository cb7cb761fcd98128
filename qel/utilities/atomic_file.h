#pragma once
// A file that is replaced as a whole or not at all: data goes to a temporary file in the
// same folder, which is renamed over the target on `commit`. Without `commit` (an error
// on the way), the temporary file is removed and the target stays as it was.

#include <string>
#include <string_view>

namespace qel::utilities {

class AtomicFile {
 public:
  // Opens the temporary file; the target's folder must exist.
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view data);
  // Flushes to disk, keeps an existing target's permissions, and renames over it.
  void commit();

  // The whole cycle for data that is already in memory.
  static void Write(const std::string& path, std::string_view data);

 private:
  std::string _target;
  std::string _temp;
  int _fd = -1;
};

}  // namespace qel::utilities
