// The GUI's reader of the tool's help screen over any output: each command it finds is one
// word, and the shell line that runs it reads back as the tool and exactly that word, so a
// hostile name cannot change what the line does; the variants read from the command listing
// are plain words.

#include "gui/services/project_service.h"
#include "qel/error.h"
#include "qel/shell/shell_words.h"
#include "tests/fuzz/fuzz_support.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<gui::Command> commands = gui::ProjectService::parseHelp(output, QStringLiteral("projects"));
  // The same output read as the tool's command listing gives each command plain variants.
  gui::ProjectService::addVariants(commands, output);
  for (const gui::Command& command : commands)
    for (const QString& variant : command.variants)
      fuzz::require(!variant.isEmpty() && !variant.contains(u'/') && !variant.contains(u'\t') && !variant.contains(u'\n'),
                    "a variant that is empty or holds a separator");
  for (const gui::Command& command : commands) {
    fuzz::require(!command.name.isEmpty(), "a command without a name");
    fuzz::require(!command.description.isEmpty(), "a command without a description");
    std::vector<std::string> words;
    try {
      words = qel::posix_split(command.shellCommand.toStdString());
    } catch (const qel::Error&) {
      fuzz::require(false, "a command's shell line does not split");
    }
    fuzz::require(words == std::vector<std::string>{"projects", command.name.toStdString()},
                  "a command's shell line is not the tool and its name");
  }
  return 0;
}
