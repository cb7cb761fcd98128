#include "host/main_app_window.h"

#include "gui/main.h"
#include "gui/plugins/plugin_registry.h"
#include "host/native_directory_picker.h"

namespace host {

MainAppWindow::MainAppWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Velmora Projects"));
  resize(kInitialSize);
  setMinimumSize(gui::VelmoraProjectsApp::kMinimumSize);

  // Installing the content may ask the window for another size; the frame stays as laid out.
  const QRect frame = geometry();
  setCentralWidget(gui::startApp());
  setGeometry(frame);

  registerPlugins();
}

void MainAppWindow::registerPlugins() {
  gui::PluginRegistry::registerPlugin(QString::fromLatin1(NativeDirectoryPicker::kPackage), [] {
    gui::PluginRegistry::setDirectoryPicker(std::make_shared<NativeDirectoryPicker>());
  });
}

}  // namespace host
