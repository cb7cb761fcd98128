#pragma once
// Saving what a terminal shows as plain text: one line of the file a line of the terminal,
// without the colours of the output.
// Thread safety: GUI thread only (reads the controller).

#include "gui/services/terminal_controller.h"

#include <QString>

namespace gui {

// Writes every line of `terminal` to `path`, replacing the file whole or not at all. Throws
// std::system_error naming the file when it cannot be written.
void saveOutput(const TerminalController& terminal, const QString& path);

}  // namespace gui
