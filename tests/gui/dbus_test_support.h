#pragma once
// A private D-Bus session bus (a real dbus-daemon of the test's own) and a stand-in for the
// desktop's notification service on it, which keeps the arguments of every Notify call.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

namespace gui::test {

class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(10000)) return;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateSessionBus() {
    daemon_.kill();
    daemon_.waitForFinished(10000);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when dbus-daemon is not installed or did not start.
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

class NotificationStandIn : public QDBusVirtualObject {
 public:
  // Takes the service's name on the bus at `address`; registered() says whether that worked.
  explicit NotificationStandIn(const QString& address)
      : bus_(QDBusConnection::connectToBus(address, QStringLiteral("notification-stand-in"))) {
    registered_ = bus_.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
                  bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
  }
  ~NotificationStandIn() override {
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-stand-in"));
  }

  bool registered() const { return registered_; }
  // The arguments of every Notify call so far.
  const QList<QVariantList>& notices() const { return notices_; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Notify")) return false;
    notices_.append(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(uint(notices_.size()))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

 private:
  QDBusConnection bus_;
  bool registered_ = false;
  QList<QVariantList> notices_;
};

}  // namespace gui::test
