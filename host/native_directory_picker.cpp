#include "host/native_directory_picker.h"

#include <QFileDialog>

namespace host {

void NativeDirectoryPicker::getDirectoryPath(QWidget* parent, Answer answer) {
  // The dialog runs its own event loop, so the window keeps drawing while it is open.
  const QString chosen = QFileDialog::getExistingDirectory(parent, QObject::tr("Projects Directory"));
  answer(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
}

}  // namespace host
