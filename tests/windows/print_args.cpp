// Prints each argument it received in brackets, one per line, in UTF-8, as the C runtime split
// its command line: what a program started from a batch script with %* sees. Ends with the
// status in PRINT_ARGS_STATUS where that is set, so that it can stand in for a program that
// fails.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), n, nullptr, nullptr);
    std::printf("[%s]\n", text.c_str());
  }
  const char* status = std::getenv("PRINT_ARGS_STATUS");
  return status ? std::atoi(status) : 0;
}
