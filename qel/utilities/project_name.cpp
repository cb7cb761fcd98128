#include "qel/utilities/project_name.h"

#include "qel/utilities/printable.h"

namespace qel::utilities {
namespace {

bool equals_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> project_name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "'" + std::string(name) + "' is not a folder of its own";
  if (name.find('/') != std::string_view::npos) return "it contains '/'";
  if (name.find('\\') != std::string_view::npos) return "it contains '\\'";
  // A project folder of that name would make the projects directory itself a repository
  // (case-insensitive file systems included).
  if (equals_lower(name, ".git") || equals_lower(name, ".hg"))
    return "'" + std::string(name) + "' is the folder of a repository's own data";
  // In a repository address these end the path or stand for other characters: the name
  // would address another repository.
  for (char c : {'#', '?', '%'})
    if (name.find(c) != std::string_view::npos) return std::string("it contains '") + c + "'";
  if (name.front() == '-') return "it begins with '-'";
  if (has_control_character(name)) return "it contains a control character";
  return std::nullopt;
}

std::string invalid_project_name_message(std::string_view name, std::string_view reason) {
  return "invalid project name '" + printable(name) + "': " + std::string(reason);
}

}  // namespace qel::utilities
