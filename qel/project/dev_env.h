#pragma once
// Development-environment tools for projects written in the library's scripting language
// (Python 3): find the outside modules a source tree imports and install them through pip or
// the system's package managers, compile Qt user-interface files, and the hint for starting
// a program inside its pipenv environment.
// Thread safety: not safe: it prints, runs installers and changes the working folder; one thread at a time.

#include "qel/shell/platform.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qel {

class DevEnv {
 public:
  // What one dependency's installation came to, in this order.
  struct InstallResult {
    std::optional<std::string> missing;  // no table names the dependency
    std::optional<std::string> custom;   // install notes for a manual installation
    std::optional<std::string> error;    // the last installer that failed
    std::string info;                    // the installers' collected standard output
  };

  // Prints how to run the program inside its pipenv environment.
  static void Bootstrap();

  // Compiles every ".ui" file below the current folder with pyuic5 into a lower-case ".py"
  // beside it. Stops with qel::Error (or qel::SpawnError) at the first failure.
  static void CompileQtUIFiles();

  // Scans the folders for outside modules, installs each through InstallDependency and
  // prints a summary of the installers' output, the missing installers, the custom notes
  // and the errors.
  static void InstallDependencies(const std::vector<std::string>& sourceCodeDirs, const nlohmann::json& deps,
                                  Platform platform = host_platform());

  // Installs one dependency. `deps` maps installer names ("pip", "custom", and optionally
  // "apt", "brew", "port", "scoop", "choco") to tables from dependency name to what to
  // install; "pip" and "custom" are required. `progress` (0 to 1) draws the header's glyph.
  // Installer failures become `error`; a map without the required tables or an operating
  // system other than Linux, macOS and Windows throws qel::Error.
  static InstallResult InstallDependency(const std::string& depName, const nlohmann::json& deps, double progress,
                                         Platform platform = host_platform());

  // Prints a message of these tools on standard output.
  static void Log(const std::string& message);

  // The scripting language's own module names: a fixed list of standard modules in old and
  // new spellings, plus the interpreter's built-in modules, functions and constants.
  static std::vector<std::string> GetStandardLibAndBuiltinModules();

  // Paths (folder joined with name) of every file below `rootdir` whose name ends with
  // `extension`, each folder before its subfolders, hidden ones included.
  static std::vector<std::string> GetAllFilePathsRecursive(const std::string& rootdir, const std::string& extension);

  // The names of all folders below `rootdir` and, of every file whose name ends with
  // `extension`, its name up to the first dot; each once, in no particular order.
  static std::vector<std::string> GetAllFilesAndDirsRecursive(const std::string& rootdir,
                                                              const std::string& extension);

  // The top-level names of the outside modules that the ".py" sources below the folders
  // import, lower-cased, each once: standard modules, names in `ignoreList` and the
  // project's own folder and file names are left out. Throws when a source cannot be read
  // or is not UTF-8 text.
  static std::vector<std::string> ScanForImportsInDirs(const std::vector<std::string>& dirPathList,
                                                       const std::vector<std::string>& ignoreList);
};

}  // namespace qel
