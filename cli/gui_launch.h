#pragma once
// Finding the GUI program and a graphical password prompt, and the environment the GUI
// starts with: PROJECTS_CLI tells it how to call the tool back, SUDO_ASKPASS lets the
// scripts it runs through the tool ask for a sudo password without a terminal.

#include <filesystem>
#include <optional>

#include "cli/self_path.h"
#include "qel/shell/platform.h"
#include "qel/shell/process.h"

namespace cli {

// The GUI program's path; the first regular file of, in order: the repository's GUI build
// (dist/gui under the parent of the tool's folder), the tool's folder, ../lib/velmora-projects
// beside it (each followed on macOS by the velmora_projects.app bundle there), the system's
// installation folders, the search path. Nothing where there is none.
std::optional<std::filesystem::path> _find_gui_program(qel::Platform platform = qel::host_platform(),
                                                       const std::filesystem::path& own_folder = own_program_folder());

// The password prompt program: `askpass` beside the tool or in ../lib/velmora-projects, then
// on Linux the usual ssh-askpass programs and zenity. Nothing where there is none.
std::optional<std::filesystem::path> _find_askpass(qel::Platform platform = qel::host_platform(),
                                                   const std::filesystem::path& own_folder = own_program_folder());

// `environment` as the GUI gets it: PROJECTS_CLI is "projects" where the environment's search
// path has a program of that name, else `own_program`; SUDO_ASKPASS becomes `askpass` only
// where the environment has no such variable at all (an empty value stays empty).
qel::Environment _gui_environment(qel::Environment environment, const std::filesystem::path& own_program,
                                  const std::optional<std::filesystem::path>& askpass);

}  // namespace cli
