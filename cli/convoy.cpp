/*
 * Builds the argument vector that starts convoy and the one `push` runs. The lookup follows a
 * fixed order and the first hit wins: two environment variables, then two checkout paths taken
 * relative to the working folder and to the program's own folder, then the search path. A checkout
 * file runs directly where it has the execute permission, and otherwise behind a Python
 * interpreter.
 */
#include "cli/convoy.h"

#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "qel/shell/process.h"

namespace fs = std::filesystem;
using qel::Platform;

namespace cli {
namespace {

// An empty variable counts as unset, so CONVOY_BIN="" falls through to CONVOY_CLI.
const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

bool may_execute(const fs::path& file) {
#ifdef _WIN32
  (void)file;
  return false;
#else
  return ::access(file.c_str(), X_OK) == 0;
#endif
}

// convoy is a Python program; a checkout without the execute bit runs through the
// interpreter. Where none is found its bare name stays, so that the failure to start it
// names what is missing.
std::string python_interpreter(Platform platform) {
  std::string name = platform == Platform::Windows ? "python" : "python3";
  auto found = qel::find_program(name);
  return found ? found->string() : name;
}

std::optional<std::vector<std::string>> checkout_command(Platform platform, const fs::path& file) {
  std::error_code ec;
  // A missing file, a folder or an error while checking gives nothing, and the caller moves on to
  // the next place.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  if (platform != Platform::Windows && may_execute(file)) return std::vector<std::string>{file.string()};
  return std::vector<std::string>{python_interpreter(platform), file.string()};
}

}  // namespace

std::optional<std::vector<std::string>> _find_convoy_command(Platform platform, const fs::path& cwd,
                                                             const fs::path& own_folder) {
  if (const char* named = non_empty_env("CONVOY_BIN")) return std::vector<std::string>{named};
  if (const char* named = non_empty_env("CONVOY_CLI")) return std::vector<std::string>{named};
  // Example: cwd /src/app gives /src/app/../convoy/convoy, normalised on paper, without touching
  // the disk, to /src/convoy/convoy.
  if (auto found = checkout_command(platform, (fs::absolute(cwd) / "../convoy/convoy").lexically_normal()))
    return found;
  // An empty own folder skips this place instead of searching beside the root.
  if (!own_folder.empty())
    if (auto found = checkout_command(platform, (own_folder / "../../convoy/convoy").lexically_normal())) return found;
  if (auto found = qel::find_program("convoy")) return std::vector<std::string>{found->string()};
  return std::nullopt;
}

// Example: {"convoy"} with machines {"a","b"} gives convoy exec a b -- "git pull && projects
// reinstall"; with no machines the "--" is left out too. The remote command stays one argument.
std::vector<std::string> _push_command(std::vector<std::string> convoy, const std::vector<std::string>& machines) {
  convoy.push_back("exec");
  if (!machines.empty()) {
    convoy.insert(convoy.end(), machines.begin(), machines.end());
    convoy.push_back("--");
  }
  convoy.emplace_back(PUSH_REMOTE_COMMAND);
  return convoy;
}

}  // namespace cli
