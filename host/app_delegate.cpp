/*
 * Hands the application the delegate's answer on quitting after the last window closes.
 */
#include "host/app_delegate.h"

#include <QApplication>

namespace host {

AppDelegate::AppDelegate(QApplication& app) {
  app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

}  // namespace host
