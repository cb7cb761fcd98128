// Writes, at build time, what the package installs below /usr/share beside the tool: the
// manual page and the three completion scripts, each at the path where its reader looks.
// Usage: velmora-projects-share-files SHARE_FOLDER

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "cli/completions.h"
#include "cli/dist_layout.h"
#include "cli/manpage.h"
#include "cli/project_group.h"
#include "cli/recipe_files.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmora-projects-share-files SHARE_FOLDER\n";
    return 2;
  }
  try {
    cli::ProjectGroup group("projects");
    const std::pair<const char*, std::string> files[] = {
        {cli::MANUAL_PAGE, cli::_manual_page(group.commands(), VELMORA_VERSION)},
        {cli::BASH_COMPLETION, *cli::_completion_script("bash")},
        {cli::ZSH_COMPLETION, *cli::_completion_script("zsh")},
        {cli::FISH_COMPLETION, *cli::_completion_script("fish")},
    };
    for (const auto& [relative, text] : files) {
      fs::path path = fs::path(argv[1]) / relative;
      fs::create_directories(path.parent_path());
      cli::_write_file(path.string(), text);
    }
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
