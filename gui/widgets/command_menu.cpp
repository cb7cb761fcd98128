/*
 * Builds a popup menu that deletes itself on close for one command: an exclusive checkable entry
 * for each variant, the default first, and then a run-with-arguments entry. It also wraps the
 * shared text dialog to ask for arguments and split them. Each action calls its callback only when
 * that callback is set.
 */
#include "gui/widgets/command_menu.h"

#include "gui/services/command_arguments.h"
#include "gui/widgets/dialogs.h"

#include <QActionGroup>
#include <QMenu>

namespace gui {

QMenu* makeCommandMenu(QWidget* parent, const Command& command, const QString& chosenVariant,
                       CommandMenuActions actions) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (!command.variants.isEmpty()) {
    auto* group = new QActionGroup(menu);
    QStringList variants = command.variants;
    // The empty string stands for the default, so an empty chosenVariant checks the first entry.
    variants.prepend(QString());
    for (const QString& variant : variants) {
      // The labels read as the command line would: "build", "build release".
      QAction* action = menu->addAction(variant.isEmpty() ? command.name : command.name + u' ' + variant);
      action->setCheckable(true);
      action->setChecked(variant == chosenVariant);
      action->setActionGroup(group);
      // The menu is the context, so these connections end when the menu is deleted.
      QObject::connect(action, &QAction::triggered, menu, [choose = actions.onChooseVariant, variant] {
        if (choose) choose(variant);
      });
    }
    menu->addSeparator();
  }
  QAction* withArguments = menu->addAction(QStringLiteral("Run with arguments…"));
  // Shows Shift+Return beside the entry, the key the grid's keyPressEvent takes for the same run.
  withArguments->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return));
  QObject::connect(withArguments, &QAction::triggered, menu, [run = actions.onRunWithArguments] {
    if (run) run();
  });
  return menu;
}

void askArguments(QWidget* parent, const QString& label, std::function<void(const QStringList&)> run) {
  showTextDialog(
      parent,
      {.title = QStringLiteral("Run %1 with arguments").arg(label),
       .fieldLabel = QStringLiteral("Arguments"),
       .hint = QStringLiteral("--verbose \"two words\""),
       .cancel = QStringLiteral("Cancel"),
       .confirm = QStringLiteral("Run")},
      [run = std::move(run)](std::optional<QString> text) {
        // Cancelled dialogs give no text, and run is not called.
        if (text) run(splitArguments(*text).words);
      },
      [](const QString& text) -> std::optional<QString> {
        // Checked on each submit; a returned message stays on the dialog and keeps it open.
        if (auto problem = splitArguments(text).problem)
          return QStringLiteral("Cannot read the arguments: %1").arg(*problem);
        return std::nullopt;
      });
}

}  // namespace gui
