/*
 * Builds the console's find bar and wires it to a TerminalSearch. Typing, or toggling match case,
 * goes out as needleChanged, leaving whoever listens to run the search. Previous, next, Enter and
 * Shift+Enter step the search directly. The bar learns the outcome only through the search's
 * changed signal, which redraws the match count. The bar draws its own rounded frame behind the
 * transparent field and buttons.
 */
#include "gui/widgets/terminal_find_bar.h"

#include "gui/widgets/button.h"
#include "gui/widgets/terminal_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace gui {
namespace {

// Fill and border of the rounded frame drawn in paintEvent, then the colours for bright text and
// for the dimmed placeholder, count and buttons.
const QColor kFieldBackground(0x25, 0x25, 0x42);
const QColor kFieldBorder(0x44, 0x44, 0x6a);
const QColor kText(0xe0, 0xe0, 0xe0);
const QColor kDim(0x9e, 0x9e, 0x9e);

}  // namespace

TerminalFindBar::TerminalFindBar(TerminalSearch& search, QWidget* parent)
    : QWidget(parent), _search(search), _field(new QLineEdit(this)), _matchCase(new QToolButton(this)),
      _count(new QLabel(this)) {
  setFixedHeight(24);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 2, 0);
  row->setSpacing(2);

  _field->setFrame(false);
  _field->setPlaceholderText(QStringLiteral("Find"));
  _field->setFixedWidth(180);
  // A transparent base lets the frame painted by paintEvent show through the field.
  QPalette palette = _field->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, kText);
  palette.setColor(QPalette::PlaceholderText, kDim);
  _field->setPalette(palette);
  QFont font = _field->font();
  font.setPixelSize(12);
  _field->setFont(font);
  // Enter, Shift+Enter, Esc and Alt+C are taken in eventFilter before the line edit sees them.
  _field->installEventFilter(this);
  row->addWidget(_field);

  // Off, it reads as dim as the other buttons; on, bright and bold.
  _matchCase->setText(QStringLiteral("Aa"));
  _matchCase->setCheckable(true);
  _matchCase->setAutoRaise(true);
  _matchCase->setFixedSize(26, 22);
  _matchCase->setToolTip(QStringLiteral("Match case (Alt+C)"));
  _matchCase->setAccessibleName(QStringLiteral("Match case"));
  _matchCase->setCursor(Qt::PointingHandCursor);
  // Clicking the toggle or the buttons must not take focus from the field, so typing can go on.
  _matchCase->setFocusPolicy(Qt::NoFocus);
  // The 12 px font is captured by value, so the 11 px change made for the count below does not
  // reach the toggle.
  auto showMatchCase = [this, font](bool on) {
    QPalette palette = _matchCase->palette();
    palette.setColor(QPalette::ButtonText, on ? kText : kDim);
    _matchCase->setPalette(palette);
    QFont face = font;
    face.setBold(on);
    _matchCase->setFont(face);
  };
  showMatchCase(false);
  // The text has not changed, but it is emitted again so that the search runs anew under the new
  // caseSensitivity().
  connect(_matchCase, &QToolButton::toggled, this, [this, showMatchCase](bool on) {
    showMatchCase(on);
    emit needleChanged(_field->text());
  });
  row->addWidget(_matchCase);

  font.setPixelSize(11);
  _count->setFont(font);
  QPalette dim = _count->palette();
  dim.setColor(QPalette::WindowText, kDim);
  _count->setPalette(dim);
  // Reserves room for counts such as "12 of 340+", so the buttons to its right stay put as the
  // text changes.
  _count->setMinimumWidth(72);
  _count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(_count);
  row->addSpacing(4);

  auto* previous = makeIconButton(Glyph::arrowUp, 14, 22, QStringLiteral("Previous match (Shift+Enter)"), this, kDim);
  auto* next = makeIconButton(Glyph::arrowDown, 14, 22, QStringLiteral("Next match (Enter)"), this, kDim);
  auto* close = makeIconButton(Glyph::close, 14, 22, QStringLiteral("Close (Esc)"), this, kDim);
  for (QToolButton* button : {previous, next, close}) {
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
  }
  // These step the search directly; the count follows through changed and showCount.
  connect(previous, &QToolButton::clicked, &_search, &TerminalSearch::previous);
  connect(next, &QToolButton::clicked, &_search, &TerminalSearch::next);
  connect(close, &QToolButton::clicked, this, &TerminalFindBar::dismiss);
  connect(_field, &QLineEdit::textChanged, this, &TerminalFindBar::needleChanged);
  connect(&_search, &TerminalSearch::changed, this, &TerminalFindBar::showCount);
  // Hidden until open().
  hide();
}

void TerminalFindBar::open() {
  show();
  _field->setFocus(Qt::ShortcutFocusReason);
  _field->selectAll();
}

Qt::CaseSensitivity TerminalFindBar::caseSensitivity() const {
  return _matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void TerminalFindBar::dismiss() {
  hide();
  emit closed();
}

// With no current match, current becomes 0 and the total alone is shown, as in "40 matches"; with
// one it reads "3 of 40". A capped search appends "+". Zero matches say "No matches" only once the
// search is complete, and stay blank while it runs.
void TerminalFindBar::showCount() {
  if (_search.needle().isEmpty()) return _count->clear();
  const qsizetype count = _search.count();
  const QString more = _search.isCapped() ? QStringLiteral("+") : QString();
  if (count == 0) return _count->setText(_search.isComplete() ? QStringLiteral("No matches") : QString());
  const qsizetype current = _search.current().value_or(-1) + 1;
  _count->setText(current > 0 ? QStringLiteral("%1 of %2%3").arg(current).arg(count).arg(more)
                              : QStringLiteral("%1%2 matches").arg(count).arg(more));
}

bool TerminalFindBar::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps these keys from the line edit. Alt+C needs Alt alone, so Ctrl+Alt+C is
  // left to the field.
  if (watched == _field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier) _search.previous();
      else _search.next();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      dismiss();
      return true;
    }
    if (key->key() == Qt::Key_C && key->modifiers() == Qt::AltModifier) {
      _matchCase->toggle();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TerminalFindBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kFieldBorder);
  painter.setBrush(kFieldBackground);
  // The half-pixel inset puts the 1 px border on pixel centres, so it is not clipped at the
  // widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace gui
