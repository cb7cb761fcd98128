#include "cli/script_help.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "qel/utilities/printable.h"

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

// The help comment stands within the first lines, so only this much of a script is read:
// a script of any size costs the same, and a one-line script of many megabytes is not
// searched at all beyond it.
constexpr size_t kHelpPrefix = 64 * 1024;

// Up to kHelpPrefix bytes of the file, and whether that is the whole file; nothing where it
// cannot be opened or read.
std::optional<std::pair<std::string, bool>> read_prefix(const std::filesystem::path& path) {
  int fd = open_for_reading(path);
  if (fd < 0) return std::nullopt;
  // One buffer for every script a listing reads, and never cleared: only the bytes read are
  // used, and clearing 64 KiB per script was most of the cost of listing 200 of them.
  static const std::unique_ptr<char[]> buffer(new char[kHelpPrefix + 1]);
  size_t filled = 0;
  bool failed = false;
  while (filled < kHelpPrefix + 1) {
    ssize_t n = ::read(fd, buffer.get() + filled, kHelpPrefix + 1 - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  // One byte beyond the bound tells a file of exactly kHelpPrefix bytes from a longer one.
  const bool whole = filled <= kHelpPrefix;
  return std::pair{std::string(buffer.get(), std::min(filled, kHelpPrefix)), whole};
}

}  // namespace

std::optional<std::string> _script_help_in(std::string_view text, bool whole_file) {
  // Editors on Windows often begin a UTF-8 file with a byte-order mark; it is no part of
  // the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    // A line that runs past the part read is not a line this reader can decide on.
    if (end == std::string_view::npos && !whole_file) return std::nullopt;
    const std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    if (!valid_utf8(raw)) return std::nullopt;
    std::string_view line = trim(raw);
    if (line.starts_with("#!") || starts_with_lower(line, "@echo")) continue;

    std::string_view description;
    constexpr std::string_view kShellMarker = "# projects:help ";
    // The keyword may be in any case; the marker itself only in lower case.
    constexpr std::string_view kMarker = "projects:help ";
    if (line.starts_with(kShellMarker)) {
      description = trim(line.substr(kShellMarker.size()));
    } else if (starts_with_lower(line, "rem projects:help ")) {
      auto at = line.find(kMarker);
      if (at == std::string_view::npos) return std::nullopt;
      description = trim(line.substr(at + kMarker.size()));
      if (description.empty()) return std::nullopt;
    } else {
      return std::nullopt;
    }
    // A tab inside the text is spacing as the author saw it. Anything else that a terminal
    // acts on never reaches one raw: scripts arrive with any cloned repository.
    std::string text(description);
    std::replace(text.begin(), text.end(), '\t', ' ');
    return qel::utilities::printable(text);
  }
  return std::nullopt;
}

std::optional<std::string> _extract_script_help(const std::filesystem::path& script_path) {
  auto prefix = read_prefix(script_path);
  if (!prefix) return std::nullopt;
  return _script_help_in(prefix->first, prefix->second);
}

}  // namespace cli
