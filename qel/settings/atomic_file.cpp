/*
 * Replaces a file by writing the new content to a hidden temporary file in the target's folder and
 * renaming it over the target. Windows uses a stream and POSIX uses a descriptor. On both, each
 * failure after the temporary file exists removes it before throwing.
 */
#include "qel/settings/atomic_file.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qel {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int code, const std::string& what, const fs::path& path) {
  throw std::system_error(code, std::generic_category(), what + " " + path.string());
}

}  // namespace

void write_file_atomically(const fs::path& path, std::string_view content, [[maybe_unused]] fs::perms new_file_perms) {
  fs::path target = path;
  std::error_code ec;
  // A symbolic link is followed to its final file, so the rename replaces that file and the link
  // stays; a status error leaves the path as given.
  if (fs::is_symlink(fs::symlink_status(target, ec))) target = fs::weakly_canonical(target);
  // A bare file name has an empty parent, so "." keeps the temporary file on the target's file
  // system, which the rename needs.
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

#ifdef _WIN32
  fs::path temporary = folder / ("." + target.filename().string() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      fail(EIO, "cannot write", target);
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    fail(ec.value(), "cannot replace", target);
  }
#else
  // mkstemp replaces the six X characters with a unique suffix and creates the file exclusively.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail(errno, "cannot create a temporary file beside", target);

  auto give_up = [&](int code, const char* what) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(code, what, target);
  };

  struct stat old {};
  // Only the permission bits of an existing file are kept, e.g. an st_mode of 0100640 gives 0640.
  mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : static_cast<mode_t>(new_file_perms);
  if (::fchmod(fd, mode) != 0) give_up(errno, "cannot set the permissions of");

  // write may store fewer bytes than asked, so the loop resumes at the written offset.
  for (size_t written = 0; written < content.size();) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) give_up(errno, "cannot write");
    written += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the file, or a crash could leave
  // an empty file in place of the old one.
  if (::fsync(fd) != 0) give_up(errno, "cannot write");
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    fail(code, "cannot write", target);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    fail(code, "cannot replace", target);
  }
#endif
}

}  // namespace qel
