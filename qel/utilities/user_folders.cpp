/*
 * Finds the user's configuration folder from environment variables, throwing qel::Error where a
 * variable it needs is unset or empty.
 */
#include "qel/utilities/user_folders.h"

#include <cstdlib>
#include <string>

#include "qel/error.h"

namespace qel::utilities {

namespace {

std::filesystem::path required_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) throw Error(std::string(name) + " is not set: there is no folder for the user's configuration");
  return value;
}

}  // namespace

std::filesystem::path user_config_folder(Platform platform) {
  if (platform == Platform::Windows) return required_variable("APPDATA");
  // A relative XDG_CONFIG_HOME is ignored and falls through to HOME/.config.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) return xdg;
  return required_variable("HOME") / ".config";
}

}  // namespace qel::utilities
