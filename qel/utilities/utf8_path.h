#pragma once
// A path from UTF-8 text. The program keeps its text in UTF-8, but std::filesystem reads a
// narrow string in the C library's code page on Windows (one byte, one character there), so
// a name beyond ASCII would name another file. Elsewhere the bytes are the path as they are.
// Thread safety: safe (a pure function).

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::utilities {

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace qel::utilities
