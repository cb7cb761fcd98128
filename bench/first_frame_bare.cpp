// A bare Qt window of the host window's size, ending at its first frame: the floor that
// velmora_projects is measured against.
#include "first_frame_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Velmora Projects"));
  window.resize(1120, 740);
  FirstFrameProbe probe(&window);
  window.show();
  return QApplication::exec();
}
