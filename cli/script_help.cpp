#include "cli/script_help.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "qel/utilities/bounded_read.h"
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

// Where the line that starts at `pos` ends (at its CR or LF), or npos. A plain loop: the
// library's search for either of two characters looks each character up in the set, which
// took the help screen longer than reading the scripts.
size_t line_end(std::string_view text, size_t pos) {
  for (size_t at = pos; at < text.size(); ++at)
    if (text[at] == '\n' || text[at] == '\r') return at;
  return std::string_view::npos;
}

// The help comment stands within the first lines, so only this much of a script is read:
// a script of any size costs the same, and a one-line script of many megabytes is not
// searched at all beyond it.
constexpr size_t kHelpPrefix = 64 * 1024;

}  // namespace

std::optional<std::string> _script_help_in(std::string_view text, bool whole_file) {
  // Editors on Windows often begin a UTF-8 file with a byte-order mark; it is no part of
  // the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = line_end(text, pos);
    // A line that runs past the part read is not a line this reader can decide on.
    if (end == std::string_view::npos && !whole_file) return std::nullopt;
    const std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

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
    // acts on never reaches one raw, nor do bytes that are not UTF-8: scripts arrive with
    // any cloned repository.
    std::string text(description);
    std::replace(text.begin(), text.end(), '\t', ' ');
    return qel::utilities::printable(text);
  }
  return std::nullopt;
}

std::optional<std::string> _extract_script_help(const std::filesystem::path& script_path) {
  try {
    auto prefix = qel::utilities::read_file_prefix(script_path, kHelpPrefix);
    if (!prefix) return std::nullopt;
    return _script_help_in(prefix->text, prefix->whole);
  } catch (const qel::utilities::UnreadFile& e) {
    std::cerr << qel::utilities::ignoring_file_warning(script_path, e.what()) << '\n';
    return std::nullopt;
  }
}

}  // namespace cli
