#pragma once
// The tool's own lifecycle on Linux: packaging tools from apt and gem, a Debian package
// built from a tree under dist/usr with fpm, or with dpkg-deb where fpm is not there,
// installed with dpkg. Each returns the exit status.

namespace cli {

int _init_linux();
int _install_linux();
int _package_linux();

}  // namespace cli
