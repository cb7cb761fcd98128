#pragma once
// Starting a program's command group from its arguments, optionally from the repository
// folder above the program, and installing requirement lists.
// Thread safety: not safe: it changes the working folder of the whole process; one thread at a time.

#include <functional>
#include <string>
#include <vector>

namespace qel {

class Project {
 public:
  // A command group: takes the program's arguments without the program's own name and
  // gives the exit status the program ends with.
  using CommandGroup = std::function<int(const std::vector<std::string>& args)>;

  // Hands argv[1..argc) to the group and gives back its exit status, for `main` to return.
  static int Run(const CommandGroup& group, int argc, const char* const argv[]);

  // Changes the working folder to the one holding `scriptPath` (links resolved first) and
  // gives the previous working folder as an absolute path. Throws
  // std::filesystem::filesystem_error when the folder cannot be entered.
  static std::string EnforcePresentWorkingDirectory(const std::string& scriptPath);

  // Runs the group from the parent of the folder holding `scriptPath` (a program kept in
  // the repository's bin folder runs from the repository), then returns to the previous
  // working folder and gives the group's exit status.
  static int RunFromRepoBinDir(const std::string& scriptPath, const CommandGroup& group, int argc,
                               const char* const argv[]);

  // Installs every requirement of the files (words separated by white space), in order,
  // each with `pip3 install <requirement>` through sudoshell, the requirement quoted as one
  // word. Exit statuses are not looked at; an unreadable file throws.
  static void InstallRequirementsTXT(const std::vector<std::string>& requirementFiles);
};

}  // namespace qel
