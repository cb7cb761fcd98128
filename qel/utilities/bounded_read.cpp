#include "qel/utilities/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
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

// The size of the regular file open at fd; nothing for anything else.
std::optional<std::size_t> regular_size(int fd) {
#ifdef _WIN32
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
#else
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
#endif
  return static_cast<std::size_t>(info.st_size);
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
  const auto size = regular_size(fd);
  if (!size) throw UnreadFile("not a regular file");
  // One byte beyond the bound tells a file of exactly `limit` bytes from a longer one. The
  // buffer starts at the file's size: a listing reads hundreds of small scripts, and filling
  // a whole bound's worth of zeros for each was most of its cost. It grows where the file
  // grows while it is read.
  const std::size_t cap = limit + 1;
  std::string text(std::min(cap, *size + 1), '\0');
  std::size_t filled = 0;
  while (filled < cap) {
    if (filled == text.size()) text.resize(std::min(cap, text.size() * 2));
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
