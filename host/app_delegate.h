#pragma once
// The application-wide answers of the host: the application ends when its last window
// closes, and its saved window state may be restored securely.

#include <QObject>

class QApplication;

namespace host {

class AppDelegate : public QObject {
  Q_OBJECT

 public:
  // Gives `app` the answers below.
  explicit AppDelegate(QApplication& app);

  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  // Asked by macOS of the application; Qt's own Cocoa delegate gives the platform this answer.
  bool applicationSupportsSecureRestorableState() const { return true; }
};

}  // namespace host
