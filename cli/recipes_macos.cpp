/*
 * Builds the macOS application bundle under dist and wraps it in an installer package.
 * _package_macos checks its inputs, recreates the bundle, runs the icon and copy steps through the
 * shell in order, and writes the property list and the two bundle scripts. It then copies in the
 * GUI application where one was built and hands the bundle, with a postinstall script, to
 * pkgbuild; productbuild wraps that component package into PKG_INSTALLER. Shell lines name the
 * bundle through kBundleWord, file calls through kBundle.
 */
#include "cli/recipes_macos.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/dist_layout.h"
#include "cli/recipe_files.h"
#include "qel/shell/shell.h"
#include "qel/utilities/directory.h"

namespace cli {
namespace {

using qel::utilities::Directory;

// The bundle path for direct file calls; the shell lines use kBundleWord instead.
constexpr const char* kBundle = "dist/Velmora Projects.app";
// The bundle as a shell word: its one blank escaped.
constexpr const char* kBundleWord = "dist/Velmora\\ Projects.app";

// CFBundleExecutable names the launcher written as Contents/MacOS/VelmoraProjects, and
// CFBundleIconFile names the icns copied into Contents/Resources; renaming either file means
// changing this too.
constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "    <key>CFBundleExecutable</key>\n"
    "    <string>VelmoraProjects</string>\n"
    "    <key>CFBundleIconFile</key>\n"
    "    <string>velmora-projects.icns</string>\n"
    "    <key>CFBundleIdentifier</key>\n"
    "    <string>com.velmoraprojects</string>\n"
    "    <key>CFBundleName</key>\n"
    "    <string>Velmora Projects</string>\n"
    "    <key>CFBundlePackageType</key>\n"
    "    <string>APPL</string>\n"
    "    <key>CFBundleShortVersionString</key>\n"
    "    <string>1.0.0</string>\n"
    "</dict>\n"
    "</plist>";

// Started by Finder with a bare environment: it puts Homebrew and the usual folders on the
// search path, logs the run, and shows a dialog when the tool fails, since nobody sees its
// output otherwise.
constexpr const char* kLauncher = R"sh(#!/bin/bash
LOG="$HOME/Library/Logs/VelmoraProjects.log"
mkdir -p "$(dirname "$LOG")"
echo "$(date): Launching Velmora Projects" >> "$LOG"
export PATH="/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:$PATH"
DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$DIR/velmora-projects" gui >> "$LOG" 2>&1
CODE=$?
echo "$(date): Velmora Projects exited with code $CODE" >> "$LOG"
if [ "$CODE" -ne 0 ]; then
  osascript -e 'display dialog "Velmora Projects encountered an error. Check ~/Library/Logs/VelmoraProjects.log for details." buttons {"OK"} default button "OK" with icon caution with title "Velmora Projects Error"'
fi
)sh";

// Opens the launcher's log in Console.
constexpr const char* kViewLog = R"sh(#!/bin/bash
open -a Console "$HOME/Library/Logs/VelmoraProjects.log"
)sh";

// Puts the tool on the search path as `projects` once the package is installed.
constexpr const char* kPostinstall = R"sh(#!/bin/bash
mkdir -p /usr/local/bin
ln -sfn "/Applications/Velmora Projects.app/Contents/MacOS/velmora-projects" /usr/local/bin/projects
)sh";

// Image name and edge length; the last image is the source itself.
constexpr std::pair<const char*, int> kIconImages[] = {
    {"icon_16x16.png", 16},       {"icon_16x16@2x.png", 32},    {"icon_32x32.png", 32},
    {"icon_32x32@2x.png", 64},    {"icon_128x128.png", 128},    {"icon_128x128@2x.png", 256},
    {"icon_256x256.png", 256},    {"icon_256x256@2x.png", 512}, {"icon_512x512.png", 512},
};

// For file calls: "Contents/Info.plist" gives "dist/Velmora Projects.app/Contents/Info.plist".
std::string in_bundle(const char* relative) { return std::string(kBundle) + "/" + relative; }
// The same path with the blank escaped, for lines run through the shell.
std::string in_bundle_word(const char* relative) { return std::string(kBundleWord) + "/" + relative; }

}  // namespace

// The gem step needs the Ruby that brew installs, so the first failure returns its status.
int _init_macos() {
  std::cout << "Installing macOS development dependencies...\n";
  for (const char* line : {"brew install ruby", "gem install fpm"})
    if (int status = _step_failure(line, qel::shell(line))) return status;
  std::cout << "Development dependencies installed successfully!\n";
  return 0;
}

// Installs onto the boot volume under sudo.
int _install_macos() {
  const std::string line = std::string("installer -pkg ") + PKG_INSTALLER + " -target /";
  return _step_failure(line, qel::sudoshell(line));
}

// Only these three inputs are checked up front; a missing file used by a later shell step ends the
// recipe at that step.
int _package_macos() {
  if (!_inputs_present({BUILT_TOOL, "projects.png", "build/pkgbuild/distribution.plist"})) return 1;

  // A fresh bundle each run, so nothing staged earlier ships again.
  Directory::Delete(kBundle);
  Directory::Create(in_bundle("Contents/MacOS/"));
  Directory::Create(in_bundle("Contents/Resources/"));

  // Each step needs the ones before it: the first that fails ends the recipe.
  std::vector<std::string> lines = {"mkdir -p build/icon.iconset"};
  for (const auto& [image, size] : kIconImages) {
    std::string edge = std::to_string(size);
    lines.push_back("sips -z " + edge + " " + edge + " projects.png --out build/icon.iconset/" + image);
  }
  lines.push_back("cp projects.png build/icon.iconset/icon_512x512@2x.png");
  // iconutil reads the folder by its .iconset suffix and the image names above.
  lines.push_back("iconutil -c icns build/icon.iconset -o build/velmora-projects.icns");
  lines.push_back("cp build/velmora-projects.icns " + in_bundle_word("Contents/Resources/velmora-projects.icns"));
  lines.push_back("cp dist/velmora-projects " + in_bundle_word("Contents/MacOS/velmora-projects"));
  lines.push_back("chmod +x " + in_bundle_word("Contents/MacOS/velmora-projects"));
  // Run in order; the first nonzero status ends the recipe before the bundle gets its property
  // list and scripts.
  for (const std::string& line : lines)
    if (int status = _step_failure(line, qel::shell(line))) return status;

  _write_file(in_bundle("Contents/Info.plist"), kInfoPlist);
  _write_file(in_bundle("Contents/MacOS/VelmoraProjects"), kLauncher, true);
  _write_file(in_bundle("Contents/MacOS/ViewLog"), kViewLog, true);

  if (std::filesystem::is_directory(GUI_APP_BUNDLE)) {
    std::string copy = in_bundle("Contents/MacOS/velmora_projects.app");
    // _copy_tree merges folders, so the earlier copy goes first to keep removed files out.
    Directory::Delete(copy);
    _copy_tree(GUI_APP_BUNDLE, copy);
  } else {
    std::cout << "WARNING: GUI application not found at " << GUI_APP_BUNDLE
              << "; packaging the tool without the GUI. Build with: projects build\n";
  }

  Directory::Create("build/pkgbuild/scripts/");
  // pkgbuild runs the script named postinstall from the --scripts folder after installing.
  _write_file("build/pkgbuild/scripts/postinstall", kPostinstall, true);

  // The install location is the path the postinstall script links into /usr/local/bin.
  const std::string pkgbuild = R"(pkgbuild --root dist/Velmora\ Projects.app
                --identifier com.velmoraprojects --version 1.0.0
                --install-location /Applications/Velmora\ Projects.app
                --scripts build/pkgbuild/scripts
                velmora-projects.pkg)";
  if (int status = _step_failure("pkgbuild", qel::shell(pkgbuild))) return status;
  // --package-path . lets productbuild find velmora-projects.pkg, which pkgbuild wrote into the
  // current folder.
  const std::string productbuild =
      "productbuild --distribution build/pkgbuild/distribution.plist --package-path . " + std::string(PKG_INSTALLER);
  if (int status = _step_failure("productbuild", qel::shell(productbuild))) return status;
  // A zero status is not taken as proof: the installer file must exist.
  if (!std::filesystem::is_regular_file(PKG_INSTALLER)) {
    std::cout << "Error: productbuild failed (exit status 0): it made no " << PKG_INSTALLER << '\n';
    return 1;
  }
  return 0;
}

}  // namespace cli
