#include <iostream>

#include "cli/builtin_commands.h"

namespace cli {
namespace {

int not_available(const char* command) {
  std::cerr << command << ": not available yet\n";
  return 1;
}

}  // namespace

int run_gui() { return not_available("gui"); }
int run_push(const std::vector<std::string>&) { return not_available("push"); }

}  // namespace cli
