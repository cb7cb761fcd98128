#pragma once
// Reading a file that comes from a user's folders: whatever stands at the path (a FIFO, a
// device, a link to /dev/zero, a file of many gigabytes), the read ends at once and takes
// at most a bounded amount of memory. Only regular files are read.
// Thread safety: safe (no shared state).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "qel/error.h"

namespace qel::utilities {

// The bound for settings files: far above anything written by hand or by the GUI.
inline constexpr std::size_t kSettingsReadLimit = std::size_t{1} << 20;

// A file that is there but is not read; what() is the reason alone ("not a regular file",
// "larger than 1 MiB", or the system's word for a failed open or read).
class UnreadFile : public qel::Error {
 public:
  using qel::Error::Error;
};

struct FilePrefix {
  std::string text;  // at most `limit` bytes from the file's start
  bool whole;        // the file ends within `text`
};

// Up to `limit` bytes of the regular file at `path` (a link to one counts), opened without
// waiting for a writer. Nothing where no file exists at the path; UnreadFile where what is
// there is not a regular file or cannot be opened or read.
std::optional<FilePrefix> read_file_prefix(const std::filesystem::path& path, std::size_t limit);

// The whole regular file, as above; UnreadFile also where it holds more than `limit` bytes.
std::optional<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit);

// "Warning: ignoring {path}: {reason}", the line shown when such a file is passed over (the
// path shown with control characters as '?').
std::string ignoring_file_warning(const std::filesystem::path& path, const std::string& reason);

}  // namespace qel::utilities
