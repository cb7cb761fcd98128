// Stack frames from the program's DWARF debugging information, through the libbacktrace
// that ships with GCC: file, line and function, inlined calls included.
#include "qel/utilities/stack_trace.h"

#include <backtrace.h>


namespace qel::utilities {

namespace {

// Reads the program's own debugging information once, lazily, for every thread.
backtrace_state* state() {
  static backtrace_state* shared = backtrace_create_state(nullptr, /*threaded=*/1, nullptr, nullptr);
  return shared;
}

void ignore_error(void*, const char*, int) {}

// libbacktrace hands over the return address less one already.
int add_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto& frames = *static_cast<std::vector<StackFrame>*>(data);
  frames.push_back({file ? file : "", line, demangled(function), pc});
  return 0;
}

}  // namespace

std::vector<StackFrame> current_stack() {
  std::vector<StackFrame> frames;
  if (state()) backtrace_full(state(), /*skip=*/1, add_frame, ignore_error, &frames);
  return frames;
}

}  // namespace qel::utilities
