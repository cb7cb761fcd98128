#pragma once
// Whether a command can be found.
// Thread safety: safe.

#include <string>

#include "qel/shell/platform.h"

namespace qel::utilities {

// True at once when something exists at the path `command`. Otherwise the system's
// lookup program (`which`; `where` on Windows) decides by its exit status; a lookup
// program that cannot start, or a system without one, gives false.
bool CommandExists(const std::string& command, Platform platform = host_platform());

}  // namespace qel::utilities
