#pragma once
// A project command as one run asks for it: the variant chosen on its chip and the arguments
// typed for it, each reaching the tool as a word of its own.
// Thread safety: safe (pure functions).

#include "gui/models/command.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace gui {

// `text` as one literal shell word, left bare where no character of it means anything to the
// shell, so that ordinary names read as they are typed.
QString shellWord(const QString& text);

// Arguments typed as on a shell's command line, split into words by its quoting rules
// (blanks separate; '…', "…" and \ quote), without expansions.
struct ArgumentWords {
  QStringList words;
  std::optional<QString> problem;  // why the text cannot be split (an unclosed quote)
};
ArgumentWords splitArguments(const QString& text);

// `command` with `variant` (none: the default script) and `arguments` put on its line; its
// name shows the variant ("build release"). Arguments follow a "--", so that the tool hands
// options among them to the script instead of reading them itself.
Command withVariantAndArguments(const Command& command, const QString& variant, const QStringList& arguments = {});

}  // namespace gui
