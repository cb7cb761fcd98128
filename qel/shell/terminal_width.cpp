/*
 * Finds the column count of the terminal behind a descriptor: first from the terminal itself, then
 * from COLUMNS, then 80, never below 60.
 */
#include "qel/shell/terminal_width.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace qel {

std::optional<int> terminal_width(int fd) {
#ifdef _WIN32
  (void)fd;
  return std::nullopt;
#else
  if (::isatty(fd) != 1) return std::nullopt;
  int width = 0;
  if (winsize size{}; ::ioctl(fd, TIOCGWINSZ, &size) == 0) width = size.ws_col;
  // COLUMNS counts only when the whole value is a number: "100x" parses 100 but leaves end at 'x',
  // so width falls back to 80.
  if (width == 0)
    if (const char* columns = std::getenv("COLUMNS"))
      if (auto [end, error] = std::from_chars(columns, columns + std::strlen(columns), width);
          error != std::errc() || *end != '\0')
        width = 0;
  if (width <= 0) width = 80;
  return std::max(width, 60);
#endif
}

}  // namespace qel
