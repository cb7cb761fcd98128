/*
 * RunHistoryView is a fixed-width column: a grey header with a "Clear history" button, over a list
 * with one two-line row per run. setEntries rebuilds every row on each call and stores each run's
 * id on its row under kIdRole. A change of current row emits chosen with that id, except while
 * setEntries is filling the list (_filling). The context menu reads the same id to emit runAgain,
 * and both the header button and the menu emit clearRequested. The static helpers build the row
 * and tooltip text, so each row and its tooltip describe a run the same way.
 */
#include "gui/widgets/run_history_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace gui {
namespace {

// The console's own shades: the panel is dark in light and dark themes alike.
const QColor kHeaderGrey(0x9e, 0x9e, 0x9e);
const QColor kPassed(0x69, 0xf0, 0xae);   // green accent 200
const QColor kFailed(0xff, 0x8a, 0x80);   // red accent 100
const QColor kStopped(0xff, 0xd1, 0x80);  // orange accent 100
const QColor kRunning(0x81, 0xd4, 0xfa);  // light blue 200
const QColor kSelected(0x33, 0x33, 0x55);

// Each row keeps its run id under this role; the current-row handler and the context menu both
// read it back from here.
constexpr int kIdRole = Qt::UserRole;

// The checks run in a fixed order: running, then stopped, then the exit code. So an entry that has
// ended and was not stopped is expected to carry an exitCode. resultMark and resultText use the
// same order, so a row's mark, colour and words always agree.
QColor resultColor(const RunEntry& entry) {
  if (entry.running()) return kRunning;
  if (entry.stopped) return kStopped;
  return *entry.exitCode == 0 ? kPassed : kFailed;
}

QString resultMark(const RunEntry& entry) {
  if (entry.running()) return QStringLiteral("●");
  if (entry.stopped) return QStringLiteral("■");
  return *entry.exitCode == 0 ? QStringLiteral("✓") : QStringLiteral("✗");
}

}  // namespace

// Only a word in program position loses its directory: the first word, and the first word after a
// separator word. Traced: "/usr/bin/cmake --build x && /opt/tool run" gives "cmake --build x &&
// tool run". An argument such as "ls /tmp/a" keeps its path.
QString RunHistoryView::shownCommand(const QString& line) {
  static const QStringList kSeparators{QStringLiteral("&&"), QStringLiteral("||"), QStringLiteral(";"),
                                       QStringLiteral("|")};
  QStringList words = line.split(u' ');
  bool program = true;
  for (QString& word : words) {
    // A word ending in '/' is left whole, since its last section would be empty.
    if (program && word.startsWith(u'/') && !word.endsWith(u'/')) word = word.section(u'/', -1);
    // Empty words from doubled spaces leave the program state as it was, so "&&  /bin/x" still
    // shortens to "x".
    if (!word.isEmpty()) program = kSeparators.contains(word);
  }
  return words.join(u' ');
}

QString RunHistoryView::resultText(const RunEntry& entry) {
  if (entry.running()) return QStringLiteral("Running");
  if (entry.stopped) return QStringLiteral("Stopped");
  if (*entry.exitCode == 0) return QStringLiteral("Passed");
  return QStringLiteral("Failed (exit code %1)").arg(*entry.exitCode);
}

QString RunHistoryView::durationText(qint64 ms) {
  // Under a second shows whole milliseconds (850 gives "850 ms"); under a minute shows one decimal
  // (12400 gives "12.4 s").
  if (ms < 1000) return QStringLiteral("%1 ms").arg(ms);
  if (ms < 60'000) return QStringLiteral("%1 s").arg(ms / 1000.0, 0, 'f', 1);
  const qint64 seconds = ms / 1000;
  // Whole seconds, padded to two digits: 185000 ms is 185 s, which gives "3 min 05 s".
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  // The seconds are dropped and the minutes are taken modulo 60: 3720000 ms is 3720 s, which gives
  // "1 h 02 min".
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

RunHistoryView::RunHistoryView(QWidget* parent)
    : QWidget(parent), _list(new QListWidget(this)), _clear(new QToolButton(this)) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 0, 0, 0);
  column->setSpacing(2);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("History"), this);
  QFont font = title->font();
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  title->setFont(font);
  QPalette grey = title->palette();
  grey.setColor(QPalette::WindowText, kHeaderGrey);
  grey.setColor(QPalette::ButtonText, kHeaderGrey);
  title->setPalette(grey);
  header->addWidget(title);
  header->addStretch(1);
  _clear->setText(QStringLiteral("Clear history"));
  _clear->setAutoRaise(true);
  _clear->setCursor(Qt::PointingHandCursor);
  _clear->setFont(font);
  _clear->setPalette(grey);
  // The header button only asks to clear; whoever owns the history does the clearing and then
  // calls setEntries again.
  connect(_clear, &QToolButton::clicked, this, &RunHistoryView::clearRequested);
  header->addWidget(_clear);
  column->addLayout(header);

  _list->setFrameShape(QFrame::NoFrame);
  _list->setUniformItemSizes(true);
  _list->setTextElideMode(Qt::ElideRight);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setFocusPolicy(Qt::ClickFocus);
  // With no viewport fill and a transparent Base, the row area shows the dark panel behind it in
  // either theme.
  _list->viewport()->setAutoFillBackground(false);
  QFont rowFont = _list->font();
  rowFont.setPixelSize(11);
  _list->setFont(rowFont);
  QPalette palette = _list->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Highlight, kSelected);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  _list->setPalette(palette);
  _list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_list, &QListWidget::customContextMenuRequested, this, &RunHistoryView::_showMenu);
  connect(_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // clear() and setCurrentItem inside setEntries also change the current row. _filling keeps
    // those changes from being reported as a choice, and a null item (an emptied list) is ignored.
    if (!_filling && item) emit chosen(item->data(kIdRole).toString());
  });
  column->addWidget(_list, 1);
}

void RunHistoryView::setEntries(const QList<RunEntry>& entries, const std::optional<QString>& current) {
  // _filling stays set for the whole rebuild, so nothing emits chosen until the list matches
  // `entries` again.
  _filling = true;
  _list->clear();
  for (const RunEntry& entry : entries) {
    QString when = entry.started.toString(QStringLiteral("HH:mm:ss"));
    // A run from another day shows its date as well, since the time alone would not tell which day
    // it was.
    if (entry.started.date() != QDate::currentDate()) when = entry.started.toString(QStringLiteral("d MMM HH:mm"));
    // A running entry has no duration yet, so its detail shows only when it started and "Running".
    const QString detail = entry.running() ? when + QStringLiteral(" · ") + resultText(entry)
                                           : when + QStringLiteral(" · ") + durationText(entry.durationMs) +
                                                 QStringLiteral(" · ") + resultText(entry);
    // Giving _list as the parent appends the row, so the rows keep the order of `entries`.
    auto* item = new QListWidgetItem(resultMark(entry) + u' ' + shownCommand(entry.command) + u'\n' + detail, _list);
    item->setData(kIdRole, entry.id);
    item->setForeground(resultColor(entry));
    item->setToolTip(entry.command + u'\n' + detail);
    // When `current` is empty it equals no id, so no row becomes current.
    if (current == entry.id) _list->setCurrentItem(item);
  }
  // The header button is enabled only when there are runs to clear.
  _clear->setEnabled(!entries.isEmpty());
  _filling = false;
}

void RunHistoryView::_showMenu(const QPoint& at) {
  QListWidgetItem* item = _list->itemAt(at);
  QMenu menu(this);
  // "Run again" is offered only when the right-click lands on a row; on empty space only "Clear
  // history" shows.
  if (item) {
    const QString id = item->data(kIdRole).toString();
    // The id is captured by value, because the item may be deleted by a rebuild before the action
    // fires.
    connect(menu.addAction(QStringLiteral("Run again")), &QAction::triggered, this, [this, id] { emit runAgain(id); });
    menu.addSeparator();
  }
  QAction* clear = menu.addAction(QStringLiteral("Clear history"));
  clear->setEnabled(_list->count() > 0);
  connect(clear, &QAction::triggered, this, &RunHistoryView::clearRequested);
  // exec blocks until the menu closes, so the menu can live on the stack; `at` is in viewport
  // coordinates.
  menu.exec(_list->viewport()->mapToGlobal(at));
}

}  // namespace gui
