#pragma once
// The links in the terminal console's output: underlined while the pointer is over them, and
// opened by a click (not by the end of a drag that selects text). A file opens in the editor
// that the settings name, a web address in the desktop's browser.

#include "gui/services/output_links.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

namespace gui {

class TerminalLineModel;
class TerminalLineView;

class TerminalLinks : public QObject {
  Q_OBJECT

 public:
  TerminalLinks(TerminalLineView* view, TerminalLineModel* lines);

  // Relative paths are taken from `folder`; files open with `editorCommand` (see
  // editorArguments), or with defaultEditorCommand() where it is empty.
  void setContext(const QString& folder, const QString& editorCommand);

  // The editor command line of the editor among the tool shortcuts.
  static QString defaultEditorCommand();

  // The link under the pointer, with the line it is on.
  struct Hovered {
    qsizetype line;
    OutputLink link;
  };
  const std::optional<Hovered>& hovered() const { return _hovered; }

 signals:
  void hoveredChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<Hovered> _linkAt(QPoint point) const;
  void _setHovered(std::optional<Hovered> hovered);
  void _open(const OutputLink& link);

  TerminalLineView* _view;
  QWidget* _viewport;  // the view's, whose events this reads
  TerminalLineModel* _lines;
  QWidget* _underline;
  QString _folder;
  QString _editorCommand;
  std::optional<Hovered> _hovered;
  std::optional<Hovered> _pressed;
};

}  // namespace gui
