// The screens need a widget application; without a display they draw offscreen.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Also when the test list is read at build time, where nothing sets the platform.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
