#pragma once
// The tool's own commands. Each returns the exit status the tool ends with.

#include <string>
#include <vector>

namespace cli {

// Repository commands.
int run_list();
int run_create(const std::string& name);
int run_new(const std::string& name);
int run_clone(const std::string& name);
int run_repos_clone(const std::string& project);

// Starting the GUI and handing a run to many machines.
int run_gui();
int run_push(const std::vector<std::string>& machines);

// The completion script for bash, zsh or fish.
int run_completions(const std::string& shell);

// Build lifecycle.
int run_init();
int run_install();
int run_package();
int run_update();
int run_deploy();
int run_reinstall();

}  // namespace cli
