/*
 * Wraps text in terminal colour codes by colour name. The choice to colour is made once per
 * process: NO_COLOR or a non-terminal standard output turns it off, and so does Windows in every
 * case. A name outside the table throws, whether or not colour is on.
 */
#include "qel/shell/colored.h"

#include "qel/error.h"

#include <fmt/color.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qel {

namespace {

using fmt::terminal_color;

constexpr std::array<std::pair<std::string_view, terminal_color>, 15> kColours{{
    {"black", terminal_color::black},
    // Plain black is unreadable on dark themes; grey is the bright variant of black.
    {"grey", terminal_color::bright_black},
    {"red", terminal_color::red},
    {"green", terminal_color::green},
    {"yellow", terminal_color::yellow},
    {"blue", terminal_color::blue},
    {"magenta", terminal_color::magenta},
    {"cyan", terminal_color::cyan},
    {"white", terminal_color::white},
    {"light_red", terminal_color::bright_red},
    {"light_green", terminal_color::bright_green},
    {"light_yellow", terminal_color::bright_yellow},
    {"light_blue", terminal_color::bright_blue},
    {"light_magenta", terminal_color::bright_magenta},
    {"light_cyan", terminal_color::bright_cyan},
}};

// A linear search over the fifteen names; the lookup is exact and case-sensitive.
terminal_color colour_named(std::string_view name) {
  for (const auto& [known, colour] : kColours)
    if (known == name) return colour;
  throw Error("Unknown colour: " + std::string(name));
}

bool decide_colour() {
  const char* no_color = std::getenv("NO_COLOR");
  // A NO_COLOR that is set but empty does not turn colour off.
  if (no_color && *no_color) return false;
#ifdef _WIN32
  // Older Windows consoles print the escape codes as they are.
  return false;
#else
  return ::isatty(STDOUT_FILENO) == 1;
#endif
}

}  // namespace

bool colour_enabled() {
  // Decided on first call; later changes to NO_COLOR or to standard output are not seen.
  static const bool enabled = decide_colour();
  return enabled;
}

std::string colored(std::string_view text, std::string_view colour) {
  // Looked up before the enabled check, so an unknown colour name throws even when output stays
  // plain.
  auto code = colour_named(colour);
  if (!colour_enabled()) return std::string(text);
  return fmt::format(fmt::fg(code), "{}", text);
}

}  // namespace qel
