#pragma once
// Running a script file of the library's scripting language (Python 3) in namespaces that the
// caller can read afterwards.
// Thread safety: only with the interpreter lock held, as every use of the interpreter.

#include <pybind11/pytypes.h>

#include <filesystem>
#include <optional>

namespace qel {

// Runs the script at `filepath` as the main program: the global namespace (a new one when
// none is given) receives `__file__` = `filepath` and `__name__` = "__main__", overwriting
// earlier entries, and keeps them afterwards. The code runs with `globals` and `locals`
// (`globals` where no `locals` is given); dictionaries passed in are changed in place.
//
// The whole file is compiled with `filepath` as its name, so error locations name it.
// Throws std::system_error when the file cannot be read and pybind11::error_already_set
// (carrying the script's own exception) when it does not compile or fails while running.
// Starts the interpreter when none runs yet.
void execfile(const std::filesystem::path& filepath, std::optional<pybind11::dict> globals = std::nullopt,
              std::optional<pybind11::dict> locals = std::nullopt);

}  // namespace qel
