#pragma once
// The GUI library's entry and its root: the application object that holds the settings
// record and a stack of pages, whose first page is the setup screen until the settings are
// complete and the home screen from then on.

#include "gui/models/settings.h"

#include <QSize>
#include <QWidget>

class QStackedWidget;

namespace gui {

class VelmoraProjectsApp : public QWidget {
  Q_OBJECT

 public:
  // The smallest window that still shows five projects in the sidebar beside the closed
  // console, and fits a 768-pixel-high screen.
  static constexpr QSize kMinimumSize{760, 600};

  // Reads the settings file and shows the first page.
  explicit VelmoraProjectsApp(QWidget* parent = nullptr);

  // Complete: a projects directory and the host and root of Git or of Mercurial. A field
  // counts when it is there at all, even empty.
  static bool settingsComplete(const Settings& settings);

  // The page stack: the first page, with the settings page on top while it is open.
  QStackedWidget* navigator() const { return _navigator; }

 private:
  // The screen for the first page, made anew.
  QWidget* _buildHome();
  // Makes the first page match the settings: the same home or setup screen is kept and
  // redrawn, a screen of the other kind replaces it.
  void _redraw();
  void _reload();
  void _openSettings();
  void _closeSettings(QWidget* page);

  Settings _settings;
  QStackedWidget* _navigator;
};

// The library's entry, run by the host before it shows its window: registers Qt's own
// folder dialog (the host may register the desktop's in its place), gives the application
// its look, and creates the root widget for the host to install.
VelmoraProjectsApp* startApp();

}  // namespace gui
