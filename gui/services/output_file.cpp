#include "gui/services/output_file.h"

#include "qel/utilities/atomic_file.h"

#include <filesystem>

namespace gui {

void saveOutput(const TerminalController& terminal, const QString& path) {
  // The controller keeps the colours apart from the text, so its text is already plain.
  qel::utilities::AtomicFile file(std::filesystem::path(path.toStdU16String()));
  QByteArray chunk;
  terminal.visitLines(0, [&](qsizetype, const QString& line) {
    chunk += line.toUtf8();
    chunk += '\n';
    if (chunk.size() >= (1 << 20)) {
      file.write(std::string_view(chunk.constData(), size_t(chunk.size())));
      chunk.clear();
    }
    return true;
  });
  file.write(std::string_view(chunk.constData(), size_t(chunk.size())));
  file.commit();
}

}  // namespace gui
