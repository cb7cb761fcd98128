#pragma once
// The desktop's own folder dialog, which the host provides to the App in place of Qt's.

#include "gui/plugins/directory_picker.h"

namespace host {

class NativeDirectoryPicker : public gui::DirectoryPicker {
 public:
  static constexpr const char* kPackage = "velmora_directory_picker";
  void getDirectoryPath(QWidget* parent, Answer answer) override;
};

}  // namespace host
