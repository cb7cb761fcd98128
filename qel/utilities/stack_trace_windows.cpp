// Stack frames on Windows: the return addresses from CaptureStackBackTrace and, through
// DbgHelp, the function names (and files and lines where it can read them).
#include "qel/utilities/stack_trace.h"

#include <windows.h>
#include <dbghelp.h>

#include <mutex>

namespace qel::utilities {

[[gnu::noinline]] std::vector<StackFrame> current_stack() {
  void* addresses[128];
  USHORT count = CaptureStackBackTrace(1, 128, addresses, nullptr);
  // DbgHelp is not thread-safe.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  static const bool symbols = [] {
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
    return SymInitialize(GetCurrentProcess(), nullptr, TRUE) == TRUE;
  }();
  std::vector<StackFrame> frames;
  for (USHORT i = 0; i < count; ++i) {
    StackFrame frame;
    auto address = reinterpret_cast<DWORD64>(addresses[i]) - 1;
    frame.address = static_cast<std::uintptr_t>(address);
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 512];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 511;
    DWORD64 offset = 0;
    if (symbols && SymFromAddr(GetCurrentProcess(), address, &offset, symbol)) frame.function = demangled(symbol->Name);
    IMAGEHLP_LINE64 line{};
    line.SizeOfStruct = sizeof line;
    DWORD column = 0;
    if (symbols && SymGetLineFromAddr64(GetCurrentProcess(), address, &column, &line) && line.FileName) {
      frame.file = line.FileName;
      frame.line = static_cast<int>(line.LineNumber);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace qel::utilities
