#include "qel/utilities/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "qel/utilities/printable.h"

namespace qel::utilities {
namespace {

struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

int open_without_waiting(const std::filesystem::path& path) {
#ifdef _WIN32
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  // A FIFO opened for reading would wait for a writer; O_NONBLOCK returns at once, and the
  // type check below refuses it. A terminal must not become the controlling one.
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
}

bool is_regular(int fd) {
#ifdef _WIN32
  struct _stat64 info {};
  return ::_fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
#endif
}

std::string size_text(std::size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<FilePrefix> read_file_prefix(const std::filesystem::path& path, std::size_t limit) {
  const int fd = open_without_waiting(path);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    // A socket at the path, or a device without a driver.
    if (errno == ENXIO) throw UnreadFile("not a regular file");
    throw UnreadFile(std::generic_category().message(errno));
  }
  Descriptor closing{fd};
  if (!is_regular(fd)) throw UnreadFile("not a regular file");
  // One byte beyond the bound tells a file of exactly `limit` bytes from a longer one.
  std::string text(limit + 1, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const auto want = static_cast<unsigned>(std::min<std::size_t>(text.size() - filled, 1 << 30));
    const auto n = ::read(fd, text.data() + filled, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw UnreadFile(std::generic_category().message(errno));
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  const bool whole = filled <= limit;
  text.resize(std::min(filled, limit));
  return FilePrefix{std::move(text), whole};
}

std::optional<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit) {
  auto prefix = read_file_prefix(path, limit);
  if (!prefix) return std::nullopt;
  if (!prefix->whole) throw UnreadFile("larger than " + size_text(limit));
  return std::move(prefix->text);
}

std::string ignoring_file_warning(const std::filesystem::path& path, const std::string& reason) {
  return "Warning: ignoring " + printable(path.string()) + ": " + reason;
}

}  // namespace qel::utilities
