// Opens `command` in a new terminal window in `folder` the way the library does on this
// system, and prints the launcher's status.
#include <cstdio>
#include <exception>

#include "qel/shell/terminal.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: terminal_probe FOLDER COMMAND\n");
    return 2;
  }
  try {
    std::printf("status %d\n", qel::terminal(argv[1], argv[2]));
    return 0;
  } catch (const std::exception& e) {
    std::printf("error %s\n", e.what());
    return 1;
  }
}
