#pragma once
// The tool's own lifecycle on macOS: fpm from Homebrew's Ruby, the application bundle
// "Velmora Projects.app" with its launcher, and an installer package made with pkgbuild and
// productbuild. Each returns the exit status.

namespace cli {

int _init_macos();
int _install_macos();
int _package_macos();

}  // namespace cli
