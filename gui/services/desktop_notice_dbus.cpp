#include "gui/services/desktop_notice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace gui {

bool showDesktopNotice(const QString& summary, const QString& body) {
  static const QString kService = QStringLiteral("org.freedesktop.Notifications");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  // A service that the bus starts on the first call counts as there.
  QDBusConnectionInterface* daemon = bus.interface();
  if (!daemon->isServiceRegistered(kService).value() && !daemon->activatableServiceNames().value().contains(kService))
    return false;
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
  // server's default).
  notify << QCoreApplication::applicationName() << 0u << QString() << summary << body << QStringList()
         << QVariantMap() << -1;
  return bus.send(notify);
}

}  // namespace gui
