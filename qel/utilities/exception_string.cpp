#include "qel/utilities/exception_string.h"

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>

#include "qel/utilities/stack_trace.h"

namespace qel::utilities {

namespace {

std::string current_exception_kind() {
  if (const std::type_info* type = abi::__cxa_current_exception_type()) return demangled(type->name());
  return "exception";
}

// "function (file:line)", as much of it as the debugging information knows.
std::string describe(const StackFrame& frame) {
  std::string entry = frame.function.empty() ? "?" : frame.function;
  if (!frame.file.empty()) entry += " (" + frame.file + ":" + std::to_string(frame.line) + ")";
  return entry;
}

}  // namespace

[[gnu::noinline]] std::string getExceptionString() {
  auto current = std::current_exception();
  if (!current) return {};
  std::string message;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  std::string report = "Exception handled at (outermost call first):";
  // Innermost first, starting with this function, which the report leaves out.
  auto frames = current_stack();
  for (size_t i = frames.size(); i-- > 1;) report += "\n\n  " + describe(frames[i]);
  return report + "\n\n" + current_exception_kind() + ": " + message;
}

}  // namespace qel::utilities
