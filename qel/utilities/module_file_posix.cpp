// The loaded object that holds an address of ours, as the dynamic linker records it.
#include "qel/utilities/module_file.h"

#include <dlfcn.h>

#include <system_error>

namespace qel::utilities {

std::filesystem::path module_file() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&module_file), &info) || !info.dli_fname) return {};
  std::filesystem::path file = info.dli_fname;
  std::error_code ec;
  // For the program itself, the C library on Linux gives argv[0] as it was typed.
  if (!file.is_absolute()) file = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) file = std::filesystem::canonical(file, ec);
  return ec ? std::filesystem::path() : file;
}

}  // namespace qel::utilities
