#include <iostream>

#include "cli/builtin_commands.h"

namespace cli {
namespace {

int not_available(const char* command) {
  std::cerr << command << ": not available yet\n";
  return 1;
}

}  // namespace

int run_init() { return not_available("init"); }
int run_install() { return not_available("install"); }
int run_package() { return not_available("package"); }
int run_update() { return not_available("update"); }
int run_deploy() { return not_available("deploy"); }
int run_reinstall() { return not_available("reinstall"); }

}  // namespace cli
