#pragma once
// The dialog that asks the user for a folder. The App starts with Qt's own dialog; the host
// registers the desktop's native one in its place through the plug-in registry.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace gui {

class DirectoryPicker {
 public:
  // The chosen folder, or nothing when the user cancelled.
  using Answer = std::function<void(std::optional<QString>)>;

  virtual ~DirectoryPicker() = default;

  // Asks for a folder, starting nowhere in particular, over `parent`'s window. The answer
  // may come later, from the event loop; it comes exactly once.
  virtual void getDirectoryPath(QWidget* parent, Answer answer) = 0;
};

// Qt's own folder dialog, drawn by Qt on every platform and opened without blocking.
class QtDirectoryPicker : public DirectoryPicker {
 public:
  static constexpr const char* kPackage = "velmora_qt_directory_picker";
  void getDirectoryPath(QWidget* parent, Answer answer) override;
};

}  // namespace gui
