#pragma once
// The operating system's name as per-system setting names and dependency tables spell it.
// Thread safety: safe.

#include "qel/shell/platform.h"

#include <string>

namespace qel {

// "Linux", "Darwin" (macOS) or "Windows"; for any other system the kernel's own name.
std::string system_name(Platform platform = host_platform());

}  // namespace qel
