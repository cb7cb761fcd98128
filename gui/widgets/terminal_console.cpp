/*
 * TerminalConsole is a bottom panel that opens and closes from its header, showing the
 * TerminalController's lines through a TerminalLineModel in a TerminalLineView. The header shows a
 * spinner and Stop while runs go on, a line count, an unseen-failure mark, the find bar, maximise
 * and clear. The controller's changed signal does not repaint at once: _onChanged only sets flags
 * and starts a single-shot frame timer. _redraw then syncs the model and search, refreshes the
 * header, and either scrolls to the end or leaves the view where it is. Whether the view follows
 * the output is set by the user's own scrolls, and "new output" brings it back. Height is animated
 * between the closed height and an open height that the grip can drag.
 */
#include "gui/widgets/terminal_console.h"

#include "gui/widgets/busy_spinner.h"
#include "gui/widgets/button.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/terminal_find_bar.h"
#include "gui/widgets/terminal_line_model.h"
#include "gui/widgets/terminal_line_view.h"
#include "gui/widgets/terminal_links.h"
#include "gui/widgets/terminal_search.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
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
const QColor kFailureTint(0x5c, 0x1e, 0x2a);
const QColor kSpinnerGreen(0x00, 0xe6, 0x76);
const QColor kScrollHandle(0x44, 0x44, 0x6a);
const QColor kScrollHandleActive(0x5a, 0x5a, 0x88);

// The system fixed-pitch font at 12 px. The delegate's column arithmetic needs every character to
// be as wide as 'M'.
QFont monospace() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(12);
  font.setStyleHint(QFont::Monospace);
  return font;
}

// Line height 1.4 of the 12-pixel font.
constexpr int kRowHeight = 17;

void paintText(QPainter* painter, const QRect& rect, const QString& text, const QColor& colour, const QFont& font) {
  painter->setFont(font);
  painter->setPen(colour);
  painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Both edges are rounded from column × advance, so neighbouring stretches meet without gaps. With
// advance 7.2, column 3 and count 2: left = round(21.6) = 22, right = round(36.0) = 36, width 14.
QRect columnRect(const QRect& row, int column, int count, qreal advance) {
  const int left = row.left() + int(std::lround(column * advance));
  return QRect(left, row.top(), int(std::lround((column + count) * advance)) - (left - row.left()), row.height());
}

// Draws one row's text in its colour (and its styled stretches in theirs), over the marks of
// selection and matches.
class LineDelegate : public QAbstractItemDelegate {
 public:
  explicit LineDelegate(QObject* parent) : QAbstractItemDelegate(parent), _font(monospace()) {}

  // Spans are taken in order. The plain text before each span and after the last one is drawn in
  // the row colour. A span that starts before the current column gets no plain text before it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
    const QString text = index.data(Qt::DisplayRole).toString();
    const auto spans = index.data(TerminalLineModel::SpansRole).value<QList<TerminalSpan>>();
    if (spans.isEmpty()) return paintText(painter, option.rect, text, colour, _font);

    // Styled stretches and the plain ones between them, each at its column.
    const qreal advance = QFontMetricsF(_font).horizontalAdvance(u'M');
    int column = 0;
    auto plainUpTo = [&](int end) {
      if (end > column) paintText(painter, columnRect(option.rect, column, end - column, advance),
                                  text.mid(column, end - column), colour, _font);
    };
    for (const TerminalSpan& span : spans) {
      plainUpTo(span.start);
      const TerminalStyle& style = span.style;
      // A colour counts as set only when its top byte is non-zero. Otherwise the foreground falls
      // back to the row colour and the background is left unpainted.
      QColor foreground = (style.foreground >> 24) ? QColor::fromRgb(style.foreground) : colour;
      QColor background = (style.background >> 24) ? QColor::fromRgb(style.background) : QColor();
      if (style.flags & TerminalStyle::reverse) {
        const QColor ink = foreground;
        // With no background of its own, reversed text takes the panel colour as its ink, so it
        // still reads against its old ink.
        foreground = background.isValid() ? background : kPanel;
        background = ink;
      }
      // Dim only lowers the foreground's opacity, to 60 %.
      if (style.flags & TerminalStyle::dim) foreground.setAlphaF(0.6f);
      QFont font = _font;
      font.setBold(style.flags & TerminalStyle::bold);
      font.setItalic(style.flags & TerminalStyle::italic);
      font.setUnderline(style.flags & TerminalStyle::underline);
      const QRect rect = columnRect(option.rect, span.start, span.length, advance);
      if (background.isValid()) painter->fillRect(rect, background);
      paintText(painter, rect, text.mid(span.start, span.length), foreground, font);
      column = span.start + span.length;
    }
    plainUpTo(int(text.size()));
  }

  // Every row is kRowHeight tall. _measureShown and _scrollToEnd rely on this when they turn
  // scroll pixels into rows.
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
  // Clicks fall through the label to the header, so a click on "Terminal" or a count still opens
  // or closes the console.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Built without a parent; the constructor places it in the running row.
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

// Over the list's bottom right while the list does not follow the output and more came.
QToolButton* newOutputButton() {
  // Parentless here; the constructor makes it a child of the list so it can float over the
  // viewport.
  auto* button = new QToolButton;
  button->setText(QStringLiteral("↓ new output"));
  button->setToolTip(QStringLiteral("Follow the output again (End)"));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(false);
  QFont font = button->font();
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QToolButton { color: #1a1a2e; background: #81d4fa; border: none;"
                                       " border-radius: 10px; padding: 3px 10px; }"
                                       "QToolButton:hover { background: #b3e5fc; }"));
  return button;
}

// An action of `owner` that `shortcut` triggers anywhere in its window.
QAction* windowShortcut(QWidget* owner, const QKeySequence& shortcut) {
  // The action belongs to `owner`, but with WindowShortcut its key works wherever focus is in that
  // window.
  auto* action = new QAction(owner);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(action);
  return action;
}

}  // namespace

// Each line type has its own colour; the return after the switch covers any value outside the four
// cases.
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
      _runCount(headerLabel(QString(), 11, QFont::Normal, nullptr)),
      _failureMark(headerLabel(QString(), 11, QFont::DemiBold, nullptr)),
      _clear(makeIconButton(Glyph::clear, 14, 24, QStringLiteral("Clear"), nullptr, kHeaderGrey)),
      _header(new QWidget(this)),
      _list(new TerminalLineView(kRowHeight, this)),
      _model(new TerminalLineModel(controller, &TerminalConsole::_lineColor, this)),
      _search(new TerminalSearch(controller, this)),
      _findBar(new TerminalFindBar(*_search)),
      _newOutput(newOutputButton()),
      _grip(new QWidget(this)),
      _maximise(makeIconButton(Glyph::arrowUp, 14, 24, QStringLiteral("Maximise"), nullptr, kHeaderGrey)),
      _heightAnimation(this, "panelHeight") {
  // The console starts closed: header height only, with the list and grip hidden below.
  setFixedHeight(kClosedHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  _header->setFixedHeight(kClosedHeight);
  _header->setCursor(Qt::PointingHandCursor);
  // The header filter turns a left-button release inside the header into _toggle.
  _header->installEventFilter(this);
  // The top edge of the open console is dragged to set its height.
  _grip->setCursor(Qt::SizeVerCursor);
  _grip->setToolTip(QStringLiteral("Drag to resize"));
  _grip->installEventFilter(this);
  _grip->hide();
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
  _runCount->setParent(_running);
  running->addWidget(_runCount);
  running->addWidget(_stop);
  // Stop goes straight to the controller, which stops every run.
  connect(_stop, &QToolButton::clicked, &_controller, &TerminalController::stop);
  _count->setParent(_header);
  header->addWidget(_running);
  header->addWidget(_count);
  _failureMark->setParent(_header);
  QPalette failurePalette = _failureMark->palette();
  failurePalette.setColor(QPalette::WindowText, kStopRed);
  _failureMark->setPalette(failurePalette);
  header->addSpacing(8);
  header->addWidget(_failureMark);
  header->addStretch(1);
  _findBar->setParent(_header);
  header->addWidget(_findBar);
  header->addSpacing(8);
  _maximise->setParent(_header);
  connect(_maximise, &QToolButton::clicked, this, [this] { setMaximised(!_maximised); });
  header->addWidget(_maximise);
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
  // Watching the viewport's resizes lets the line width in columns and the "new output" button
  // follow the list's size.
  _list->viewport()->installEventFilter(this);
  _list->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(tr("Copy"), _list);
  copy->setShortcut(QKeySequence::Copy);
  // WidgetShortcut limits Copy and Select All to when the list has focus, leaving those keys to
  // other widgets otherwise.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &TerminalConsole::_copySelection);
  auto* selectAll = new QAction(tr("Select All"), _list);
  selectAll->setShortcut(QKeySequence::SelectAll);
  selectAll->setShortcutContext(Qt::WidgetShortcut);
  connect(selectAll, &QAction::triggered, _list, &TerminalLineView::selectAllText);
  _list->addActions({copy, selectAll});
  _list->hide();
  _links = new TerminalLinks(_list, _model);

  // Ctrl+. does nothing unless a run is going.
  connect(windowShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_Period)), &QAction::triggered, this, [this] {
    if (_controller.isRunning()) _controller.stop();
  });
  connect(windowShortcut(this, QKeySequence::Find), &QAction::triggered, this, &TerminalConsole::_openFind);
  connect(_findBar, &TerminalFindBar::needleChanged, this, [this](const QString& needle) {
    const QModelIndex top = _list->indexAt(QPoint(0, 0));
    _search->find(needle, top.isValid() ? _model->placeOf(top.row()).line : 0, _findBar->caseSensitivity());
  });
  connect(_findBar, &TerminalFindBar::closed, this, &TerminalConsole::_closeFind);
  // Any change to the matches repaints the viewport, where the match marks are drawn.
  connect(_search, &TerminalSearch::changed, _list->viewport(), qOverload<>(&QWidget::update));
  connect(_search, &TerminalSearch::currentChanged, this, [this] {
    const TerminalSearch::Match match = _search->match(*_search->current());
    // Moving to another match scrolls the list to that match's line and column.
    _list->showPosition({match.line, match.column});
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 1, 0, 0);
  column->setSpacing(0);
  column->addWidget(_header);
  _body = new QHBoxLayout;
  _body->setContentsMargins(12, 4, 12, 4);
  _body->setSpacing(0);
  _body->addWidget(_list, 1);
  column->addLayout(_body, 1);

  _heightAnimation.setDuration(200);
  _heightAnimation.setEasingCurve(QEasingCurve::InOutCubic);
  // The animation only runs 0→1. Each step reads the scroll bar's current maximum, so the end it
  // lands on stays right while rows keep arriving. Start 100, maximum 500, progress 0.5 gives 300.
  _scrollAnimation.setStartValue(0.0);
  _scrollAnimation.setEndValue(1.0);
  connect(&_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
    QScrollBar* bar = _list->verticalScrollBar();
    _setScroll(_scrollStart + int(std::lround((bar->maximum() - _scrollStart) * progress.toDouble())));
  });
  // Every scroll, ours or the user's, measures the rows that have come into view.
  connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &TerminalConsole::_measureShown);
  // A scroll that is not ours is the user's: away from the end it stops following the
  // output, back at the end it follows again.
  connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // _setScroll raises _scrolling around its own changes, so only the user's scrolls change
    // following.
    if (_scrolling) return;
    _setFollowing(value >= _list->verticalScrollBar()->maximum());
  });
  _newOutput->setParent(_list);
  _newOutput->hide();
  connect(_newOutput, &QToolButton::clicked, this, &TerminalConsole::_resumeFollowing);
  auto* end = new QAction(_list);
  // End and Ctrl+End, like the button, resume following and scroll to the end.
  end->setShortcuts({QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)});
  end->setShortcutContext(Qt::WidgetShortcut);
  connect(end, &QAction::triggered, this, &TerminalConsole::_resumeFollowing);
  _list->addAction(end);
  _scrollAnimation.setDuration(100);
  _scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);

  // Single-shot: _onChanged restarts it at most once per frame, however many changes arrive.
  _frame.setSingleShot(true);
  _frame.callOnTimeout(this, &TerminalConsole::_redraw);
  _sinceFrame.start();
  connect(&_controller, &TerminalController::changed, this, &TerminalConsole::_onChanged);
  // A failure that happens out of sight marks the closed header until the console is opened.
  connect(&_controller, &TerminalController::runEnded, this, [this](int code, bool stopped) {
    if (_expanded || code == 0 || stopped) return;
    _failure = code;
    _updateHeader();
    update();
  });
  // Starting from the controller's current count, the first change is not taken for a clear.
  _seenLines = _controller.lineCount();
  _model->sync(false);
  _updateHeader();
}

// Called on each controller change. Only a clear does work at once; everything else waits for the
// frame timer, so a burst of output costs one redraw.
void TerminalConsole::_onChanged() {
  const qsizetype lines = _controller.lineCount();
  // Fewer lines than last seen can only mean the controller was cleared.
  if (lines < _seenLines) {
    _cleared = true;
    // New lines may wait for the frame, for they only add rows; but the rows a clear took
    // must never be read (a paint, a copy) while the model still counts them.
    _model->sync(true);
  }
  _seenLines = lines;
  // Output that arrives while the console is closed never asks for a scroll.
  if (_expanded) _scrollWanted = true;
  // The delay is what is left of the current frame, floored at 0. After a long quiet spell it is
  // 0, so the first change of a burst redraws at once.
  if (!_frame.isActive()) _frame.start(int(std::max<qint64>(0, kFrameMs - _sinceFrame.elapsed())));
}

void TerminalConsole::_redraw() {
  _sinceFrame.restart();
  // The clear is read and reset in one step, so a clear that comes during this redraw is kept for
  // the next frame.
  const bool cleared = std::exchange(_cleared, false);
  _model->sync(cleared);
  // The selection pointed at rows that a clear removed.
  if (cleared) _list->clearTextSelection();
  _search->sync(cleared);
  _updateHeader();
  const bool scrollWanted = std::exchange(_scrollWanted, false);
  // Output that arrives while the user is scrolled away is remembered, and it is what shows "new
  // output".
  if (scrollWanted && !_following) _missed = true;
  // It scrolls only while following, open and visible. It also waits while the user drags a
  // selection or a current match is on show, so the view does not jump away from either.
  if (scrollWanted && _following && _expanded && _list->isVisible() && !_holdsPosition()) _scrollToEnd();
  else _measureShown();
  _placeNewOutput();
}

// Brackets the change so the valueChanged handler at 640 ignores it.
void TerminalConsole::_setScroll(int value) {
  _scrolling = true;
  _list->verticalScrollBar()->setValue(value);
  _scrolling = false;
}

void TerminalConsole::_setFollowing(bool following) {
  if (following == _following) return;
  _following = following;
  // Stopping the animation when following ends keeps it from pulling the view back to the end
  // against the user's scroll.
  if (following) _missed = false;
  else _scrollAnimation.stop();
  _placeNewOutput();
}

void TerminalConsole::_resumeFollowing() {
  _setFollowing(true);
  // With the animation already stopped, _scrollToEnd always starts a fresh animation from where
  // the view is, instead of jumping.
  _scrollAnimation.stop();
  _scrollToEnd();
}

void TerminalConsole::_placeNewOutput() {
  // Shown only when open, not following, and output came while away.
  const bool show = !_following && _missed && _expanded;
  if (show) {
    _newOutput->adjustSize();
    const QRect area = _list->viewport()->geometry();
    // Placed 8 px from the viewport's right edge and 6 px from its bottom, in the list's
    // coordinates, and raised over the viewport.
    _newOutput->move(area.right() - _newOutput->width() - 8, area.bottom() - _newOutput->height() - 6);
    _newOutput->raise();
  }
  _newOutput->setVisible(show);
}

bool TerminalConsole::_holdsPosition() const {
  return _list->isSelecting() || (_findBar->isVisible() && _search->current());
}

void TerminalConsole::_openFind() {
  if (!_expanded) _toggle();
  // Read before open(), which would make the bar visible.
  const bool reopened = !_findBar->isVisible();
  _findBar->open();
  // The query of last time is still in the field: it is looked for again at once.
  if (reopened && !_findBar->field()->text().isEmpty()) emit _findBar->needleChanged(_findBar->field()->text());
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
  // The scroll value is in pixels: value 340 gives top row 20, and a 170 px viewport gives rows 20
  // to 31, one spare for a partly shown row.
  const int top = _list->verticalScrollBar()->value() / kRowHeight;
  _measure(top, top + _list->viewport()->height() / kRowHeight + 1);
}

void TerminalConsole::_scrollToEnd() {
  // The last screenful is measured first, so that the end is where it will stay.
  const int rows = _model->rowCount();
  // The last screenful and one row more, counted back from the last row.
  _measure(rows - _list->viewport()->height() / kRowHeight - 1, rows - 1);
  // While output keeps coming, every frame lands at the end: a new animation each frame
  // would only add a second repaint per frame to what the eye cannot follow anyway.
  QScrollBar* bar = _list->verticalScrollBar();
  if (_scrollAnimation.state() == QAbstractAnimation::Running) {
    _scrollAnimation.stop();
    _setScroll(bar->maximum());
    return;
  }
  // A new animation starts from the current value, and its steps head for whatever the maximum is
  // at each tick.
  _scrollStart = bar->value();
  _scrollAnimation.start();
}

void TerminalConsole::_updateHeader() {
  const qsizetype lines = _controller.lineCount();
  const bool running = _controller.isRunning();
  _arrow->setGlyph(_expanded ? Glyph::arrowDown : Glyph::arrowUp);
  _running->setVisible(running);
  // Overlapping runs each count; Stop stops them all.
  const int runs = _controller.runCount();
  // The count shows only when more than one run overlaps; one run shows just the spinner and Stop.
  _runCount->setVisible(runs > 1);
  _runCount->setText(QStringLiteral("%1 running").arg(runs));
  const bool stopping = _controller.isStopping();
  _stop->setText(stopping ? QStringLiteral("Stopping…") : QStringLiteral("Stop"));
  // Stop is disabled while stopping, so it cannot be pressed twice.
  _stop->setEnabled(!stopping);
  // The line count is only for the closed, idle header; open, the lines themselves are in sight.
  _count->setVisible(!running && !_expanded && lines > 0);
  _count->setText(QStringLiteral("%1 lines").arg(lines));
  _clear->setVisible(lines > 0);
  _maximise->setToolTip(_maximised ? QStringLiteral("Restore") : QStringLiteral("Maximise"));
  _maximise->setIcon(glyphIcon(_maximised ? Glyph::arrowDown : Glyph::arrowUp, kHeaderGrey, 14));
  _grip->setGeometry(0, 0, width(), 5);
  _grip->setVisible(_expanded && !_maximised);
  _grip->raise();
  // A clear also removes the failure mark, since the failed output is gone.
  if (lines == 0) _failure.reset();
  _failureMark->setVisible(_failure.has_value());
  if (_failure) _failureMark->setText(QStringLiteral("Failed: exit code %1").arg(*_failure));
}

void TerminalConsole::_toggle() {
  // A maximised console first restores, so closing returns to the closed height rather than the
  // maximised one.
  if (_expanded && _maximised) setMaximised(false);
  _expanded = !_expanded;
  // Opened, the failure is in sight.
  if (_expanded && std::exchange(_failure, std::nullopt)) update();
  // The find bar goes with the list it finds in.
  if (!_expanded && _findBar->isVisible()) _findBar->dismiss();
  _list->setVisible(_expanded);
  if (_side) _side->setVisible(_expanded);
  // The list may have changed width while hidden, so the lines are cut again for the width it has
  // now.
  if (_expanded) _fitColumns();
  _heightAnimation.stop();
  // The animation starts from the current height, so a toggle in mid-animation turns back
  // smoothly.
  _heightAnimation.setStartValue(height());
  _heightAnimation.setEndValue(_expanded ? _openHeight : kClosedHeight);
  _heightAnimation.start();
  _updateHeader();
}

// The write side of "panelHeight", which _heightAnimation drives.
void TerminalConsole::setPanelHeight(int height) { setFixedHeight(height); }

void TerminalConsole::setSidePanel(QWidget* panel) {
  _side = panel;
  _body->addWidget(panel);
  // The side panel is shown and hidden with the list.
  panel->setVisible(_expanded);
}

// A static member: one open height shared by every console, so a grip drag or setOpenHeight
// applies to each.
int TerminalConsole::_openHeight = TerminalConsole::kOpenHeight;

void TerminalConsole::setLinkContext(const QString& folder, const QString& editorCommand) {
  _links->setContext(folder, editorCommand);
}

void TerminalConsole::setMaximised(bool maximised) {
  // Maximising a closed console opens it first.
  if (maximised && !_expanded) _toggle();
  if (maximised == _maximised) return;
  _maximised = maximised;
  _heightAnimation.stop();
  if (maximised) {
    // All the height the screen gives it; the screen makes room (maximisedChanged).
    setMinimumHeight(kClosedHeight);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Restoring brings back the fixed open or closed height, including any height dragged
    // meanwhile.
    setFixedHeight(_expanded ? _openHeight : kClosedHeight);
  }
  _updateHeader();
  emit maximisedChanged(maximised);
}

bool TerminalConsole::_dragGrip(QEvent* event) {
  // The grip also sees show, paint and enter events; only mouse events may be read as such.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress:
      // The drag works in global coordinates, so moving the console under the cursor does not feed
      // back into the distance.
      _dragFrom = mouse->globalPosition().toPoint().y();
      _dragHeight = height();
      return true;
    case QEvent::MouseMove: {
      if (!(mouse->buttons() & Qt::LeftButton)) return false;
      const int room = parentWidget() ? parentWidget()->height() - kMinAbove : kOpenHeight;
      // Dragging up makes it taller: press at y 600 with height 300, move to y 550, and 350 is
      // wanted. The result is clamped to at least kMinOpenHeight and at most the parent's height
      // minus kMinAbove.
      const int wanted = _dragHeight + _dragFrom - mouse->globalPosition().toPoint().y();
      _openHeight = std::clamp(wanted, kMinOpenHeight, std::max(kMinOpenHeight, room));
      setFixedHeight(_openHeight);
      return true;
    }
    case QEvent::MouseButtonRelease:
      // Only a drag that changed the height is reported; a plain click on the grip emits nothing.
      if (height() != _dragHeight) emit openHeightDragged(_openHeight);
      return true;
    default: return false;
  }
}

void TerminalConsole::setOpenHeight(int height) {
  // A height remembered on a taller screen still leaves room above the console on this one.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, kOpenHeight is the upper limit instead.
  const int room = screen ? screen->availableGeometry().height() - kMinAbove : kOpenHeight;
  // Only stored: the console takes this height the next time it opens or restores.
  _openHeight = std::clamp(height, kMinOpenHeight, std::max(kMinOpenHeight, room));
}

void TerminalConsole::_fitColumns() {
  // The line width in columns is the viewport width divided by one character's advance, rounded
  // down: 700 px at 7.2 px gives 97.
  const qreal advance = _list->charWidth();
  const int width = _list->viewport()->width();
  if (width <= 0) return;
  QScrollBar* bar = _list->verticalScrollBar();
  // Read before the lines are cut again, which changes the maximum.
  const bool atEnd = bar->value() == bar->maximum();
  if (_model->setColumns(int(std::floor(width / advance)))) {
    _list->doItemsLayout();
    // Re-cutting the lines moves every row; a view that followed the end keeps following it.
    if (atEnd) _setScroll(bar->maximum());
  }
  _measureShown();
}

void TerminalConsole::_copySelection() {
  const QString text = _list->selectedText();
  // An empty selection leaves the clipboard as it was.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

bool TerminalConsole::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _grip) return _dragGrip(event);
  if (watched == _header && event->type() == QEvent::MouseButtonRelease) {
    const auto* click = static_cast<QMouseEvent*>(event);
    // A release outside the header does not toggle, so a press dragged off the header does
    // nothing.
    if (click->button() == Qt::LeftButton && _header->rect().contains(click->position().toPoint())) {
      _toggle();
      return true;
    }
  }
  if (watched == _list->viewport() && event->type() == QEvent::Resize) {
    _fitColumns();
    _placeNewOutput();
  }
  if (watched == _header && event->type() == QEvent::Resize) _grip->setGeometry(0, 0, width(), 5);
  // The filter never swallows these events, so the watched widgets still handle their own resizes
  // and clicks.
  return QWidget::eventFilter(watched, event);
}

void TerminalConsole::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The panel colour first, then a 1 px border line along the top edge; while a failure waits, the
  // header strip is tinted and the top edge is a 2 px red line instead.
  painter.fillRect(rect(), kPanel);
  if (_failure) {
    // A red header (and a thicker red edge) while a failure waits to be seen.
    painter.fillRect(QRect(0, 0, width(), kClosedHeight), kFailureTint);
    painter.fillRect(QRect(0, 0, width(), 2), kStopRed);
  } else {
    painter.fillRect(QRect(0, 0, width(), 1), kBorder);
  }
}

}  // namespace gui
