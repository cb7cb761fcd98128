#pragma once
// A readable report of the exception being handled.
// Thread safety: safe; it reports the calling thread's exception.

#include <string>

namespace qel::utilities {

// Inside a handler: a header line, one entry per level of the stack at the handling
// point (a C++ exception keeps no record of the stack it was thrown from), then the
// exception's type and message, all separated by blank lines. Empty outside a handler.
std::string getExceptionString();

}  // namespace qel::utilities
