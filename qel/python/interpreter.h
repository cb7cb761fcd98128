#pragma once
// The embedded interpreter of the library's scripting language (Python 3). Only programs
// that link this module carry libpython; the command-line tool does not.
// Thread safety: ensure_interpreter from one thread at start; then only with the interpreter lock held.

#include <string>
#include <vector>

namespace qel {

// Starts the interpreter for the rest of the process unless one already runs (a program may
// hold its own pybind11::scoped_interpreter). The calling thread must hold the interpreter
// lock afterwards, as it does after either kind of start.
void ensure_interpreter();

// The names of the modules compiled into the interpreter and of its built-in functions,
// types and constants, as the running interpreter reports them.
std::vector<std::string> interpreter_builtin_names();

}  // namespace qel
