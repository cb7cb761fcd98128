// Stack frames without libbacktrace (Linux and macOS): the return addresses from the C
// library's backtrace(3) and the function names that the dynamic symbol table gives
// dladdr(3). Files and lines stay unknown.
#include "qel/utilities/stack_trace.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace qel::utilities {

[[gnu::noinline]] std::vector<StackFrame> current_stack() {
  void* addresses[128];
  int count = ::backtrace(addresses, 128);
  std::vector<StackFrame> frames;
  // The first address is this function's own.
  for (int i = 1; i < count; ++i) {
    StackFrame frame;
    frame.address = reinterpret_cast<std::uintptr_t>(addresses[i]) - 1;
    Dl_info info{};
    // A return address points just past the call, which may already be the next function.
    if (::dladdr(static_cast<char*>(addresses[i]) - 1, &info) && info.dli_sname) frame.function = demangled(info.dli_sname);
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace qel::utilities
