// velmora_projects as it starts (the same entry), ending at its first frame.
#include "first_frame_probe.h"
#include "host/app_delegate.h"
#include "host/main_app_window.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora Projects"));
  host::AppDelegate delegate(app);
  host::MainAppWindow window;
  FirstFrameProbe probe(&window);
  window.show();
  return QApplication::exec();
}
