/*
 * Runs plug-in registrations and keeps the one process-wide folder dialog.
 */
#include "gui/plugins/plugin_registry.h"

#include <exception>
#include <iostream>

namespace gui {
namespace {

// A function-local static: built at first use, then shared by all setters and getters.
std::shared_ptr<DirectoryPicker>& picker() {
  static std::shared_ptr<DirectoryPicker> instance;
  return instance;
}

// Rethrowing the stored exception recovers its message, and types not derived from std::exception
// get a fixed text.
std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

bool PluginRegistry::registerPlugin(const QString& package, const std::function<void()>& registration) {
  try {
    registration();
    return true;
  } catch (...) {
    std::cout << '`' << package.toStdString() << "` threw an error: " << errorText(std::current_exception())
              << ". The app may not function as expected until you remove this plugin from " << kManifest
              << std::endl;
    return false;
  }
}

void PluginRegistry::setDirectoryPicker(std::shared_ptr<DirectoryPicker> instance) { picker() = std::move(instance); }

std::shared_ptr<DirectoryPicker> PluginRegistry::directoryPicker() { return picker(); }

}  // namespace gui
