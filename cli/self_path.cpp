/*
 * Finds the running program's own file in each system's way: the module's file name on Windows,
 * the loader's executable path made canonical on macOS, and the /proc/self/exe link elsewhere; a
 * failure gives an empty path.
 */
#include "cli/self_path.h"

#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <cstdint>
#endif

namespace fs = std::filesystem;

namespace cli {

fs::path own_program_file() {
  std::error_code ec;
#if defined(_WIN32)
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n));
    // A name that fills the whole buffer may have been cut short, so the buffer doubles and the
    // call repeats.
    buffer.resize(buffer.size() * 2);
  }
#elif defined(__APPLE__)
  uint32_t size = 0;
  // The first call, with no buffer, only reports the size needed.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size);
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  fs::path program = fs::canonical(buffer.data(), ec);
  return ec ? fs::path() : program;
#else
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program;
#endif
}

fs::path own_program_folder() { return own_program_file().parent_path(); }

}  // namespace cli
