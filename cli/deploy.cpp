/*
 * Uploads the platform's installer. The installer is chosen by platform first, so an unsupported
 * platform stops before the settings are read. Then deploy_host and deploy_dir are taken from the
 * settings, the installer file is checked, and scp is run directly. A bad or empty setting, a
 * missing input or an scp that cannot start ends the command with a message.
 */
#include "cli/deploy.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/config.h"
#include "cli/dist_layout.h"
#include "cli/recipe_files.h"
#include "qel/shell/process.h"
#include "qel/shell/windows_command_line.h"

namespace cli {
namespace {

// An empty value counts as absent, so deploy_host: '' gets the same error as a missing key.
std::optional<std::string> non_empty(std::optional<std::string> value) {
  return value && !value->empty() ? value : std::nullopt;
}

}  // namespace

int _deploy(qel::Platform platform) {
  const char* installer = nullptr;
  switch (platform) {
    case qel::Platform::Windows: installer = WINDOWS_INSTALLER; break;
    case qel::Platform::Linux: installer = DEB_INSTALLER; break;
    case qel::Platform::MacOS: installer = PKG_INSTALLER; break;
    case qel::Platform::Other:
      std::cout << "Error: Unsupported platform\n";
      return 1;
  }

  const nlohmann::json cfg = yaml().Load();
  std::optional<std::string> host, dir;
  try {
    host = non_empty(setting_text(cfg, "deploy_host"));
    dir = non_empty(setting_text(cfg, "deploy_dir"));
  } catch (const SettingsError& e) {
    // The SettingsError text is the whole line to show, so it is printed without a prefix.
    std::cout << e.what() << '\n';
    return 1;
  }
  if (!host || !dir) {
    std::cout << "Error: set deploy_host and deploy_dir in " << yaml().Path() << '\n';
    return 1;
  }
  if (!_inputs_present({installer})) return 1;

  // Into the folder, under the installer's own name. Started directly, so that no value from
  // the settings passes through a shell.
  std::string destination = *host + ":" + *dir + (dir->ends_with('/') ? "" : "/");
  // Example: host "build" and dir "/srv/pkg" give the destination "build:/srv/pkg/"; the trailing
  // slash is added only where it is missing.
  const std::vector<std::string> argv = {"scp", "./" + std::string(installer), destination};
  int status = 0;
  try {
    status = qel::run_process({.argv = argv}).status;
  } catch (const qel::SpawnError& e) {
    std::cerr << "Error: cannot start " << e.what() << '\n';
    // The status printed for the shell comes from the error itself.
    return e.shell_status();
  }
  return _step_failure("scp", status);
}

}  // namespace cli
