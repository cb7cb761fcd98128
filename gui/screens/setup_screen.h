#pragma once
// The first screen while the settings are incomplete, and the settings page later: the
// projects directory and the version-control server (Git or Mercurial), checked and saved.

#include "gui/models/settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace gui {

class OutlinedField;
class SegmentedButton;

class SetupScreen : public QWidget {
  Q_OBJECT

 public:
  // `settings` is shown and, on save, changed in place and written; `onSaved` runs after the
  // file has been written. With `onBack`, the title bar has a back arrow that runs it.
  SetupScreen(Settings& settings, std::function<void()> onSaved, std::function<void()> onBack = {},
              QWidget* parent = nullptr);

  // Why `host` cannot be a server's host: it must be a host name, an address, or either
  // after "user@". Nothing where it can.
  static std::optional<QString> hostProblem(const QString& host);

 protected:
  // Esc leaves the settings page as its back arrow does (there is none on the first setup).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Flags a projects directory that does not exist, with the offer to create it; answers
  // whether it exists.
  bool _checkDirectory();
  void _createDirectory();
  void _pickDirectory();
  void _save();
  // Shows the fields of the chosen family; the other family's fields keep their text.
  void _showFamily();

  Settings& _settings;
  std::function<void()> _onSaved;

  QString _vcs;
  OutlinedField* _dirController;
  OutlinedField* _hgHostController;
  OutlinedField* _hgRootController;
  OutlinedField* _gitHostController;
  OutlinedField* _gitRootController;
  OutlinedField* _gitTokenController;
  OutlinedField* _editorController;
  QWidget* _gitFields;
  QWidget* _hgFields;
  std::function<void()> _onBack;
  QWidget* _dirProblem;
  QLabel* _dirProblemText;
  QLabel* _gitHostProblem;
  QLabel* _hgHostProblem;
};

}  // namespace gui
