#pragma once
// A notice on the desktop, through its notification service (on Linux and the BSDs,
// org.freedesktop.Notifications on the session bus). Where the desktop has none, nothing is
// shown and nothing waits.
// Thread safety: GUI thread only.

#include <QString>

namespace gui {

// Asks the desktop to show `summary` and `body` under the application's name; false when no
// notification service is there to ask. The call does not wait for the service's answer.
bool showDesktopNotice(const QString& summary, const QString& body);

}  // namespace gui
