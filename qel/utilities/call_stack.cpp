/*
 * Builds the calling thread's stack as text with backtrace; dladdr turns each address into the
 * demangled symbol and the module's file name with an offset. On Windows the list is empty.
 */
#include "qel/utilities/call_stack.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef _WIN32
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#endif

#include "qel/utilities/path_parts.h"

namespace qel::utilities {

#ifndef _WIN32
namespace {

std::string demangled(const char* symbol) {
  int status = 0;
  // __cxa_demangle returns malloc'd memory, released by free; a name that is not mangled fails and
  // is shown as given.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : symbol;
}

std::string describe(void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return "?";
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%zx",
                static_cast<std::size_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)));
  std::string where = std::string(last_component(info.dli_fname)) + offset;
  return info.dli_sname ? demangled(info.dli_sname) + " (" + where + ")" : where;
}

}  // namespace
#endif

[[gnu::noinline]] std::vector<std::string> call_stack(int skip) {
  std::vector<std::string> entries;
#ifndef _WIN32
  void* frames[128];
  int count = backtrace(frames, 128);
  // backtrace lists the innermost frame first and keeps at most 128, so the walk runs downward to
  // end outermost first. Stopping above index skip leaves out frame 0 (call_stack itself, kept a
  // real frame by noinline) and the skip frames above it.
  for (int i = count - 1; i > skip; --i) entries.push_back(describe(frames[i]));
#endif
  return entries;
}

}  // namespace qel::utilities
