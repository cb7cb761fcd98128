#pragma once
// Where the build leaves what the lifecycle recipes ship, relative to the repository root:
// the GUI's release bundle, which the GUI finder also searches, and the installers that
// `package` makes and `install` and `deploy` take.

namespace cli {

// The GUI build's output: the host program `velmora_projects` with its App library and
// assets on Linux and Windows, the application bundle `velmora_projects.app` on macOS.
inline constexpr const char* GUI_BUILD_DIR = "dist/gui";
inline constexpr const char* GUI_APP_BUNDLE = "dist/gui/velmora_projects.app";

// The tool's own built program.
inline constexpr const char* BUILT_TOOL = "dist/velmora-projects";
// convoy, which `push` hands its runs to; the Debian package installs it beside the tool.
inline constexpr const char* BUILT_CONVOY = "dist/convoy";

inline constexpr const char* DEB_INSTALLER = "dist/velmora-projects_1.0.0.deb";
inline constexpr const char* PKG_INSTALLER = "dist/velmora-projects_1.0.0.pkg";
// The manual page and the shell completion scripts: the build writes them below
// BUILT_SHARE_DIR, each at the path below /usr/share where its reader looks.
inline constexpr const char* BUILT_SHARE_DIR = "dist/share";
inline constexpr const char* MANUAL_PAGE = "man/man1/projects.1";
inline constexpr const char* BASH_COMPLETION = "bash-completion/completions/projects";
inline constexpr const char* ZSH_COMPLETION = "zsh/vendor-completions/_projects";
inline constexpr const char* FISH_COMPLETION = "fish/vendor_completions.d/projects.fish";

inline constexpr const char* WINDOWS_INSTALLER = "dist/velmoraprojects-x64.exe";

}  // namespace cli
