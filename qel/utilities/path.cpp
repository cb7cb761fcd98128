/*
 * Forwards Path's part accessors to the Directory and File helpers. Clean removes doubled
 * separators, item by item for a list.
 */
#include "qel/utilities/path.h"

#include "qel/utilities/directory.h"
#include "qel/utilities/file.h"

namespace qel::utilities {

std::string Path::directory() const { return Directory::FromFilename(_path); }
std::string Path::extension() const { return File::Extension(_path); }
std::string Path::name() const { return File::Name(_path); }
std::string Path::base() const { return File::RemoveExtension(_path); }

namespace {

void collapse(std::string& text, std::string_view pair) {
  // Each match loses its first character and the search restarts at the same spot. So "///"
  // becomes "//" and then "/", and no doubled pair is left.
  for (auto at = text.find(pair); at != std::string::npos; at = text.find(pair, at)) text.erase(at, 1);
}

}  // namespace

std::string Path::Clean(std::string_view path) {
  std::string cleaned(path);
  collapse(cleaned, "//");
  collapse(cleaned, "\\\\");
  return cleaned;
}

std::vector<std::string> Path::Clean(const std::vector<std::string>& paths) {
  std::vector<std::string> cleaned;
  cleaned.reserve(paths.size());
  for (const auto& p : paths) cleaned.push_back(Clean(p));
  return cleaned;
}

}  // namespace qel::utilities
