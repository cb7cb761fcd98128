/*
 * Turns the program's argv into the argument list a command group takes and runs the group,
 * optionally from the folder above the program's own. It also installs pip requirements, each word
 * of the files in turn, through sudoshell.
 */
#include "qel/project/project.h"

#include "qel/shell/shell.h"
#include "qel/shell/shell_words.h"
#include "qel/utilities/file.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace qel {

// The command-line parser is compiled into every program that uses it, so there is nothing
// to check for or install when this module is loaded.

int Project::Run(const CommandGroup& group, int argc, const char* const argv[]) {
  std::vector<std::string> args;
  // Starts at 1 so the program's own name is not passed to the group.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return group(args);
}

std::string Project::EnforcePresentWorkingDirectory(const std::string& scriptPath) {
  std::string previous = fs::current_path().string();
  fs::current_path(fs::weakly_canonical(fs::absolute(scriptPath)).parent_path());
  return previous;
}

int Project::RunFromRepoBinDir(const std::string& scriptPath, const CommandGroup& group, int argc,
                               const char* const argv[]) {
  std::string previous = EnforcePresentWorkingDirectory(scriptPath);
  // Restores the earlier folder both on return and when the group throws; errors are ignored
  // because a destructor must not throw.
  struct ReturnTo {
    std::string folder;
    ~ReturnTo() {
      std::error_code ignored;
      fs::current_path(folder, ignored);
    }
  } back{previous};
  // Relative to the script's folder just entered, so a program in bin runs from the folder above
  // bin.
  fs::current_path("..");
  return Run(group, argc, argv);
}

void Project::InstallRequirementsTXT(const std::vector<std::string>& requirementFiles) {
  for (const auto& file : requirementFiles) {
    std::istringstream words(utilities::File::Read(file));
    for (std::string requirement; words >> requirement;) sudoshell(std::vector<std::string>{"pip3", "install", shell_quote(requirement)});
  }
}

}  // namespace qel
