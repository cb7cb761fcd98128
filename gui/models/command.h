#pragma once
// One runnable entry of the GUI: a tool shortcut or one of the project's own commands.

#include <QString>
#include <QStringList>

namespace gui {

struct Command {
  QString name;          // label; for a project command also the tool's sub-command
  QString shellCommand;  // line run through bash in the project folder; empty for "Terminal"
  bool standalone = false;  // runs at once when pressed, never as part of a chain
  QString description;   // one line, shown as the tooltip
  QStringList variants;  // named variants of a project command, beside its default script

  bool operator==(const Command&) const = default;
};

}  // namespace gui
