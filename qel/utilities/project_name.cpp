#include "qel/utilities/project_name.h"

#include "qel/utilities/printable.h"

namespace qel::utilities {

std::optional<std::string> project_name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "'" + std::string(name) + "' is not a folder of its own";
  if (name.find('/') != std::string_view::npos) return "it contains '/'";
  if (name.find('\\') != std::string_view::npos) return "it contains '\\'";
  if (name.front() == '-') return "it begins with '-'";
  if (has_control_character(name)) return "it contains a control character";
  return std::nullopt;
}

std::string invalid_project_name_message(std::string_view name, std::string_view reason) {
  return "invalid project name '" + printable(name) + "': " + std::string(reason);
}

}  // namespace qel::utilities
