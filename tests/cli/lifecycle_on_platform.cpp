// Runs one built-in lifecycle command of the tool as on another platform, so that the macOS
// and Windows recipes can be tested here:
//   lifecycle_on_platform <linux|macos|windows|other> <init|install|package|update|deploy>

#include <exception>
#include <iostream>
#include <string_view>

#include "cli/lifecycle.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lifecycle_on_platform PLATFORM COMMAND\n";
    return 2;
  }
  std::string_view name = argv[1];
  qel::Platform platform = name == "linux"     ? qel::Platform::Linux
                           : name == "macos"   ? qel::Platform::MacOS
                           : name == "windows" ? qel::Platform::Windows
                                               : qel::Platform::Other;
  try {
    return cli::_run_lifecycle(argv[2], platform);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  }
}
