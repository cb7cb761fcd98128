// Prints each argument it received in brackets, one per line, as the C runtime split its
// command line: what a program started from a batch script with %* sees.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  return 0;
}
