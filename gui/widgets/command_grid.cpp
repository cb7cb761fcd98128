/*
 * Lays out two flow rows, one of tool buttons and one of project commands, plus a run row that
 * shows only while something is selected. Standalone project commands become buttons that run at
 * once; the others become chips whose clicks toggle their position in _selection, and the order of
 * _selection is the order of the chained run. _commandItems and _variantButtons share the position
 * index of _projectCommands. _redraw runs after every change and rewrites chip badges, labels and
 * the run row from _selection and _chosenVariants. Every run reaches the callbacks through
 * _chosen, which applies the command's chosen variant.
 */
#include "gui/widgets/command_grid.h"

#include "gui/services/command_arguments.h"
#include "gui/theme/icons.h"
#include "gui/theme/theme.h"
#include "gui/widgets/button.h"
#include "gui/widgets/command_menu.h"
#include "gui/widgets/filter_chip.h"
#include "gui/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {
namespace {

// A heading label in the small title style, used above the tools and above the project commands.
QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  Theme::setTextStyle(label, TextStyle::titleSmall);
  return label;
}

// Items go once the current event is handled: a press on one of them may be what replaced
// them.
void discard(QList<QWidget*>& items) {
  // Hidden at once so the items vanish now, while their deletion waits for the event loop.
  for (QWidget* item : items) {
    item->hide();
    item->deleteLater();
  }
  items.clear();
}

}  // namespace

CommandGrid::CommandGrid(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      _callbacks(std::move(callbacks)),
      _toolRow(new FlowLayout(8, 8)),
      _commandRow(new FlowLayout(8, 8)),
      _runRow(new QWidget(this)),
      _runButton(makeButton(QString(), ButtonVariant::filled, _runRow)),
      _summary(new QLabel(_runRow)) {
  // The flow rows were made without a parent and are taken in by addLayout below; the final
  // stretch keeps everything at the top.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  column->addWidget(heading(QStringLiteral("Tools"), this));
  column->addSpacing(8);
  column->addLayout(_toolRow);
  column->addSpacing(24);
  column->addWidget(heading(QStringLiteral("Project Commands"), this));
  column->addSpacing(8);
  column->addLayout(_commandRow);

  auto* run = new QHBoxLayout(_runRow);
  run->setContentsMargins(0, 16, 0, 0);
  run->setSpacing(12);
  _runButton->setIcon(glyphIcon(Glyph::play, Theme::scheme().onPrimary, 18));
  _runButton->setIconSize(QSize(18, 18));
  connect(_runButton, &QPushButton::clicked, this, &CommandGrid::_runSelection);
  Theme::setTextStyle(_summary, TextStyle::bodySmall);
  _summary->setTextFormat(Qt::PlainText);
  _summary->setWordWrap(true);
  run->addWidget(_runButton);
  run->addWidget(_summary, 1);
  column->addWidget(_runRow);
  column->addStretch(1);
  // Hidden until a selection exists; _redraw shows and hides it from then on.
  _runRow->hide();
}

void CommandGrid::setCommands(const QList<Command>& tools, const QList<Command>& projectCommands) {
  // The selection names commands, not places: when a chosen command is no longer where it
  // was (gone, or another one in its place), the whole selection goes rather than pick a
  // command the user never chose.
  const bool moved = std::any_of(_selection.begin(), _selection.end(), [&](int p) {
    return p >= projectCommands.size() || projectCommands[p].name != _projectCommands[p].name ||
           projectCommands[p].standalone;
  });
  if (moved) _selection.clear();
  // Equal lists keep every widget as it is and only redraw.
  if (tools == _tools && projectCommands == _projectCommands) return _redraw();

  _tools = tools;
  // Tool buttons are rebuilt from scratch; each click lambda holds its own copy of the Command.
  discard(_toolItems);
  for (const Command& tool : tools) {
    QPushButton* button = makeButton(tool.name, ButtonVariant::tonal, this);
    button->setToolTip(tool.description);
    connect(button, &QPushButton::clicked, this, [this, tool] {
      if (_callbacks.onRunSingle) _callbacks.onRunSingle(tool);
    });
    _toolRow->addWidget(button);
    _toolItems.append(button);
  }
  // The Push button exists only when its callback is set, so its click can call it without a
  // check.
  if (_callbacks.onPush) {
    QPushButton* push = makeButton(QStringLiteral("Push"), ButtonVariant::tonal, this);
    push->setToolTip(QStringLiteral("Pull and reinstall on other machines with convoy"));
    connect(push, &QPushButton::clicked, this, [this] { _callbacks.onPush(); });
    _toolRow->addWidget(push);
    _toolItems.append(push);
  }

  discard(_commandItems);
  // Variant buttons are not in _commandItems, so they are deleted here; null entries stand for
  // commands without variants.
  for (QToolButton* button : std::as_const(_variantButtons))
    if (button) button->hide(), button->deleteLater();
  _variantButtons.clear();
  _projectCommands = projectCommands;
  // A chosen variant the command no longer has goes back to the default.
  for (auto chosen = _chosenVariants.begin(); chosen != _chosenVariants.end();) {
    const auto same = std::find_if(projectCommands.begin(), projectCommands.end(),
                                   [&](const Command& c) { return c.name == chosen.key(); });
    if (same == projectCommands.end() || !same->variants.contains(chosen.value())) chosen = _chosenVariants.erase(chosen);
    else ++chosen;
  }
  for (int position = 0; position < projectCommands.size(); ++position) {
    const Command& command = projectCommands[position];
    QWidget* item;
    if (command.standalone) {
      QPushButton* button = makeButton(command.name, ButtonVariant::tonal, this);
      // Captures the position, so a press runs what _chosen gives at that place then, with the
      // variant chosen at that moment.
      connect(button, &QPushButton::clicked, this, [this, position] {
        if (_callbacks.onRunSingle) _callbacks.onRunSingle(_chosen(position));
      });
      item = button;
    } else {
      auto* chip = new FilterChip(command.name, this);
      connect(chip, &FilterChip::clicked, this, [this, position] { _toggle(position); });
      item = chip;
    }
    item->setToolTip(command.description);
    // A right-click opens the same menu as the variant button, at the pointer.
    item->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(item, &QWidget::customContextMenuRequested, this,
            [this, position, item](const QPoint& at) { _openMenu(position, item->mapToGlobal(at)); });
    _commandRow->addWidget(item);
    _commandItems.append(item);
    // _variantButtons gets one entry, null or not, for every command, keeping it aligned with
    // _commandItems.
    QToolButton* variants = nullptr;
    if (!command.variants.isEmpty()) {
      variants = makeIconButton(Glyph::arrowDown, 18, 32, QStringLiteral("Choose the variant of %1").arg(command.name),
                                this);
      connect(variants, &QToolButton::clicked, this,
              [this, position, variants] { _openMenu(position, variants->mapToGlobal(QPoint(0, variants->height()))); });
      _commandRow->addWidget(variants);
    }
    _variantButtons.append(variants);
  }
  _redraw();
}

// Tools first, then each command followed by its variant button when it has one, and the run
// button last, even while the run row is hidden.
QList<QWidget*> CommandGrid::focusOrder() const {
  QList<QWidget*> order = _toolItems;
  for (qsizetype position = 0; position < _commandItems.size(); ++position) {
    order.append(_commandItems[position]);
    if (_variantButtons[position]) order.append(_variantButtons[position]);
  }
  order.append(_runButton);
  return order;
}

void CommandGrid::keyPressEvent(QKeyEvent* event) {
  // Keys other than Return and Enter go to QWidget.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return QWidget::keyPressEvent(event);
  QWidget* focused = focusWidget();
  // -1 when focus is on a tool, on a variant button or outside the project commands.
  qsizetype position = _commandItems.indexOf(focused);
  if (event->modifiers() & Qt::ShiftModifier) {
    // Shift+Enter on a variant button is found through its index in _variantButtons.
    if (position < 0) position = _variantButtons.indexOf(qobject_cast<QToolButton*>(focused));
    if (position >= 0 && focused) _runWithArguments(int(position));
    return;
  }
  if (event->modifiers() & Qt::ControlModifier) {
    // Only chips run alone here, since Enter on a standalone button already runs it alone.
    if (position >= 0 && qobject_cast<FilterChip*>(focused) && _callbacks.onRunSingle)
      _callbacks.onRunSingle(_chosen(int(position)));
    return;
  }
  // Plain Enter on any push button inside the grid clicks it: a tool, a standalone command or the
  // run button.
  if (auto* button = qobject_cast<QPushButton*>(focused); button && isAncestorOf(button)) return button->click();
  // Otherwise plain Enter, for example on a chip, runs the selection when there is one.
  if (!_selection.isEmpty()) _runSelection();
}

void CommandGrid::clearSelection() {
  if (_selection.isEmpty()) return;
  _selection.clear();
  _redraw();
}

std::optional<int> CommandGrid::_selectionIndex(int position) const {
  const qsizetype place = _selection.indexOf(position);
  // Index 0 is badge 1: with selection [4, 1], position 1 gets badge 2.
  return place < 0 ? std::nullopt : std::optional<int>(int(place) + 1);
}

void CommandGrid::_toggle(int position) {
  // Removing a position from the middle moves each later badge down by one.
  if (_selection.contains(position)) _selection.removeOne(position);
  else _selection.append(position);
  _redraw();
}

Command CommandGrid::_chosen(int position) const {
  const Command& command = _projectCommands[position];
  // A command with no entry gets an empty variant, which the menu treats as the default script.
  return withVariantAndArguments(command, _chosenVariants.value(command.name));
}

void CommandGrid::_openMenu(int position, const QPoint& at) {
  const Command command = _projectCommands[position];
  QMenu* menu = makeCommandMenu(this, command, _chosenVariants.value(command.name),
                                {.onChooseVariant =
                                     [this, name = command.name](const QString& variant) {
                                       // The default entry gives an empty variant and drops the
                                       // name's entry; either way _redraw relabels the items.
                                       if (variant.isEmpty()) _chosenVariants.remove(name);
                                       else _chosenVariants.insert(name, variant);
                                       _redraw();
                                     },
                                 .onRunWithArguments = [this, position] { _runWithArguments(position); }});
  // popup returns at once; the menu deletes itself when it closes.
  menu->popup(at);
}

void CommandGrid::_runWithArguments(int position) {
  const Command chosen = _chosen(position);
  // The dialog answers later; by then the grid may show other commands, so it runs what was
  // asked for, not what stands at the place.
  askArguments(this, chosen.name, [this, chosen](const QStringList& arguments) {
    // chosen was built with its variant when the user asked; here the typed words are added to it,
    // with an empty variant.
    if (_callbacks.onRunSingle) _callbacks.onRunSingle(withVariantAndArguments(chosen, QString(), arguments));
  });
}

void CommandGrid::_runSelection() {
  QList<Command> chain;
  // Built in selection order, each command with its current variant; afterwards the selection
  // empties and the run row hides.
  for (int position : _selection) chain.append(_chosen(position));
  if (_callbacks.onRunSelected) _callbacks.onRunSelected(chain);
  _selection.clear();
  _redraw();
}

void CommandGrid::_redraw() {
  for (int position = 0; position < _commandItems.size(); ++position) {
    // Labels take the name _chosen returns, so they are rewritten after each variant choice.
    const QString label = _chosen(position).name;
    if (auto* chip = qobject_cast<FilterChip*>(_commandItems[position])) {
      const std::optional<int> place = _selectionIndex(position);
      chip->setSelected(place.has_value());
      chip->setBadge(place);
      chip->setLabel(label);
    } else if (auto* button = qobject_cast<QPushButton*>(_commandItems[position])) {
      setButtonLabel(button, label);
    }
  }
  QStringList names;
  for (int position : _selection) names.append(_chosen(position).name);
  // Three selected commands read "Run Selected (3)"; the summary joins their names as "a → b → c".
  setButtonLabel(_runButton, QStringLiteral("Run Selected (%1)").arg(_selection.size()));
  _summary->setText(names.join(QStringLiteral(" → ")));
  _runRow->setVisible(!_selection.isEmpty());
}

}  // namespace gui
