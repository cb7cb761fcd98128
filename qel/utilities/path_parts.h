#pragma once
// Lexical pieces of a path text. Both "/" and "\" count as separators, so texts written
// for either family of systems split the same way.
// Thread safety: safe (pure functions).

#include <string>
#include <string_view>

namespace qel::utilities {

constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// The text after the last separator; empty when the path ends with one.
std::string_view last_component(std::string_view path);

// The text before the last separator, without trailing separators unless it is nothing
// but separators ("/x" gives "/"); empty when there is no separator.
std::string folder_part(std::string_view path);

}  // namespace qel::utilities
