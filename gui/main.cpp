/*
 * Builds the application's root widget, a stack of pages whose page at index 0 is rebuilt from the
 * settings whenever they change, with a settings page pushed on top while it is open. _redraw
 * decides whether the first page is kept and refreshed or replaced by the other kind.
 * _openSettings and _closeSettings push and pop that settings page. startApp registers the folder
 * dialog and sets the theme and icon before it creates the root.
 */
#include "gui/main.h"

#include "gui/plugins/plugin_registry.h"
#include "gui/screens/home_screen.h"
#include "gui/screens/setup_screen.h"
#include "gui/services/settings_service.h"
#include "gui/theme/theme.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace gui {

VelmoraProjectsApp::VelmoraProjectsApp(QWidget* parent)
    : QWidget(parent), _settings(SettingsService::load()), _navigator(new QStackedWidget(this)) {
  setWindowTitle(QStringLiteral("Velmora Projects"));
  setMinimumSize(kMinimumSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_navigator);
  // The stack is empty here, so _redraw builds the first page and makes it current.
  _redraw();
}

bool VelmoraProjectsApp::settingsComplete(const Settings& s) {
  return s.dir && ((s.gitHost && s.gitRoot) || (s.hgHost && s.hgRoot));
}

QWidget* VelmoraProjectsApp::_buildHome() {
  // The home screen's button pushes a settings page; the setup screen's callback rereads the
  // settings file, which then decides the first page again.
  if (settingsComplete(_settings)) return new HomeScreen(_settings, [this] { _openSettings(); });
  return new SetupScreen(_settings, [this] { _reload(); });
}

void VelmoraProjectsApp::_redraw() {
  QWidget* first = _navigator->count() > 0 ? _navigator->widget(0) : nullptr;
  const bool complete = settingsComplete(_settings);
  // A changed projects folder shows at once: the home screen lists it anew.
  if (auto* home = qobject_cast<HomeScreen*>(first); home && complete) return home->reload();
  if (qobject_cast<SetupScreen*>(first) && !complete) return;

  QWidget* page = _buildHome();
  _navigator->insertWidget(0, page);
  // Setup is at index 0 and the settings are now complete: the home screen goes in at 0, setup
  // moves to 1. Setup was current, so home becomes current. A settings page that is current on top
  // stays in view.
  if (_navigator->count() == 1 || _navigator->currentWidget() == first) _navigator->setCurrentWidget(page);
  if (first) {
    // The old screen may be the one whose button led here; it goes once that is handled.
    _navigator->removeWidget(first);
    // deleteLater, not delete, lets the callback that led here return first.
    first->deleteLater();
  }
}

void VelmoraProjectsApp::_reload() {
  _settings = SettingsService::load();
  _redraw();
}

void VelmoraProjectsApp::_openSettings() {
  // The page's callbacks close the page itself, which exists only once they are made.
  auto self = std::make_shared<QPointer<QWidget>>();
  auto close = [this, self] {
    if (*self) _closeSettings(*self);
  };
  auto* page = new SetupScreen(
      _settings,
      [this, close] {
        // The first page under the settings page is brought up to date before the settings page
        // closes.
        _reload();
        close();
      },
      close);
  *self = page;
  _navigator->addWidget(page);
  _navigator->setCurrentWidget(page);
}

void VelmoraProjectsApp::_closeSettings(QWidget* page) {
  _navigator->removeWidget(page);
  page->deleteLater();
  // After the removal, the last page left in the stack is shown, which is the first page when no
  // other page is open.
  _navigator->setCurrentIndex(_navigator->count() - 1);
}

VelmoraProjectsApp* startApp() {
  // Runs through the registry, so a throwing registration is reported and startup continues.
  PluginRegistry::registerPlugin(QString::fromLatin1(QtDirectoryPicker::kPackage),
                                 [] { PluginRegistry::setDirectoryPicker(std::make_shared<QtDirectoryPicker>()); });
  Theme::apply(Theme::preferredBrightness());
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
  return new VelmoraProjectsApp;
}

}  // namespace gui
