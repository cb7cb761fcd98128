#pragma once
// The utilities module's own `log` entry is a placeholder: the logger is the Log class of
// the log module.
// Thread safety: safe.

namespace qel::utilities {

// Always throws qel::Error.
[[noreturn]] void log();

}  // namespace qel::utilities
