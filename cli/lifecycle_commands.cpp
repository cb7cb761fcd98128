// The lifecycle commands: the built-in recipes where the folder has no project scripts, the
// refusal where it has scripts but not the one asked for, and `reinstall`, which only ever
// chains the project's own scripts.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/builtin_commands.h"
#include "cli/deploy.h"
#include "cli/lifecycle.h"
#include "cli/project_scripts.h"
#include "cli/recipe_files.h"
#include "cli/recipes_linux.h"
#include "cli/recipes_macos.h"
#include "cli/recipes_windows.h"
#include "qel/shell/shell.h"

namespace cli {
namespace {

using qel::Platform;

std::string platform_tag(Platform platform) {
  switch (platform) {
    case Platform::Linux: return "linux";
    case Platform::MacOS: return "macos";
    case Platform::Windows: return "windows";
    case Platform::Other: break;
  }
  // Any name but the three tags picks the same scripts: the untagged ones.
  return "other";
}

// A folder with scripts of its own gets none of this tool's own recipes: those would build
// and ship velmora-projects, not the project.
bool refused(std::string_view command, Platform platform) {
  auto table = _discover_project_scripts(std::filesystem::current_path(), platform_tag(platform), Descriptions::skip);
  if (!table || table->find(command)) return false;
  std::string cmd(command);
  // The examples name the scripts this system runs: batch files on Windows.
  const bool batch = platform == Platform::Windows;
  if (command == "update") {
    const char* script = batch ? ".project/update.bat" : ".project/update.sh";
    std::cout << "Error: current directory has a .project/ folder but no 'update' script (e.g. " << script << ").\n"
              << "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
              << "  Do NOT fall back to this tool's update logic.\n"
              << "  Add a " << script << " (or platform variant) for this project, or cd elsewhere.\n";
    return true;
  }
  std::string work = command == "package" ? "packaging" : cmd;
  const std::string examples = batch ? ".project/" + cmd + ".bat or .project/" + cmd + ".windows.bat"
                                     : ".project/" + cmd + ".sh or .project/" + cmd + ".linux.sh";
  std::cout << "Error: current directory has a .project/ folder but no '" << cmd << "' script (e.g. " << examples << ").\n"
            << "  Project commands (when .project/ exists) are provided ONLY by scripts in that folder.\n"
            << "  Do NOT fall back to velmora-projects-specific " << work << " logic.\n"
            << "  Add a .project/" << cmd << ".* script for this project's " << work << " steps, or cd elsewhere.\n";
  return true;
}

struct PlatformRecipe {
  std::function<int()> on_linux, on_macos, on_windows;
};

int by_platform(Platform platform, const PlatformRecipe& recipe) {
  switch (platform) {
    case Platform::Linux: return recipe.on_linux();
    case Platform::MacOS: return recipe.on_macos();
    case Platform::Windows: return recipe.on_windows();
    case Platform::Other: break;
  }
  std::cout << "Error: Unsupported platform\n";
  return 1;
}

// True where `folder` is a checkout of this tool: the folder it was built from, or one
// whose top-level build file names this project and that has its dependency set-up. A
// scripts/setup alone belongs to any project, and running another project's is never right.
bool own_source_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::equivalent(folder, VELMORA_SOURCE_DIR, ec)) return true;
  if (!std::filesystem::is_regular_file(folder / "scripts/setup", ec)) return false;
  std::ifstream build_file(folder / "CMakeLists.txt");
  std::string line;
  for (int n = 0; n < 5 && std::getline(build_file, line); ++n)
    if (line.starts_with("project(VelmoraProjects ")) return true;
  return false;
}

// The repository's own dependency set-up, in the form that upgrades every package it lists
// to the newest version the package manager allows.
int update() {
  if (!own_source_folder(std::filesystem::current_path())) {
    std::cout << "Error: 'update' upgrades this tool's own dependencies and works only in its source folder ("
              << VELMORA_SOURCE_DIR << ").\n";
    return 1;
  }
  const char* line = "bash scripts/setup --upgrade";
  return _step_failure(line, qel::shell(line));
}

}  // namespace

int _run_lifecycle(std::string_view command, Platform platform) {
  if (refused(command, platform)) return 1;
  if (command == "init") return by_platform(platform, {_init_linux, _init_macos, _init_windows});
  if (command == "install") return by_platform(platform, {_install_linux, _install_macos, _install_windows});
  if (command == "package") return by_platform(platform, {_package_linux, _package_macos, _package_windows});
  if (command == "update") return update();
  if (command == "deploy") return _deploy(platform);
  throw std::invalid_argument("no built-in lifecycle command " + std::string(command));
}

int run_init() { return _run_lifecycle("init", qel::host_platform()); }
int run_install() { return _run_lifecycle("install", qel::host_platform()); }
int run_package() { return _run_lifecycle("package", qel::host_platform()); }
int run_update() { return _run_lifecycle("update", qel::host_platform()); }
int run_deploy() { return _run_lifecycle("deploy", qel::host_platform()); }

int run_reinstall() {
  auto table = _discover_project_scripts(std::filesystem::current_path(), _current_platform(), Descriptions::skip);
  if (!table) {
    std::cout << "No 'build' command (build is provided only via .project/build.* scripts when present)\n";
    return 1;
  }
  std::vector<std::string> missing;
  for (const char* step : {"build", "package", "install"}) {
    const ScriptEntry* entry = table->find(step);
    if (entry && entry->base_file) {
      if (int status = _run_project_script(*entry, *entry->base_file, {}); status != 0) return status;
      continue;
    }
    // Flushed: the next script writes to the same stream.
    if (entry) std::cout << "No script for '" << step << "' — skipping\n" << std::flush;
    missing.push_back(step);
  }
  if (missing.empty()) return 0;
  std::string steps;
  for (const std::string& step : missing) steps += (steps.empty() ? "" : ", ") + step;
  const char* extension = qel::host_platform() == Platform::Windows ? ".bat" : ".sh";
  std::cout << "\nreinstall: build may have succeeded, but the following steps are missing .project/ scripts: " << steps
            << "\n  For folders with a .project/ directory, package/install/etc. are provided ONLY by matching scripts in .project/."
               "\n  Do not fall back to this tool's velmora-projects-specific implementations."
               "\n  Fix: add e.g. .project/package"
            << extension << " and/or .project/install" << extension
            << " (or platform variants) to the target project."
               "\n  You can still run individual steps that have scripts (e.g. project build).\n";
  return 1;
}

}  // namespace cli
