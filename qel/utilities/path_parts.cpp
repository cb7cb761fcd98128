/*
 * Splits a path text at its last '/' or '\'. last_component returns what follows; folder_part
 * returns what precedes, trimmed of trailing separators.
 */
#include "qel/utilities/path_parts.h"

#include <algorithm>

namespace qel::utilities {

namespace {

std::size_t last_separator(std::string_view path) {
  auto it = std::find_if(path.rbegin(), path.rend(), is_separator);
  // rend() - it - 1 turns the reverse iterator into a forward index; "a/b" gives 1.
  return it == path.rend() ? std::string_view::npos : static_cast<std::size_t>(path.rend() - it - 1);
}

}  // namespace

std::string_view last_component(std::string_view path) {
  auto sep = last_separator(path);
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string folder_part(std::string_view path) {
  auto sep = last_separator(path);
  if (sep == std::string_view::npos) return {};
  auto head = path.substr(0, sep + 1);
  auto end = head.find_last_not_of("/\\");
  return std::string(end == std::string_view::npos ? head : head.substr(0, end + 1));
}

}  // namespace qel::utilities
