/*
 * Builds a dialog that first shows a spinner row and Cancel, then, once setOptions arrives, a
 * filter field and a scrolled list of rows, each a ListTile with an optional caption beside it.
 * Rows, tiles and options are kept in three lists that share one index, which _applyFilter and
 * _shownTiles rely on; filtering works only by hiding rows. The event filter sits on the field and
 * on every tile and routes Home, End, Down and typing between them. Clicking a tile stores a copy
 * of its option as the choice and accepts the dialog.
 */
#include "gui/widgets/clone_dialog.h"

#include "gui/theme/theme.h"
#include "gui/widgets/busy_spinner.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/list_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {
namespace {

// A plain-text label in the given colour, set 8 pixels off the name on its left and 24 from the
// edge on its right, used beside a tile for its reason or for "cloned".
QLabel* caption(const QString& text, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  Theme::setTextStyle(label, TextStyle::bodySmall);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setContentsMargins(8, 0, 24, 0);
  return label;
}

}  // namespace

// _rows starts null because its list widget is made further down, once the spinner row and the
// filter row are in the column.
CloneDialog::CloneDialog(QWidget* parent)
    : QDialog(parent),
      _busy(new QWidget(this)),
      _filter(new QLineEdit(this)),
      _scroll(new QScrollArea(this)),
      _rows(nullptr),
      _none(new QLabel(QStringLiteral("No repository matches"), this)) {
  // The options reach the dialog's edges, as their highlight does; the heading keeps its inset.
  QVBoxLayout* column = setUpDialog(this, QStringLiteral("Clone Project"), QMargins(0, 24, 0, 16));

  // While the server is asked.
  auto* busy = new QHBoxLayout(_busy);
  // The 24-pixel side margins line the spinner and its text up with the heading, since the column
  // itself has no side margins.
  busy->setContentsMargins(24, 8, 24, 8);
  busy->setSpacing(12);
  busy->addWidget(new BusySpinner(16, Theme::scheme().primary, _busy));
  auto* asking = new QLabel(QStringLiteral("Listing the server's repositories…"), _busy);
  Theme::setTextStyle(asking, TextStyle::body);
  busy->addWidget(asking, 1);
  column->addWidget(_busy);

  _filter->setPlaceholderText(QStringLiteral("Filter"));
  // Installed so eventFilter sees the field's key presses before QLineEdit handles them.
  _filter->installEventFilter(this);
  _filter->setClearButtonEnabled(true);
  // Hidden, like the list and the "No repository matches" note, until setOptions shows them.
  _filter->hide();
  auto* filterRow = new QHBoxLayout;
  filterRow->setContentsMargins(24, 0, 24, 8);
  filterRow->addWidget(_filter);
  column->addLayout(filterRow);
  connect(_filter, &QLineEdit::textChanged, this, &CloneDialog::_applyFilter);
  // Enter in the filter takes the first name it leaves, when that one can be taken.
  connect(_filter, &QLineEdit::returnPressed, this, [this] {
    // Only rows the filter left visible count, so Enter does nothing when every row is hidden; a
    // first tile that is disabled because its name has a problem is not clicked either.
    const QList<ListTile*> shown = _shownTiles();
    if (!shown.isEmpty() && shown.front()->isEnabled()) shown.front()->click();
  });

  auto* list = new QWidget;
  _rows = new QVBoxLayout(list);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  // This stretch stays last: setOptions inserts each row at count() - 1, just before it, so the
  // rows stack at the top of the list.
  _rows->addStretch(1);
  _scroll->setWidget(list);
  // The options show on the dialog's colour (setting the widget turned its filling on).
  list->setAutoFillBackground(false);
  _scroll->viewport()->setAutoFillBackground(false);
  // Resizable, so the list follows the viewport's width and long names do not bring a horizontal
  // scroll bar.
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->hide();
  column->addWidget(_scroll, 1);
  Theme::setTextStyle(_none, TextStyle::body);
  _none->setContentsMargins(24, 8, 24, 8);
  _none->hide();
  column->addWidget(_none);

  column->addSpacing(8);
  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(24, 0, 24, 0);
  actions->addStretch(1);
  QPushButton* cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text, this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel);
  column->addLayout(actions);
  setMinimumWidth(380);
}

void CloneDialog::setOptions(const QList<Option>& options) {
  // From here isWaiting reports false and the spinner row is gone.
  _waiting = false;
  _busy->hide();
  _options = options;
  for (const Option& option : options) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // Only tiles of options already cloned lead with an 18-pixel check; the rest have no icon.
    auto* tile = new ListTile(option.cloned ? new IconView(Glyph::check, 18) : nullptr, option.name, row);
    line->addWidget(tile, 1);
    if (option.problem) {
      // The tool's words after "invalid project name '…': ", the whole of them as the tooltip.
      const qsizetype reasonAt = option.problem->indexOf(QLatin1String("': "));
      // Disabled, so neither a click nor Enter in the filter can take an option that has a
      // problem.
      tile->setEnabled(false);
      tile->setToolTip(*option.problem);
      line->addWidget(caption(reasonAt >= 0 ? option.problem->mid(reasonAt + 3) : *option.problem,
                              Theme::scheme().error, row));
    } else if (option.cloned) {
      tile->setToolTip(QStringLiteral("Already in the projects folder: choosing it selects it"));
      line->addWidget(caption(QStringLiteral("cloned"), Theme::scheme().outline, row));
    }
    // The option is captured by value, so the choice keeps its own copy after the dialog accepts.
    connect(tile, &ListTile::clicked, this, [this, option] {
      _choice = option;
      accept();
    });
    _rows->insertWidget(_rows->count() - 1, row);
    _rowWidgets.append(row);
    _tiles.append(tile);
    // Each tile gets the event filter, so typing on a name moves into the filter field.
    tile->installEventFilter(this);
  }
  // As tall as the options, up to a height that leaves the window visible around it.
  _scroll->setMinimumHeight(std::min(int(options.size()) * 40, 360));
  _scroll->show();
  _filter->show();
  // Focus goes to the filter, so typing narrows the list as soon as the names arrive.
  _filter->setFocus(Qt::OtherFocusReason);
}

// Walks _tiles and _rowWidgets by the same index and keeps the tiles whose rows are not hidden, in
// list order.
QList<ListTile*> CloneDialog::_shownTiles() const {
  QList<ListTile*> shown;
  for (qsizetype i = 0; i < _tiles.size(); ++i)
    if (!_rowWidgets[i]->isHidden()) shown.append(_tiles[i]);
  return shown;
}

void CloneDialog::_applyFilter() {
  // Trimmed, so spaces around the typed text do not narrow the list; an empty needle matches every
  // name.
  const QString needle = _filter->text().trimmed();
  bool any = false;
  for (qsizetype i = 0; i < _options.size(); ++i) {
    const bool match = _options[i].name.contains(needle, Qt::CaseInsensitive);
    _rowWidgets[i]->setHidden(!match);
    any = any || match;
  }
  // The note shows only when there are options and none of them match.
  _none->setVisible(!any && !_options.isEmpty());
}

bool CloneDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are handled here; every other event goes on to QDialog.
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QList<ListTile*> shown = _shownTiles();
  const bool inFilter = watched == _filter;
  // Home and End reach the list's ends (in the filter only when it is empty, where they
  // would move nothing); typing on a name goes to the filter.
  if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && !shown.isEmpty() &&
      (!inFilter || _filter->text().isEmpty())) {
    // Focuses the first or last visible name and scrolls the list so that it is in view.
    ListTile* target = key->key() == Qt::Key_Home ? shown.front() : shown.back();
    target->setFocus(Qt::OtherFocusReason);
    _scroll->ensureWidgetVisible(target);
    return true;
  }
  // Down in the filter moves focus to the first visible name; on a tile Down is left to the
  // default handling.
  if (key->key() == Qt::Key_Down && inFilter && !shown.isEmpty()) {
    shown.front()->setFocus(Qt::TabFocusReason);
    return true;
  }
  // A printable character typed on a tile goes into the filter at its cursor, and focus moves
  // there; space is left to the tile.
  if (!inFilter && !key->text().isEmpty() && key->text().front().isPrint() && key->text() != u" ") {
    _filter->setFocus(Qt::OtherFocusReason);
    _filter->insert(key->text());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace gui
