#pragma once
// The one check of a new project's or a cloned repository's name, shared by the tool and
// the GUI: the name becomes a folder in the projects directory and on the server, and is
// handed to mkdir, cd, git and hg, so it must be exactly one plain folder name.
// Thread safety: safe (pure functions).

#include <optional>
#include <string>
#include <string_view>

namespace qel::utilities {

// Why `name` cannot be a project's folder name, or nothing where it can. Refused: the
// empty name, "." and "..", ".git" and ".hg" in any case, a name holding '/' or '\', one
// beginning with '-' (programs would read it as an option), one holding '#', '?' or '%'
// (they change what a repository address means), and one holding a control character.
std::optional<std::string> project_name_problem(std::string_view name);

// "invalid project name '{name}': {reason}", the name shown with control characters as '?'.
std::string invalid_project_name_message(std::string_view name, std::string_view reason);

}  // namespace qel::utilities
