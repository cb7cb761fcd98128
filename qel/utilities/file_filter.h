#pragma once
// Picks file names by a list of regular expressions (ECMAScript syntax).
// Thread safety: safe.

#include <string>
#include <vector>

namespace qel::utilities {

class FileFilter {
 public:
  FileFilter() = delete;
  // True when a filter matches at the start of the name (not necessarily all of it);
  // false for an empty list. An invalid expression throws std::regex_error.
  static bool match(const std::string& filename, const std::vector<std::string>& filters);
};

}  // namespace qel::utilities
