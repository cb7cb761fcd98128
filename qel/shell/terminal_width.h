#pragma once
// How wide the terminal is that a stream writes to, for text laid out to fit it.
// Thread safety: safe.

#include <optional>

namespace qel {

// The width in columns where `fd` is a terminal: the terminal's own, where it reports 0
// the COLUMNS variable, else 80; never below 60. Nothing where `fd` is not a terminal
// (a pipe or a file), whose readers get text laid out as it always was.
std::optional<int> terminal_width(int fd);

}  // namespace qel
