#include "qel/utilities/exception_string.h"

#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

#ifndef _WIN32
#include <cxxabi.h>
#endif

#include "qel/utilities/call_stack.h"

namespace qel::utilities {

namespace {

std::string current_exception_kind() {
#ifndef _WIN32
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type->name();
  }
#endif
  return "exception";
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
  for (const auto& entry : call_stack(1)) report += "\n\n  " + entry;
  return report + "\n\n" + current_exception_kind() + ": " + message;
}

}  // namespace qel::utilities
