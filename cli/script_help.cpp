#include "cli/script_help.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <string_view>

namespace cli {
namespace {

constexpr std::string_view kBlanks = " \t\n\r\v\f";

std::string_view trim(std::string_view s) {
  auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool starts_with_lower(std::string_view line, std::string_view lower_prefix) {
  if (line.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

// Text that is not UTF-8 is not text: such a file has no description.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Opened without text translation, and on POSIX kept from programs the tool starts.
int open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

// Reads just enough of the file to reach the line that decides. The help screen reads one
// script per command, so this stays with plain reads instead of a stream per file.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path) : fd_(open_for_reading(path)) {}
  ~LineReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool ok() const { return fd_ >= 0 && !failed_; }

  // The next line without its end (\n, \r\n or \r), or nothing at the end of the file.
  std::optional<std::string> next() {
    while (true) {
      auto end = buffer_.find_first_of("\r\n", pos_);
      if (end != std::string::npos && (buffer_[end] == '\n' || end + 1 < buffer_.size() || eof_)) {
        std::string line = buffer_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (buffer_[end] == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
        return line;
      }
      if (eof_) {
        if (pos_ >= buffer_.size()) return std::nullopt;
        std::string line = buffer_.substr(pos_);
        pos_ = buffer_.size();
        return line;
      }
      fill();
    }
  }

 private:
  void fill() {
    buffer_.erase(0, pos_);
    pos_ = 0;
    char chunk[4096];
    ssize_t n;
    do n = ::read(fd_, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n < 0) failed_ = true;
    if (n <= 0) eof_ = true;
    else buffer_.append(chunk, static_cast<size_t>(n));
  }

  int fd_;
  bool eof_ = false;
  bool failed_ = false;
  std::string buffer_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> _extract_script_help(const std::filesystem::path& script_path) {
  LineReader reader(script_path);
  if (!reader.ok()) return std::nullopt;
  while (auto raw = reader.next()) {
    if (!reader.ok() || !valid_utf8(*raw)) return std::nullopt;
    std::string_view line = trim(*raw);
    if (line.starts_with("#!") || starts_with_lower(line, "@echo")) continue;

    constexpr std::string_view kShellMarker = "# projects:help ";
    if (line.starts_with(kShellMarker)) return std::string(trim(line.substr(kShellMarker.size())));
    // The keyword may be in any case; the marker itself only in lower case.
    constexpr std::string_view kMarker = "projects:help ";
    if (starts_with_lower(line, "rem projects:help ")) {
      auto at = line.find(kMarker);
      if (at == std::string_view::npos) return std::nullopt;
      std::string_view text = trim(line.substr(at + kMarker.size()));
      if (text.empty()) return std::nullopt;
      return std::string(text);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace cli
