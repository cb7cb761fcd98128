#pragma once
// The tool's own lifecycle on Windows: the packaging tools are installed by hand, the
// installer is built with Inno Setup and run silently. Each returns the exit status.

namespace cli {

int _init_windows();
int _install_windows();
int _package_windows();

}  // namespace cli
