#include "qel/python/execfile.h"

#include "qel/python/interpreter.h"

#include <pybind11/embed.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace py = pybind11;

namespace qel {

namespace {

std::string read_bytes(const std::filesystem::path& filepath) {
  std::ifstream in(filepath, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), filepath.string());
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::system_error(errno, std::generic_category(), filepath.string());
  return content;
}

}  // namespace

void execfile(const std::filesystem::path& filepath, std::optional<py::dict> globals, std::optional<py::dict> locals) {
  ensure_interpreter();
  if (!globals) globals = py::dict();
  (*globals)["__file__"] = filepath.string();
  (*globals)["__name__"] = "__main__";
  // Read before compiling so the file is closed whatever the script does; compiling the
  // bytes (not decoded text) lets a coding declaration in the file take effect.
  std::string source = read_bytes(filepath);
  py::object builtins = py::module_::import("builtins");
  py::object code = builtins.attr("compile")(py::bytes(source), filepath.string(), "exec");
  builtins.attr("exec")(code, *globals, locals ? *locals : *globals);
}

}  // namespace qel
