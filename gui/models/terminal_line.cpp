/*
 * Names each console line type for text output.
 */
#include "gui/models/terminal_line.h"

namespace gui {

QString toString(TerminalLineType type) {
  switch (type) {
    case TerminalLineType::command: return QStringLiteral("TerminalLineType.command");
    case TerminalLineType::stdout: return QStringLiteral("TerminalLineType.stdout");
    case TerminalLineType::stderr: return QStringLiteral("TerminalLineType.stderr");
    case TerminalLineType::info: return QStringLiteral("TerminalLineType.info");
  }
  // Reached only by a value outside the four enumerators; the result is an empty string.
  return {};
}

}  // namespace gui
