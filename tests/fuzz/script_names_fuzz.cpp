// The script-name classifier over any set of file names in a `.project` folder (one name per
// line of the input): on every platform each command names files that are there, under
// its own name, and a file tagged for another platform is never chosen.

#include "cli/project_scripts.h"
#include "tests/fuzz/fuzz_support.h"

#include <set>

namespace {

namespace fs = std::filesystem;

// The dot-separated parts of a file name without its extension.
std::vector<std::string_view> name_parts(std::string_view file) {
  return fuzz::pieces(file.substr(0, file.rfind('.')), '.', SIZE_MAX);
}

void check(const cli::ScriptTable& table, const std::set<std::string>& files, const std::string& platform) {
  std::set<std::string_view> commands;
  for (const auto& [command, entry] : table.commands) {
    fuzz::require(!command.empty() && command.find('.') == std::string::npos, "a command name is empty or dotted");
    fuzz::require(commands.insert(command).second, "a command is listed twice");
    fuzz::require(entry.base_file || !entry.variants.empty(), "a command has no script");
    std::vector<std::string> chosen;
    if (entry.base_file) chosen.push_back(*entry.base_file);
    for (const auto& [variant, file] : entry.variants) chosen.push_back(file);
    for (const std::string& file : chosen) {
      fuzz::require(files.count(file) == 1, "a chosen script is not in the folder");
      const auto parts = name_parts(file);
      fuzz::require(parts.front() == command, "a script is listed under another command");
      if (parts.size() == 2 || parts.size() == 3) {
        const std::string_view last = parts.back();
        const bool tagged = last == "linux" || last == "macos" || last == "windows";
        fuzz::require(!tagged || last == platform, "a script of another platform was chosen");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path base = fuzz::scratch();
  const fs::path dot_project = base / ".project";
  fs::remove_all(dot_project);
  fs::create_directories(dot_project);

  std::set<std::string> files;
  for (std::string_view name : fuzz::pieces(fuzz::text_of(data, size), '\n', 32)) {
    // Only what a folder can hold.
    if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
      continue;
    if (!files.insert(std::string(name)).second) continue;
    qel_test::write_text(dot_project / name, "# projects:help " + std::string(name) + "\n");
  }

  for (const std::string platform : {"linux", "macos", "windows", "plan9"}) {
    const auto table = cli::_discover_project_scripts(base, platform);
    if (table) check(*table, files, platform);
  }
  return 0;
}
