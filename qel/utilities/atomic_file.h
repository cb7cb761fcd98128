#pragma once
// A file that is replaced as a whole or not at all: data goes to a temporary file in the
// same folder, which is renamed over the target on `commit`. Without `commit` (an error
// on the way), the temporary file is removed and the target stays as it was.
// Thread safety: an AtomicFile belongs to one thread; distinct files may be written at once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qel::utilities {

// Owner read and write only: the mode of files that may hold secrets.
inline constexpr std::filesystem::perms kPrivateFilePerms =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Whether an existing target keeps its permissions, or gets the new-file permissions too
// (a file that holds a secret is private after every write, whatever it was before).
enum class ExistingPerms { keep, replace };

class AtomicFile {
 public:
  // Opens the temporary file; the target's folder must exist. An existing target keeps
  // its permissions unless `existing` says to replace them; a new one gets `new_file_perms`
  // whatever the umask, or without them is created as any new file (0666 less the umask).
  // A target that is a symbolic link is itself replaced: nothing is ever written through a
  // link (one planted in a user's folder would aim the write at any file of theirs).
  // Every failure throws std::system_error naming the target.
  explicit AtomicFile(const std::filesystem::path& path,
                      std::optional<std::filesystem::perms> new_file_perms = std::nullopt,
                      ExistingPerms existing = ExistingPerms::keep);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view data);
  // Flushes to disk and renames over the target.
  void commit();

 private:
  std::filesystem::path _target;
  std::string _temp;
  int _fd = -1;
};

// The whole cycle for data that is already in memory; a new file is private unless told
// otherwise (std::nullopt: as any new file).
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           std::optional<std::filesystem::perms> new_file_perms = kPrivateFilePerms,
                           ExistingPerms existing = ExistingPerms::keep);

}  // namespace qel::utilities
