#pragma once
// The first screen while the settings are incomplete, and the settings page later: the
// projects directory and the version-control server (Git or Mercurial), checked and saved.

#include "gui/models/settings.h"

#include <QString>
#include <QWidget>

#include <functional>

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

 private:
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
  QWidget* _gitFields;
  QWidget* _hgFields;
};

}  // namespace gui
