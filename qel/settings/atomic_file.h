#pragma once
// Replacing a file that holds user data without ever leaving it half-written.

#include <filesystem>
#include <string_view>

namespace qel {

// Writes `content` to a new file in the same folder as `path` and renames it over `path`,
// so a failure at any point (no permission, disk full, file size limit) leaves the earlier
// file exactly as it was and no temporary file behind. An existing file keeps its
// permissions; a new one gets `new_file_perms`. A `path` that is a symbolic link has the
// file it points to replaced, so the link stays. The folder must exist.
// Throws std::system_error naming the file on failure.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           std::filesystem::perms new_file_perms = std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write);

}  // namespace qel
