#pragma once
// The utilities module's own `log` entry is a placeholder: the logger is the Log class of
// the log module.

namespace qel::utilities {

// Always throws std::logic_error.
[[noreturn]] void log();

}  // namespace qel::utilities
