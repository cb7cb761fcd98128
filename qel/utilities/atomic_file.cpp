#include "qel/utilities/atomic_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#define QEL_OPEN_FLAGS (_O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY)
#define QEL_OPEN_MODE (_S_IREAD | _S_IWRITE)
#define fsync _commit
#else
#include <unistd.h>
#define QEL_OPEN_FLAGS (O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC)
#define QEL_OPEN_MODE 0666
#endif

namespace fs = std::filesystem;

namespace qel::utilities {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// A link is written through: the temporary file goes beside the file it points to.
std::string resolve_target(const std::string& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    auto real = fs::canonical(path, ec);
    if (!ec) return real.string();
  }
  return path;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : _target(resolve_target(path)) {
  std::random_device random;
  for (int attempt = 0; _fd < 0; ++attempt) {
    _temp = _target + ".tmp-" + std::to_string(random());
    // 0666 lets the umask decide, as for any newly created file.
    _fd = ::open(_temp.c_str(), QEL_OPEN_FLAGS, QEL_OPEN_MODE);
    if (_fd < 0 && (errno != EEXIST || attempt == 100)) fail("Cannot create", _temp);
  }
}

AtomicFile::~AtomicFile() {
  if (_fd < 0) return;
  ::close(_fd);
  std::error_code ec;
  fs::remove(_temp, ec);
}

void AtomicFile::write(std::string_view data) {
  while (!data.empty()) {
    auto n = ::write(_fd, data.data(), static_cast<unsigned>(std::min<std::size_t>(data.size(), 1 << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write", _temp);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::commit() {
  if (::fsync(_fd) != 0) fail("Cannot write", _temp);
  std::error_code ec;
  auto old = fs::status(_target, ec);
  if (fs::exists(old)) fs::permissions(_temp, old.permissions());
  int fd = _fd;
  _fd = -1;
  if (::close(fd) != 0) {
    fs::remove(_temp, ec);
    fail("Cannot write", _temp);
  }
  fs::rename(_temp, _target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(_temp, ignored);
    throw fs::filesystem_error("Cannot replace", _target, ec);
  }
}

void AtomicFile::Write(const std::string& path, std::string_view data) {
  AtomicFile file(path);
  file.write(data);
  file.commit();
}

}  // namespace qel::utilities
