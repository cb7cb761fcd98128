/*
 * Opens Qt's folder dialog without blocking and hands its result to the answer callback.
 */
#include "gui/plugins/directory_picker.h"

#include <QFileDialog>

namespace gui {

void QtDirectoryPicker::getDirectoryPath(QWidget* parent, Answer answer) {
  auto* dialog = new QFileDialog(parent);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog is the context, so the connection ends with it.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
    const QStringList chosen = dialog->selectedFiles();
    // Cancel, or an empty selection, answers nothing.
    if (result == QDialog::Accepted && !chosen.isEmpty()) answer(chosen.front());
    else answer(std::nullopt);
  });
  dialog->open();
}

}  // namespace gui
