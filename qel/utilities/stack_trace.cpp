#include "qel/utilities/stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace qel::utilities {

namespace {

// Reads the program's own debugging information once, lazily, for every thread.
backtrace_state* state() {
  static backtrace_state* shared = backtrace_create_state(nullptr, /*threaded=*/1, nullptr, nullptr);
  return shared;
}

void ignore_error(void*, const char*, int) {}

std::string demangled(const char* name) {
  if (!name) return "";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? plain.get() : name;
}

// The line of a function's first instruction, which the compiler attributes to the line
// that opens the function.
int entry_line(uintptr_t pc) {
  uintptr_t entry = 0;
  backtrace_syminfo(
      state(), pc,
      [](void* data, uintptr_t, const char*, uintptr_t value, uintptr_t) { *static_cast<uintptr_t*>(data) = value; },
      ignore_error, &entry);
  if (!entry) return 0;
  int line = 0;
  // An entry point lies in no inlined code, so the one frame reported is the function's.
  backtrace_pcinfo(
      state(), entry,
      [](void* data, uintptr_t, const char*, int lineno, const char*) {
        *static_cast<int*>(data) = lineno;
        return 1;
      },
      ignore_error, &line);
  return line;
}

int add_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto& frames = *static_cast<std::vector<StackFrame>*>(data);
  frames.push_back({file ? file : "", line, demangled(function), function ? entry_line(pc) : 0});
  return 0;
}

}  // namespace

std::vector<StackFrame> current_stack() {
  std::vector<StackFrame> frames;
  if (state()) backtrace_full(state(), /*skip=*/1, add_frame, ignore_error, &frames);
  return frames;
}

std::string source_line(const std::string& file, int line) {
  std::ifstream in(file);
  std::string text;
  for (int i = 0; i < line && std::getline(in, text); ++i) {
  }
  return in ? text : "";
}

}  // namespace qel::utilities
