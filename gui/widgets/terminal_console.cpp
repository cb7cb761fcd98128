#include "gui/widgets/terminal_console.h"

#include "gui/widgets/busy_spinner.h"
#include "gui/widgets/button.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_find_bar.h"
#include "gui/widgets/terminal_line_model.h"
#include "gui/widgets/terminal_line_view.h"
#include "gui/widgets/terminal_search.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace gui {
namespace {

const QColor kPanel(0x1a, 0x1a, 0x2e);
const QColor kBorder(0x33, 0x33, 0x55);
const QColor kHeaderGrey(0x9e, 0x9e, 0x9e);
const QColor kStopRed(0xff, 0x8a, 0x80);
const QColor kSpinnerGreen(0x00, 0xe6, 0x76);
const QColor kScrollHandle(0x44, 0x44, 0x6a);
const QColor kScrollHandleActive(0x5a, 0x5a, 0x88);

QFont monospace() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(12);
  font.setStyleHint(QFont::Monospace);
  return font;
}

// Line height 1.4 of the 12-pixel font.
constexpr int kRowHeight = 17;

// Draws one row's text in its colour, over the marks of selection and matches.
class LineDelegate : public QAbstractItemDelegate {
 public:
  explicit LineDelegate(QObject* parent) : QAbstractItemDelegate(parent), _font(monospace()) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->setFont(_font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, kRowHeight}; }

 private:
  QFont _font;
};

QLabel* headerLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kHeaderGrey);
  label->setPalette(palette);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QToolButton* stopButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("Stop"));
  button->setToolTip(QStringLiteral("Stop the command (Ctrl+.)"));
  button->setIcon(glyphIcon(Glyph::stop, kStopRed, 12));
  button->setIconSize(QSize(12, 12));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(22);
  QFont font = button->font();
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  button->setFont(font);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, kStopRed);
  button->setPalette(palette);
  return button;
}

// An action of `owner` that `shortcut` triggers anywhere in its window.
QAction* windowShortcut(QWidget* owner, const QKeySequence& shortcut) {
  auto* action = new QAction(owner);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(action);
  return action;
}

}  // namespace

QColor TerminalConsole::_lineColor(TerminalLineType type) {
  switch (type) {
    case TerminalLineType::command: return QColor(0x00, 0xe6, 0x76);  // green accent 400
    case TerminalLineType::stdout: return QColor(0xe0, 0xe0, 0xe0);   // grey 300
    case TerminalLineType::stderr: return QColor(0xff, 0x8a, 0x80);   // red accent 100
    case TerminalLineType::info: return QColor(0x81, 0xd4, 0xfa);     // light blue 200
  }
  return QColor(0xe0, 0xe0, 0xe0);
}

TerminalConsole::TerminalConsole(TerminalController& controller, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _arrow(new IconView(Glyph::arrowUp, 16)),
      _running(new QWidget),
      _stop(stopButton(nullptr)),
      _count(headerLabel(QString(), 11, QFont::Normal, nullptr)),
      _clear(makeIconButton(Glyph::clear, 14, 24, QStringLiteral("Clear"), nullptr, kHeaderGrey)),
      _header(new QWidget(this)),
      _list(new TerminalLineView(kRowHeight, this)),
      _model(new TerminalLineModel(controller, &TerminalConsole::_lineColor, this)),
      _search(new TerminalSearch(controller, this)),
      _findBar(new TerminalFindBar(*_search)),
      _heightAnimation(this, "panelHeight") {
  setFixedHeight(kClosedHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  _header->setFixedHeight(kClosedHeight);
  _header->setCursor(Qt::PointingHandCursor);
  _header->installEventFilter(this);
  auto* header = new QHBoxLayout(_header);
  header->setContentsMargins(12, 0, 12, 0);
  header->setSpacing(0);
  _arrow->setParent(_header);
  _arrow->setColor(kHeaderGrey);
  header->addWidget(_arrow);
  header->addSpacing(6);
  header->addWidget(headerLabel(QStringLiteral("Terminal"), 12, QFont::Medium, _header));
  header->addSpacing(8);
  // While a run goes on: the spinner, then Stop.
  _running->setParent(_header);
  auto* running = new QHBoxLayout(_running);
  running->setContentsMargins(0, 0, 0, 0);
  running->setSpacing(8);
  _stop->setParent(_running);
  running->addWidget(new BusySpinner(10, kSpinnerGreen, _running));
  running->addWidget(_stop);
  connect(_stop, &QToolButton::clicked, &_controller, &TerminalController::stop);
  _count->setParent(_header);
  header->addWidget(_running);
  header->addWidget(_count);
  header->addStretch(1);
  _findBar->setParent(_header);
  header->addWidget(_findBar);
  header->addSpacing(8);
  _clear->setParent(_header);
  QPalette clearPalette = _clear->palette();
  clearPalette.setColor(QPalette::ButtonText, kHeaderGrey);
  _clear->setPalette(clearPalette);
  header->addWidget(_clear);
  connect(_clear, &QToolButton::clicked, this, [this] { _controller.clear(); });

  _list->setLineModel(_model);
  _list->setSearch(_search);
  _list->setFont(monospace());
  _list->setItemDelegate(new LineDelegate(_list));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setFocusPolicy(Qt::ClickFocus);
  // The panel shows through the list; its scroll bar is a shade of the panel.
  _list->viewport()->setAutoFillBackground(false);
  QPalette listPalette = _list->palette();
  listPalette.setColor(QPalette::Mid, kScrollHandle);
  listPalette.setColor(QPalette::Dark, kScrollHandleActive);
  _list->setPalette(listPalette);
  _list->viewport()->installEventFilter(this);
  _list->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(tr("Copy"), _list);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &TerminalConsole::_copySelection);
  auto* selectAll = new QAction(tr("Select All"), _list);
  selectAll->setShortcut(QKeySequence::SelectAll);
  selectAll->setShortcutContext(Qt::WidgetShortcut);
  connect(selectAll, &QAction::triggered, _list, &TerminalLineView::selectAllText);
  _list->addActions({copy, selectAll});
  _list->hide();

  connect(windowShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_Period)), &QAction::triggered, this, [this] {
    if (_controller.isRunning()) _controller.stop();
  });
  connect(windowShortcut(this, QKeySequence::Find), &QAction::triggered, this, &TerminalConsole::_openFind);
  connect(_findBar, &TerminalFindBar::needleChanged, this, [this](const QString& needle) {
    const QModelIndex top = _list->indexAt(QPoint(0, 0));
    _search->find(needle, top.isValid() ? _model->placeOf(top.row()).line : 0);
  });
  connect(_findBar, &TerminalFindBar::closed, this, &TerminalConsole::_closeFind);
  connect(_search, &TerminalSearch::changed, _list->viewport(), qOverload<>(&QWidget::update));
  connect(_search, &TerminalSearch::currentChanged, this, [this] {
    const TerminalSearch::Match match = _search->match(*_search->current());
    _list->showPosition({match.line, match.column});
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 1, 0, 0);
  column->setSpacing(0);
  column->addWidget(_header);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 4);
  body->addWidget(_list);
  column->addLayout(body, 1);

  _heightAnimation.setDuration(200);
  _heightAnimation.setEasingCurve(QEasingCurve::InOutCubic);
  _scrollAnimation.setStartValue(0.0);
  _scrollAnimation.setEndValue(1.0);
  connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
    QScrollBar* bar = _list->verticalScrollBar();
    bar->setValue(_scrollStart + int(std::lround((bar->maximum() - _scrollStart) * progress.toDouble())));
  });
  connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &TerminalConsole::_measureShown);
  _scrollAnimation.setDuration(100);
  _scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);

  _frame.setSingleShot(true);
  _frame.callOnTimeout(this, &TerminalConsole::_redraw);
  _sinceFrame.start();
  connect(&_controller, &TerminalController::changed, this, &TerminalConsole::_onChanged);
  _seenLines = _controller.lineCount();
  _model->sync(false);
  _updateHeader();
}

void TerminalConsole::_onChanged() {
  const qsizetype lines = _controller.lineCount();
  if (lines < _seenLines) _cleared = true;
  _seenLines = lines;
  if (_expanded) _scrollWanted = true;
  if (!_frame.isActive()) _frame.start(int(std::max<qint64>(0, kFrameMs - _sinceFrame.elapsed())));
}

void TerminalConsole::_redraw() {
  _sinceFrame.restart();
  const bool cleared = std::exchange(_cleared, false);
  _model->sync(cleared);
  if (cleared) _list->clearTextSelection();
  _search->sync(cleared);
  _updateHeader();
  if (std::exchange(_scrollWanted, false) && _expanded && _list->isVisible() && !_holdsPosition()) _scrollToEnd();
  else _measureShown();
}

bool TerminalConsole::_holdsPosition() const {
  return _list->isSelecting() || (_findBar->isVisible() && _search->current());
}

void TerminalConsole::_openFind() {
  if (!_expanded) _toggle();
  _findBar->open();
}

void TerminalConsole::_closeFind() {
  _search->find(QString(), 0);
  _list->setFocus(Qt::OtherFocusReason);
}

void TerminalConsole::_measure(int firstRow, int lastRow) {
  // Measuring adds rows, which may move the scroll bar, which asks for a measure again.
  if (_measuring) return;
  _measuring = true;
  _model->measure(firstRow, lastRow);
  _measuring = false;
}

void TerminalConsole::_measureShown() {
  if (!_list->isVisible()) return;
  const int top = _list->verticalScrollBar()->value() / kRowHeight;
  _measure(top, top + _list->viewport()->height() / kRowHeight + 1);
}

void TerminalConsole::_scrollToEnd() {
  // The last screenful is measured first, so that the end is where it will stay.
  const int rows = _model->rowCount();
  _measure(rows - _list->viewport()->height() / kRowHeight - 1, rows - 1);
  // While output keeps coming, every frame lands at the end: a new animation each frame
  // would only add a second repaint per frame to what the eye cannot follow anyway.
  QScrollBar* bar = _list->verticalScrollBar();
  if (_scrollAnimation.state() == QAbstractAnimation::Running) {
    _scrollAnimation.stop();
    bar->setValue(bar->maximum());
    return;
  }
  _scrollStart = bar->value();
  _scrollAnimation.start();
}

void TerminalConsole::_updateHeader() {
  const qsizetype lines = _controller.lineCount();
  const bool running = _controller.isRunning();
  _arrow->setGlyph(_expanded ? Glyph::arrowDown : Glyph::arrowUp);
  _running->setVisible(running);
  _count->setVisible(!running && !_expanded && lines > 0);
  _count->setText(QStringLiteral("%1 lines").arg(lines));
  _clear->setVisible(lines > 0);
}

void TerminalConsole::_toggle() {
  _expanded = !_expanded;
  // The find bar goes with the list it finds in.
  if (!_expanded && _findBar->isVisible()) _findBar->dismiss();
  _list->setVisible(_expanded);
  if (_expanded) _fitColumns();
  _heightAnimation.stop();
  _heightAnimation.setStartValue(height());
  _heightAnimation.setEndValue(_expanded ? kOpenHeight : kClosedHeight);
  _heightAnimation.start();
  _updateHeader();
}

void TerminalConsole::setPanelHeight(int height) { setFixedHeight(height); }

void TerminalConsole::_fitColumns() {
  const qreal advance = _list->charWidth();
  const int width = _list->viewport()->width();
  if (width <= 0) return;
  QScrollBar* bar = _list->verticalScrollBar();
  const bool atEnd = bar->value() == bar->maximum();
  if (_model->setColumns(int(std::floor(width / advance)))) {
    _list->doItemsLayout();
    // Re-cutting the lines moves every row; a view that followed the end keeps following it.
    if (atEnd) bar->setValue(bar->maximum());
  }
  _measureShown();
}

void TerminalConsole::_copySelection() {
  const QString text = _list->selectedText();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

bool TerminalConsole::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _header && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && _header->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    _toggle();
    return true;
  }
  if (watched == _list->viewport() && event->type() == QEvent::Resize) _fitColumns();
  return QWidget::eventFilter(watched, event);
}

void TerminalConsole::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPanel);
  painter.fillRect(QRect(0, 0, width(), 1), kBorder);
}

}  // namespace gui
