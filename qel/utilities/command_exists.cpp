#include "qel/utilities/command_exists.h"

#include <filesystem>

#include "qel/shell/process.h"

namespace qel::utilities {

bool CommandExists(const std::string& command, Platform platform) {
  std::error_code ec;
  if (std::filesystem::exists(command, ec)) return true;
  std::vector<std::string> argv;
  switch (platform) {
    case Platform::Linux:
    case Platform::MacOS:
      // "--" keeps a name that starts with "-" from being read as an option of `which`.
      argv = {"which", "--", command};
      break;
    case Platform::Windows:
      argv = {"where", command};
      break;
    case Platform::Other:
      return false;
  }
  try {
    return run_process({.argv = argv, .capture_stdout = true, .capture_stderr = true}).status == 0;
  } catch (const SpawnError&) {
    return false;
  }
}

}  // namespace qel::utilities
