#include "qel/python/interpreter.h"

#include <pybind11/embed.h>

namespace py = pybind11;

namespace qel {

void ensure_interpreter() {
  // Never finalised: objects the caller still holds would outlive a finalised interpreter,
  // and the process ends it anyway.
  if (!Py_IsInitialized()) py::initialize_interpreter();
}

std::vector<std::string> interpreter_builtin_names() {
  ensure_interpreter();
  std::vector<std::string> names;
  for (auto name : py::module_::import("sys").attr("builtin_module_names")) names.push_back(name.cast<std::string>());
  for (auto name : py::module_::import("builtins").attr("__dict__").cast<py::dict>())
    names.push_back(name.first.cast<std::string>());
  return names;
}

}  // namespace qel
