#include "cli/recipes_linux.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "cli/dist_layout.h"
#include "cli/recipe_files.h"
#include "qel/shell/shell.h"
#include "qel/utilities/directory.h"
#include "qel/utilities/file.h"

namespace cli {

using qel::utilities::Directory;
using qel::utilities::File;

namespace {
// The tree the Debian package is made from.
constexpr const char* kStage = "dist/usr";
}  // namespace

int _init_linux() {
  std::cout << "Installing Linux development dependencies...\n";
  // Each step needs the one before it; the first that fails ends init with its status.
  for (const char* line : {"apt update", "apt install -y dpkg-dev build-essential ruby ruby-dev rubygems"})
    if (int status = _step_failure(line, qel::sudoshell(line))) return status;
  if (int status = _step_failure("sudo gem install fpm", qel::shell("sudo gem install fpm"))) return status;
  std::cout << "Development dependencies installed successfully!\n";
  return 0;
}

int _install_linux() {
  qel::sudoshell(std::string("dpkg -i ") + DEB_INSTALLER);
  return 0;
}

int _package_linux() {
  const std::string share = std::string(BUILT_SHARE_DIR) + "/";
  if (!_inputs_present({BUILT_TOOL, BUILT_CONVOY, "projects.ico", "projects.png", "projects.desktop",
                        "build/debian/post-install.sh", share + MANUAL_PAGE, share + BASH_COMPLETION,
                        share + ZSH_COMPLETION, share + FISH_COMPLETION}))
    return 1;

  // A fresh tree each time: whatever an earlier run staged (a GUI since removed from the
  // build, say) must not ship again.
  std::error_code ec;
  std::filesystem::remove_all(kStage, ec);
  if (ec) {
    std::cout << "Error: cannot clear " << kStage << ": " << ec.message() << '\n';
    return 1;
  }
  // Trailing slashes: these are folders even where a name holds a dot.
  for (const char* folder : {"dist/usr/share/icons/", "dist/usr/share/applications/", "dist/usr/bin/",
                             "dist/usr/lib/velmora-projects/"})
    Directory::Create(folder);

  _copy_file(BUILT_TOOL, "dist/usr/bin/velmora-projects");
  qel::shell("chmod a+x dist/usr/bin/velmora-projects");
  _copy_file(BUILT_CONVOY, "dist/usr/bin/convoy");
  qel::shell("chmod a+x dist/usr/bin/convoy");
  _copy_file("projects.ico", "dist/usr/share/icons/velmora-projects.ico");
  _copy_file("projects.png", "dist/usr/share/icons/velmora-projects.png");
  _copy_file("projects.desktop", "dist/usr/share/applications/velmora-projects.desktop");
  // The manual page and the completion scripts, where man and each shell look for them.
  _copy_tree(BUILT_SHARE_DIR, "dist/usr/share");

  if (std::filesystem::is_directory(GUI_BUILD_DIR)) {
    _copy_tree(GUI_BUILD_DIR, "dist/usr/lib/velmora-projects");
    qel::shell("chmod a+x dist/usr/lib/velmora-projects/velmora_projects");
  } else {
    std::cout << "WARNING: GUI bundle not found in " << GUI_BUILD_DIR
              << "; packaging the tool without the GUI. Build with: projects build\n";
  }

  File::Delete(DEB_INSTALLER);
  qel::shell(R"(fpm -s dir -t deb -n velmora-projects -v 1.0.0
                -p dist/velmora-projects_1.0.0.deb
                --after-install build/debian/post-install.sh
                dist/usr/=/usr/)");
  return 0;
}

}  // namespace cli
