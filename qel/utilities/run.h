#pragma once
// Runs a command without any shell in between, announcing it first.
// Thread safety: safe as far as memory goes; echo lines and children share standard output.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qel::utilities {

// Splits a command text into words by POSIX shell quoting (no expansions), or takes the
// words as given; prints "{current folder} $ {command}" (the text unchanged, or the
// words joined by blanks) and starts the words directly as an argument vector. Returns
// the exit status. There is no `cd` form: a first word `cd` is started as a program.
// Throws qel::Error for a command without words or with an open quote, and
// SpawnError when the program cannot start.
int shell(std::string_view command);
int shell(const std::vector<std::string>& words);
// Lets a braced list of words pick the list form.
inline int shell(std::initializer_list<std::string> words) { return shell(std::vector(words)); }

}  // namespace qel::utilities
