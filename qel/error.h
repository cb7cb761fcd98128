#pragma once
// The one base of the errors the library raises itself, so that a program can catch them
// all in one place. Errors of the system (std::system_error,
// std::filesystem::filesystem_error) and of the libraries underneath (yaml-cpp's
// YAML::Exception, pybind11::error_already_set) pass through unchanged where a function's
// comment says so.
// Thread safety: an exception object is a plain value; copies may go to other threads.

#include <stdexcept>
#include <string>

namespace qel {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qel
