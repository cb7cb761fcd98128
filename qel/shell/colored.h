#pragma once
// Named terminal colours for the tool's own output.
// Thread safety: safe; the colour decision is made once, on first use.

#include <string>
#include <string_view>

namespace qel {

// Whether output gets colour codes: only when standard output is a terminal and NO_COLOR is
// unset or empty. Settled at the first call and kept for the life of the program, so output
// read through a pipe (the GUI reads the tool this way) never carries escape codes.
bool colour_enabled();

// `text` wrapped in the terminal codes of `colour` ("grey", "red", "green", "yellow", "blue",
// "magenta", "cyan", "white", "black", or one of those six colours after "light_"), or `text`
// unchanged where colour is off. Throws qel::Error for a name it does not know.
std::string colored(std::string_view text, std::string_view colour);

}  // namespace qel
