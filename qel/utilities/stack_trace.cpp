/*
 * Helpers shared by the stack-trace backends: readable symbol names through the C++ ABI demangler,
 * and single lines of source files.
 */
#include "qel/utilities/stack_trace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace qel::utilities {

std::string demangled(const char* name) {
  if (!name) return "";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? plain.get() : name;
}

std::string source_line(const std::string& file, int line) {
  std::ifstream in(file);
  std::string text;
  for (int i = 0; i < line && std::getline(in, text); ++i) {
  }
  // A file shorter than line fails the stream, giving empty.
  return in ? text : "";
}

}  // namespace qel::utilities
