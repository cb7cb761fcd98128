/*
 * Turns typed text into shell words and builds the line that one run of a command uses, quoting
 * each word that needs it.
 */
#include "gui/services/command_arguments.h"

#include "qel/error.h"
#include "qel/shell/shell_words.h"

#include <QRegularExpression>

namespace gui {

QString shellWord(const QString& text) {
  // Any character outside this set, a space for example, sends the text to `qel::shell_quote`. The
  // empty string never matches, so it is always quoted.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
  return plain.match(text).hasMatch() ? text : QString::fromStdString(qel::shell_quote(text.toStdString()));
}

ArgumentWords splitArguments(const QString& text) {
  ArgumentWords result;
  try {
    for (const std::string& word : qel::posix_split(text.toStdString())) result.words.append(QString::fromStdString(word));
  } catch (const qel::Error& error) {
    // A failed split gives no words at all, only the problem, never a partial list.
    result.words.clear();
    result.problem = QString::fromUtf8(error.what());
  }
  return result;
}

// With a line L, variant "release" and arguments {"-v"}, the name gets " release" and the line
// becomes "L release -- -v". With no arguments, no "--" is added.
Command withVariantAndArguments(const Command& command, const QString& variant, const QStringList& arguments) {
  Command run = command;
  if (!variant.isEmpty()) {
    run.name += u' ' + variant;
    run.shellCommand += u' ' + shellWord(variant);
  }
  if (!arguments.isEmpty()) run.shellCommand += QLatin1String(" --");
  for (const QString& argument : arguments) run.shellCommand += u' ' + shellWord(argument);
  return run;
}

}  // namespace gui
