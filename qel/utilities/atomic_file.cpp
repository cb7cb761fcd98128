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

// A link is written through: the temporary file goes beside the file it points to, which
// need not exist yet. Following stops after 40 links, where the system gives up too.
fs::path resolve_target(const fs::path& path) {
  fs::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& path, std::optional<fs::perms> new_file_perms, ExistingPerms existing)
    : _target(resolve_target(path)) {
  struct stat old {};
  std::optional<fs::perms> mode = new_file_perms;
  if (existing == ExistingPerms::keep && ::stat(_target.string().c_str(), &old) == 0)
    mode = static_cast<fs::perms>(old.st_mode & 07777);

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
