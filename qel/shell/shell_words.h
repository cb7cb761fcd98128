#pragma once
// Quoting for, and splitting by, the rules of a POSIX shell. Every place that puts data
// into a command line, or reads a command line into words, goes through these two.
// Thread safety: safe (pure functions).

#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One shell word that stands for exactly `text`: '…' with an embedded ' written as '\''.
std::string shell_quote(std::string_view text);

// Splits a command line into words as sh would (blanks separate; '…', "…" and \ quote),
// without expansions. Throws qel::Error on an unterminated quote or escape.
std::vector<std::string> posix_split(std::string_view line);

}  // namespace qel
