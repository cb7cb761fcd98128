#pragma once
// Where the App finds the services that the program hosting it provides. A plug-in
// registers under its package name; one whose registration fails is reported and left out,
// and the application starts without it.

#include "gui/plugins/directory_picker.h"

#include <QString>

#include <functional>
#include <memory>

namespace gui {

class PluginRegistry {
 public:
  // The file that lists the plug-ins built into the host, named in the failure line so that
  // the user knows where to take a broken one out.
  static constexpr const char* kManifest = "host/CMakeLists.txt";

  // Runs `registration` for `package`. When it throws, prints one line to standard output,
  // "`<package>` threw an error: <error>. The app may not function as expected until you
  // remove this plugin from <manifest>", and answers false.
  static bool registerPlugin(const QString& package, const std::function<void()>& registration);

  // The folder dialog; the last one set wins. Empty until one is set.
  static void setDirectoryPicker(std::shared_ptr<DirectoryPicker> picker);
  static std::shared_ptr<DirectoryPicker> directoryPicker();
};

}  // namespace gui
