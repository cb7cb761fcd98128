#pragma once
// The folders that belong to the user rather than to a program or its build.
// Thread safety: safe while no thread changes the environment.

#include <filesystem>

#include "qel/shell/platform.h"

namespace qel::utilities {

// Where programs keep the user's configuration: %APPDATA% on Windows; elsewhere
// $XDG_CONFIG_HOME where it holds an absolute path, else ~/.config. Throws qel::Error
// when the variables it rests on (APPDATA, HOME) are unset or empty.
std::filesystem::path user_config_folder(Platform platform = host_platform());

}  // namespace qel::utilities
