#include "qel/utilities/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#define QEL_OPEN_FLAGS (_O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY)
#define fsync _commit
#else
#include <unistd.h>
#define QEL_OPEN_FLAGS (O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC)
#endif

namespace fs = std::filesystem;

namespace qel::utilities {

namespace {

[[noreturn]] void fail(int code, const std::string& what, const fs::path& target) {
  throw std::system_error(code, std::generic_category(), what + " " + target.string());
}

// The mode of the regular file at `path`, not of a file a link there points at: the link is
// replaced, and what it pointed at is none of this file's business.
std::optional<fs::perms> mode_of_regular_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  return status.permissions() & fs::perms::mask;
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& path, std::optional<fs::perms> new_file_perms, ExistingPerms existing)
    : _target(path) {
  std::optional<fs::perms> mode = new_file_perms;
  if (existing == ExistingPerms::keep)
    if (auto old = mode_of_regular_file(_target)) mode = old;

  // Hidden, so that a folder listing during the write does not show it.
  auto stem = (_target.parent_path() / ("." + _target.filename().string() + ".tmp-")).string();
  std::random_device random;
  for (int attempt = 0; _fd < 0; ++attempt) {
    _temp = stem + std::to_string(random());
    // A file that is to be private is never readable by others, not even before chmod;
    // otherwise 0666 lets the umask decide, as for any newly created file.
    _fd = ::open(_temp.c_str(), QEL_OPEN_FLAGS, mode ? 0600 : 0666);
    if (_fd < 0 && (errno != EEXIST || attempt == 100)) fail(errno, "cannot create a temporary file beside", _target);
  }
  if (!mode) return;
#ifdef _WIN32
  std::error_code ec;
  fs::permissions(_temp, *mode, ec);
  int code = ec.value();
#else
  int code = ::fchmod(_fd, static_cast<mode_t>(*mode)) == 0 ? 0 : errno;
#endif
  if (code != 0) {
    ::close(_fd);
    _fd = -1;
    ::unlink(_temp.c_str());
    fail(code, "cannot set the permissions of", _target);
  }
}

AtomicFile::~AtomicFile() {
  if (_fd < 0) return;
  ::close(_fd);
  ::unlink(_temp.c_str());
}

void AtomicFile::write(std::string_view data) {
  while (!data.empty()) {
    auto n = ::write(_fd, data.data(), static_cast<unsigned>(std::min<std::size_t>(data.size(), 1 << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "cannot write", _target);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::commit() {
  // The data must be on disk before the rename makes it the file, or a crash could leave
  // an empty file in place of the old one.
  if (::fsync(_fd) != 0) fail(errno, "cannot write", _target);
  int fd = _fd;
  _fd = -1;
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(_temp.c_str());
    fail(code, "cannot write", _target);
  }
  std::error_code ec;
  fs::rename(_temp, _target, ec);
  if (ec) {
    ::unlink(_temp.c_str());
    fail(ec.value(), "cannot replace", _target);
  }
}

void write_file_atomically(const fs::path& path, std::string_view content, std::optional<fs::perms> new_file_perms,
                           ExistingPerms existing) {
  AtomicFile file(path, new_file_perms, existing);
  file.write(content);
  file.commit();
}

}  // namespace qel::utilities
