#pragma once
// The call stack of the running thread, read from the program's debugging information.
// Thread safety: safe.

#include <cstdint>
#include <string>
#include <vector>

namespace qel::utilities {

struct StackFrame {
  std::string file;      // source file as compiled; empty where unknown
  int line = 0;          // line being executed (for callers: of the call)
  std::string function;  // demangled name; empty where unknown
  // An address inside the call the frame is making (its return address less one); frames
  // inlined into one another share it. 0 where unknown.
  std::uintptr_t address = 0;
};

// The frames of the calling thread, innermost first, starting with the caller of this
// function. A function inlined into another appears as a frame of its own.
std::vector<StackFrame> current_stack();

// The readable form of a compiler's symbol name; the name itself where it is no C++ name.
std::string demangled(const char* name);

// Line `line` (from 1) of the file, without its line end; empty where it cannot be read.
std::string source_line(const std::string& file, int line);

}  // namespace qel::utilities
