// velmora_projects: the desktop host of the Velmora Projects GUI.

#include "host/app_delegate.h"
#include "host/main_app_window.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora Projects"));
  host::AppDelegate delegate(app);
  host::MainAppWindow window;
  window.show();
  return QApplication::exec();
}
