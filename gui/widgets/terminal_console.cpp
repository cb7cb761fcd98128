#include "gui/widgets/terminal_console.h"

#include "gui/widgets/busy_spinner.h"
#include "gui/widgets/button.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_line_model.h"
#include "gui/widgets/terminal_line_view.h"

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
const QColor kSelection(0x3a, 0x3a, 0x66);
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

// Draws one row: its text in its colour, on the selection colour when selected.
class LineDelegate : public QAbstractItemDelegate {
 public:
  explicit LineDelegate(QObject* parent) : QAbstractItemDelegate(parent), _font(monospace()) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, kSelection);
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
      _spinner(new BusySpinner(10, kSpinnerGreen)),
      _count(headerLabel(QString(), 11, QFont::Normal, nullptr)),
      _clear(makeIconButton(Glyph::clear, 14, 24, QStringLiteral("Clear"), nullptr, kHeaderGrey)),
      _header(new QWidget(this)),
      _list(new TerminalLineView(kRowHeight, this)),
      _model(new TerminalLineModel(controller, &TerminalConsole::_lineColor, this)),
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
  _spinner->setParent(_header);
  _count->setParent(_header);
  header->addWidget(_spinner);
  header->addWidget(_count);
  header->addStretch(1);
  _clear->setParent(_header);
  QPalette clearPalette = _clear->palette();
  clearPalette.setColor(QPalette::ButtonText, kHeaderGrey);
  _clear->setPalette(clearPalette);
  header->addWidget(_clear);
  connect(_clear, &QToolButton::clicked, this, [this] { _controller.clear(); });

  _list->setModel(_model);
  _list->setItemDelegate(new LineDelegate(_list));
  _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
  connect(selectAll, &QAction::triggered, _list, &QAbstractItemView::selectAll);
  _list->addActions({copy, selectAll});
  _list->hide();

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
  _model->sync(std::exchange(_cleared, false));
  _updateHeader();
  if (std::exchange(_scrollWanted, false) && _expanded && _list->isVisible()) _scrollToEnd();
  else _measureShown();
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
  _spinner->setVisible(running);
  _count->setVisible(!running && !_expanded && lines > 0);
  _count->setText(QStringLiteral("%1 lines").arg(lines));
  _clear->setVisible(lines > 0);
}

void TerminalConsole::_toggle() {
  _expanded = !_expanded;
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
  const qreal advance = QFontMetricsF(monospace()).horizontalAdvance(u'M');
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
  const QString text = _model->linesText(_list->selectionModel()->selection());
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
