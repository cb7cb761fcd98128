#pragma once
// The small menu of a project command: its default script and named variants to pick from
// (the default first, the chosen one checked), and "Run with arguments…"; and the dialog that
// asks for those arguments.

#include "gui/models/command.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace gui {

struct CommandMenuActions {
  std::function<void(const QString& variant)> onChooseVariant;  // empty: the default script
  std::function<void()> onRunWithArguments;
};

// A new menu, deleted once it closes, for `command` with `chosenVariant` checked.
QMenu* makeCommandMenu(QWidget* parent, const Command& command, const QString& chosenVariant,
                       CommandMenuActions actions);

// Asks for the arguments of one run of `label`, split as the shell would; text that cannot be
// split keeps the dialog open with the reason. `run` gets the words once the user confirms.
void askArguments(QWidget* parent, const QString& label, std::function<void(const QStringList&)> run);

}  // namespace gui
