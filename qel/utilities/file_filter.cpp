/*
 * Tries the patterns in order, compiling each one anew on every call, and stops at the first that
 * matches at the start of the name.
 */
#include "qel/utilities/file_filter.h"

#include <regex>

namespace qel::utilities {

bool FileFilter::match(const std::string& filename, const std::vector<std::string>& filters) {
  for (const auto& filter : filters) {
    if (std::regex_search(filename, std::regex(filter), std::regex_constants::match_continuous)) return true;
  }
  return false;
}

}  // namespace qel::utilities
