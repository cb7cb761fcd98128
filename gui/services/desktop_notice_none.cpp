#include "gui/services/desktop_notice.h"

namespace gui {

// No notification service is reached on this system; the window's own alert remains.
bool showDesktopNotice(const QString&, const QString&) { return false; }

}  // namespace gui
