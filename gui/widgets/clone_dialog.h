#pragma once
// The dialog that picks a repository of the server to clone. It opens at once, showing that
// the server is being asked and offering Cancel, so the window never waits on a slow server;
// the names come in with setOptions. A filter field (typing anywhere in the dialog goes
// there) narrows a long list; Home and End reach its ends. A name that cannot be a project's
// folder name is shown disabled with the reason, and one already in the projects folder is
// marked: choosing it selects that project instead of cloning it again.

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace gui {

class ListTile;

class CloneDialog : public QDialog {
  Q_OBJECT

 public:
  struct Option {
    QString name;
    std::optional<QString> problem;  // why it cannot be cloned, or nothing
    bool cloned = false;             // already in the projects folder
  };

  explicit CloneDialog(QWidget* parent = nullptr);

  // Leaves the waiting state and offers `options`, in their order.
  void setOptions(const QList<Option>& options);
  bool isWaiting() const { return _waiting; }

  // The chosen option once the dialog was accepted.
  const std::optional<Option>& choice() const { return _choice; }

 protected:
  // Keys on the filter and the names: Home, End, Down, and typing.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _applyFilter();
  QList<ListTile*> _shownTiles() const;

  bool _waiting = true;
  std::optional<Option> _choice;
  QWidget* _busy;
  QLineEdit* _filter;
  QScrollArea* _scroll;
  QVBoxLayout* _rows;
  QLabel* _none;
  QList<QWidget*> _rowWidgets;
  QList<ListTile*> _tiles;
  QList<Option> _options;
};

}  // namespace gui
