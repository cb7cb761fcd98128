#pragma once
// The main window: it installs the App's root widget as its content without changing its own
// frame, and registers the host's plug-ins before it is first shown.

#include <QMainWindow>
#include <QSize>

namespace host {

class MainAppWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize kInitialSize{1120, 740};

  explicit MainAppWindow(QWidget* parent = nullptr);

 private:
  static void registerPlugins();
};

}  // namespace host
