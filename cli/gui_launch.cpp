/*
 * Finds the GUI program and a graphical password prompt by building an ordered list of candidate
 * paths and taking the first one that is a regular file, then falling back to a program search.
 * Both finders use the tool's own folder only when it is non-empty. _gui_environment does not
 * search for the prompt itself: it takes the askpass result as an argument and only edits a copy
 * of the environment it is given.
 */
#include "cli/gui_launch.h"

#include <string>
#include <vector>

#include "cli/dist_layout.h"

namespace fs = std::filesystem;
using qel::Platform;

namespace cli {
namespace {

// Relative to the tool's folder, so lexically_normal turns "/opt/x/bin/../lib/velmora-projects"
// into "/opt/x/lib/velmora-projects".
constexpr const char* kInstallFolder = "../lib/velmora-projects";
constexpr const char* kAppExecutable = "velmora_projects.app/Contents/MacOS/velmora_projects";

std::string gui_program_name(Platform platform) {
  return platform == Platform::Windows ? "velmora_projects.exe" : "velmora_projects";
}

// Each check reports errors through `ec`, so an unreadable candidate counts as absent instead of
// throwing; list order is priority order.
std::optional<fs::path> first_regular_file(const std::vector<fs::path>& candidates) {
  std::error_code ec;
  for (const fs::path& candidate : candidates)
    if (fs::is_regular_file(candidate, ec)) return candidate;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> _find_gui_program(Platform platform, const fs::path& own_folder) {
  const std::string name = gui_program_name(platform);
  std::vector<fs::path> candidates;
  // The tool is a native program, never a self-unpacking bundle, so the first place to look
  // is the GUI build of the repository the tool was built in (the tool lives in its dist/).
  if (!own_folder.empty()) {
    fs::path build = own_folder.parent_path() / GUI_BUILD_DIR;
    // In the build folder, macOS tries only the executable inside the bundle, never the bare name.
    candidates.push_back(platform == Platform::MacOS ? build / kAppExecutable : build / name);
    for (const fs::path& folder : {own_folder, (own_folder / kInstallFolder).lexically_normal()}) {
      candidates.push_back(folder / name);
      if (platform == Platform::MacOS) candidates.push_back(folder / kAppExecutable);
    }
  }
  // These fixed paths are tried on every platform, after all the candidates relative to the tool.
  for (const char* fixed : {"/usr/lib/velmora-projects/velmora_projects", "/usr/local/lib/velmora-projects/velmora_projects",
                            "/opt/velmora-projects/velmora_projects",
                            "/Applications/Velmora Projects.app/Contents/MacOS/velmora_projects.app/Contents/MacOS/"
                            "velmora_projects"})
    candidates.emplace_back(fixed);
  if (auto found = first_regular_file(candidates)) return found;
  // Searches by the platform's name, for example "velmora_projects.exe" on Windows.
  return qel::find_program(name);
}

std::optional<fs::path> _find_askpass(Platform platform, const fs::path& own_folder) {
  std::vector<fs::path> candidates;
  if (!own_folder.empty()) {
    candidates.push_back(own_folder / "askpass");
    candidates.push_back((own_folder / kInstallFolder).lexically_normal() / "askpass");
  }
  if (platform == Platform::Linux)
    for (const char* system : {"/usr/lib/openssh/gnome-ssh-askpass", "/usr/lib/ssh/x11-ssh-askpass", "/usr/bin/ssh-askpass"})
      candidates.emplace_back(system);
  if (auto found = first_regular_file(candidates)) return found;
  // Only Linux goes on to search the program path.
  if (platform != Platform::Linux) return std::nullopt;
  if (auto found = qel::find_program("ssh-askpass")) return found;
  return qel::find_program("zenity");
}

qel::Environment _gui_environment(qel::Environment environment, const fs::path& own_program,
                                  const std::optional<fs::path>& askpass) {
  auto path = environment.find("PATH");
  // Uses the PATH of the given environment, not the process's; with no PATH entry the tool's own
  // path is used.
  bool projects_on_path = path != environment.end() && qel::find_program("projects", path->second.c_str());
  environment["PROJECTS_CLI"] = projects_on_path ? "projects" : own_program.string();
  // try_emplace keeps any existing SUDO_ASKPASS, even an empty one.
  if (askpass) environment.try_emplace("SUDO_ASKPASS", askpass->string());
  return environment;
}

}  // namespace cli
