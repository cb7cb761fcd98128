#include "qel/shell/windows_command_line.h"

#include "qel/error.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace qel {

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// Appends `text` inside quotes (when `quote`) with the C runtime's backslash rule, each '"'
// written as `quote_escape` and, where given, each '%' as `percent_escape`.
void append_escaped(std::string& line, std::string_view text, bool quote, std::string_view quote_escape,
                    std::string_view percent_escape = {}) {
  if (quote) line += '"';
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      line += c;
      continue;
    }
    // Backslashes before a quote escape it, so each of them is doubled.
    if (c == '"') line.append(backslashes, '\\') += quote_escape;
    else if (c == '%' && !percent_escape.empty()) line += percent_escape;
    else line += c;
    backslashes = 0;
  }
  // A closing quote after backslashes would be read as an escaped quote.
  if (quote) line.append(backslashes, '\\') += '"';
}

bool needs_batch_quotes(std::string_view argument) {
  if (argument.empty() || argument.back() == '\\') return true;
  static constexpr std::string_view kPlain = "#$*+-./:?@\\_";
  for (char c : argument) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;  // UTF-8 of letters beyond ASCII: nothing cmd acts on
    if (!std::isalnum(u) && kPlain.find(c) == std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
  bool quote = argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
  std::string quoted;
  append_escaped(quoted, argument, quote, R"(\")");
  return quoted;
}

std::string windows_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& argument : argv) {
    if (!line.empty()) line += ' ';
    line += quote_windows_argument(argument);
  }
  return line;
}

bool is_batch_script(std::string_view program) {
  return ends_with_ignoring_case(program, ".bat") || ends_with_ignoring_case(program, ".cmd");
}

std::string batch_command_line(std::string_view cmd, const std::vector<std::string>& argv) {
  if (argv.empty()) throw Error("empty argument vector");
  for (const auto& argument : argv)
    if (argument.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw Error("a batch script cannot receive an argument with a line break or NUL");
  std::string line;
  append_escaped(line, cmd, true, "");
  line += " /d /e:on /v:off /s /c \"";
  append_escaped(line, argv.front(), true, R"("")", "%%cd:~,%");
  for (size_t i = 1; i < argv.size(); ++i) {
    line += ' ';
    append_escaped(line, argv[i], needs_batch_quotes(argv[i]), R"("")", "%%cd:~,%");
  }
  return line + '"';
}

}  // namespace qel
