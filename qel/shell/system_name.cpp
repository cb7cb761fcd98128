/*
 * Maps a known platform to its fixed name; for Platform::Other it asks the running kernel through
 * uname, and gives an empty string where that fails or on Windows.
 */
#include "qel/shell/system_name.h"

#ifndef _WIN32
#include <sys/utsname.h>
#endif

namespace qel {

std::string system_name(Platform platform) {
  switch (platform) {
    case Platform::Linux: return "Linux";
    case Platform::MacOS: return "Darwin";
    case Platform::Windows: return "Windows";
    case Platform::Other: break;
  }
#ifndef _WIN32
  utsname names;
  if (::uname(&names) == 0) return names.sysname;
#endif
  return "";
}

}  // namespace qel
