#pragma once
// A path text with its parts as members.
// Thread safety: a plain value; safe.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qel::utilities {

class Path {
 public:
  explicit Path(std::string path) : _path(std::move(path)) {}

  const std::string& str() const { return _path; }
  operator const std::string&() const { return _path; }

  std::string directory() const;  // its folder, ending with "/"
  std::string extension() const;
  std::string name() const;
  std::string base() const;  // the whole path without its extension

  // Collapses doubled separators: every "//" until none is left, then every pair of
  // backslashes. An empty path stays empty; a list is cleaned item by item.
  static std::string Clean(std::string_view path);
  static std::vector<std::string> Clean(const std::vector<std::string>& paths);
  // Lets a braced pair or list of texts pick the list form.
  static std::vector<std::string> Clean(std::initializer_list<std::string> paths) { return Clean(std::vector(paths)); }

 private:
  std::string _path;
};

}  // namespace qel::utilities
