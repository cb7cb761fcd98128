#include <iostream>

#include "cli/builtin_commands.h"

namespace cli {
namespace {

int not_available(const char* command) {
  std::cerr << command << ": not available yet\n";
  return 1;
}

}  // namespace

int run_list() { return not_available("list"); }
int run_create(const std::string&) { return not_available("create"); }
int run_new(const std::string&) { return not_available("new"); }
int run_clone(const std::string&) { return not_available("clone"); }
int run_repos_clone(const std::string&) { return not_available("repos clone"); }

}  // namespace cli
