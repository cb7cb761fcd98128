/*
 * Watches the view's viewport through an event filter and finds the link under the pointer: the
 * row under it gives a place in a line, its x gives a column, and findOutputLinks is asked about
 * that line's shown text. The hovered link is kept in _hovered. Each change sets the pointer shape
 * and emits hoveredChanged, which repaints the Underline overlay. A left press on a link is
 * remembered, and the link opens only when the release lands on the same link with no text
 * selected. Web addresses go to the desktop's browser, and files go to an editor command started
 * detached in the folder given to setContext.
 */
#include "gui/widgets/terminal_links.h"

#include "gui/services/project_service.h"
#include "gui/widgets/message_bar.h"
#include "gui/widgets/terminal_line_model.h"
#include "gui/widgets/terminal_line_view.h"

#include "qel/error.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QUrl>

#include <cmath>
#include <utility>

namespace gui {
namespace {

const QColor kLinkLine(0x8a, 0xb4, 0xf8);

// Drawn over the list, transparent to the pointer: the line under the hovered link, on each
// row the link takes.
class Underline : public QWidget {
 public:
  // A child of the viewport, so it lies over the rows; the event filter keeps it the viewport's
  // size.
  Underline(const TerminalLinks& links, TerminalLineView* view, TerminalLineModel* lines)
      : QWidget(view->viewport()), _links(links), _view(view), _lines(lines) {
    // Presses and moves pass through to the viewport beneath, so the view and the filter still
    // receive them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& hovered = _links.hovered();
    // A hovered line past the lines the model now holds draws nothing.
    if (!hovered || hovered->line >= _lines->lineCount()) return;
    QPainter painter(this);
    painter.setPen(QPen(kLinkLine, 1));
    const qreal advance = _view->charWidth();
    const OutputLink& link = hovered->link;
    // A link cut over several rows runs from the row of its first character to the row of its last
    // (`to` is one past the end, hence `to - 1`).
    const qsizetype first = _lines->rowOf({hovered->line, link.from});
    const qsizetype last = _lines->rowOf({hovered->line, link.to - 1});
    for (qsizetype row = first; row <= last && row < _lines->rowCount(); ++row) {
      const TextPosition place = _lines->placeOf(int(row));
      // Clips the link to this row's columns. For example, a row starting at column 80 with 80
      // columns and a link from 70 to 95 give from = 0 and to = 15.
      const int from = std::max(link.from, place.column) - place.column;
      const int to = std::min(link.to, place.column + _lines->columns()) - place.column;
      const QRect rect = _view->visualRect(_lines->index(int(row)));
      // Rows with nothing of the link, or off screen, are skipped.
      if (to <= from || !rect.intersects(this->rect())) continue;
      const qreal y = rect.bottom() - 2.5;
      painter.drawLine(QPointF(from * advance, y), QPointF(to * advance, y));
    }
  }

 private:
  const TerminalLinks& _links;
  TerminalLineView* _view;
  TerminalLineModel* _lines;
};

}  // namespace

TerminalLinks::TerminalLinks(TerminalLineView* view, TerminalLineModel* lines)
    : QObject(view), _view(view), _viewport(view->viewport()), _lines(lines),
      _underline(new Underline(*this, view, lines)) {
  // Without tracking, moves would arrive only while a button is held, and hovering would find
  // nothing.
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  _underline->resize(view->viewport()->size());
  connect(this, &TerminalLinks::hoveredChanged, _underline, qOverload<>(&QWidget::update));
  // Output moving under a still pointer: what it points at is looked for again.
  auto again = [this] { _setHovered(_linkAt(_viewport->mapFromGlobal(QCursor::pos()))); };
  // Scrolling moves other rows under a pointer that has not moved.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, again);
  // After a reset, the kept line number need not point at the same text, so the hover is dropped.
  connect(lines, &QAbstractItemModel::modelReset, this, [this] { _setHovered(std::nullopt); });
}

void TerminalLinks::setContext(const QString& folder, const QString& editorCommand) {
  _folder = folder;
  _editorCommand = editorCommand;
}

QString TerminalLinks::defaultEditorCommand() {
  // The editor among the tool shortcuts, called by its program's name, at the line and
  // column.
  for (const Command& tool : ProjectService::getInternalCommands()) {
    if (tool.name != u"VSCode") continue;
    // The first word of the tool's shell command is the program. For example, "code -n" gives
    // "code --goto {file}:{line}:{col}".
    const QString program = tool.shellCommand.section(u' ', 0, 0);
    return program + QLatin1String(" --goto {file}:{line}:{col}");
  }
  // Without that tool, a program named code is called.
  return QStringLiteral("code --goto {file}:{line}:{col}");
}

std::optional<TerminalLinks::Hovered> TerminalLinks::_linkAt(QPoint point) const {
  if (!_viewport->rect().contains(point)) return std::nullopt;
  const QModelIndex index = _view->indexAt(point);
  if (!index.isValid()) return std::nullopt;
  const TextPosition place = _lines->placeOf(index.row());
  // The offset in the row is x divided by the character width, rounded down. For example, x = 25
  // with width 8 gives 3; a place left or right of the row's columns is no link.
  const int offset = int(std::floor(point.x() / _view->charWidth()));
  if (offset < 0 || offset >= _lines->columns()) return std::nullopt;
  // Adding the row's first column turns the row offset into a column of the whole line.
  const int column = place.column + offset;
  // Links are found again in the shown text on every call; `from` is included, `to` is not.
  for (const OutputLink& link : findOutputLinks(_lines->displayText(place.line), _folder))
    if (link.from <= column && column < link.to) return Hovered{place.line, link};
  return std::nullopt;
}

void TerminalLinks::_setHovered(std::optional<Hovered> hovered) {
  // Equal when both are empty or both name the same link on the same line. Then the pointer shape,
  // the signal and the repaint are skipped on each small move.
  const bool same = hovered.has_value() == _hovered.has_value() &&
                    (!hovered || (hovered->line == _hovered->line && hovered->link == _hovered->link));
  if (same) return;
  _hovered = std::move(hovered);
  // The I-beam otherwise, for selecting text.
  _viewport->setCursor(_hovered ? Qt::PointingHandCursor : Qt::IBeamCursor);
  emit hoveredChanged();
}

bool TerminalLinks::eventFilter(QObject* watched, QEvent* event) {
  // Compared with the pointer kept at the start: the viewport is still sending its own events
  // while the view around it is being taken down, when the view can no longer be asked.
  if (watched != _viewport) return false;
  switch (event->type()) {
    case QEvent::Resize: _underline->resize(_viewport->size()); break;
    case QEvent::Leave: _setHovered(std::nullopt); break;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // While a drag selects text, nothing is a link.
      _setHovered(mouse->buttons() ? std::nullopt : _linkAt(mouse->position().toPoint()));
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left press on a link is kept; any other press forgets an earlier one.
      _pressed = mouse->button() == Qt::LeftButton ? _linkAt(mouse->position().toPoint()) : std::nullopt;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !_pressed) break;
      // The press is forgotten whatever follows, so a later release with no press of its own opens
      // nothing.
      const Hovered pressed = *std::exchange(_pressed, std::nullopt);
      const std::optional<Hovered> released = _linkAt(mouse->position().toPoint());
      // A drag that selected text ends with text selected, so its release opens nothing even over
      // the pressed link.
      if (released && released->line == pressed.line && released->link == pressed.link && !_view->hasSelectedText())
        _open(pressed.link);
      break;
    }
    default: break;
  }
  return false;
}

void TerminalLinks::_open(const OutputLink& link) {
  if (link.kind == OutputLink::Kind::url) {
    if (!QDesktopServices::openUrl(QUrl(link.target)))
      MessageBar::showMessage(_view, QStringLiteral("No browser could open %1").arg(link.target));
    return;
  }
  // A blank or all-space editor command falls back to the default.
  const QString command = _editorCommand.trimmed().isEmpty() ? defaultEditorCommand() : _editorCommand;
  QStringList arguments;
  try {
    // A command editorArguments cannot read throws qel::Error; the message bar shows why, and
    // nothing starts.
    arguments = editorArguments(command, link);
  } catch (const qel::Error& error) {
    MessageBar::showMessage(_view, QStringLiteral("The editor command cannot be read: %1").arg(error.what()));
    return;
  }
  // The first argument is the program, and the rest are passed to it.
  const QString program = arguments.takeFirst();
  // Started detached, with the context folder as its working directory.
  if (!QProcess::startDetached(program, arguments, _folder))
    MessageBar::showMessage(_view, QStringLiteral("%1 could not be started").arg(program));
}

}  // namespace gui
