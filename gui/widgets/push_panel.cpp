/*
 * Shows two pages in a stack: first the machines and groups read from convoy's inventory as rows
 * to tick, then the run, with one row per machine beside its output. _listHosts fills the first
 * page through a future watcher and signals hostsListed on each outcome. _push builds a `push`
 * line from the ticked names, creates PushProgress for the machines they cover, switches pages and
 * starts the line on the terminal controller. On each terminal change, _readOutput takes each new
 * whole line once, keeps it for "All machines" and gives non-command lines to PushProgress, then
 * redraws the rows and summary and signals progressed.
 */
#include "gui/widgets/push_panel.h"

#include "gui/services/command_arguments.h"
#include "gui/services/convoy_command.h"
#include "gui/services/process_service.h"
#include "gui/services/project_service.h"
#include "gui/theme/theme.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dialogs.h"

#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace gui {
namespace {

using State = PushProgress::State;

// Holds the bare machine or group name used on the command line, apart from the shown text, which
// for groups adds the members.
constexpr int kNameRole = Qt::UserRole;

QColor stateColour(State state) {
  const ColorScheme& scheme = Theme::scheme();
  switch (state) {
    // Success uses fixed greens, a lighter one on dark schemes. The final return is reached only
    // for a value outside the listed states.
    case State::ok: return scheme.brightness == Brightness::dark ? QColor(0x81, 0xc7, 0x84) : QColor(0x2e, 0x7d, 0x32);
    case State::failed:
    case State::timedOut: return scheme.error;
    case State::running: return scheme.primary;
    case State::waiting:
    case State::stopped: return scheme.onSurfaceVariant;
  }
  return scheme.onSurface;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text shows names and error messages exactly as given, with nothing read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  Theme::setTextStyle(label, TextStyle::body);
  return label;
}

}  // namespace

PushPanel::PushPanel(const QString& name, const QString& folder, QWidget* parent)
    : QDialog(parent),
      _folder(folder),
      _terminal(std::make_shared<TerminalController>()),
      _pages(new QStackedWidget(this)),
      _status(plainLabel(QStringLiteral("Reading convoy's machines…"), this)),
      _choices(new QListWidget(this)),
      _pushButton(makeButton(QStringLiteral("Push"), ButtonVariant::filled, this)),
      _machines(new QListWidget(this)),
      _output(new QPlainTextEdit(this)),
      _summary(plainLabel(QString(), this)),
      _stop(makeButton(QStringLiteral("Stop"), ButtonVariant::tonal, this)) {
  QVBoxLayout* column = setUpDialog(this, QStringLiteral("Push %1").arg(name), QMargins(24, 24, 24, 20));
  resize(720, 480);

  // The choice: machines first, then groups, each to tick.
  auto* choose = new QWidget(_pages);
  auto* chooseColumn = new QVBoxLayout(choose);
  chooseColumn->setContentsMargins(0, 0, 0, 0);
  chooseColumn->addWidget(_status);
  chooseColumn->addSpacing(8);
  _choices->setObjectName(QStringLiteral("choices"));
  _choices->setFrameShape(QFrame::NoFrame);
  chooseColumn->addWidget(_choices, 1);
  // Each tick or untick rechecks all rows, so Push is enabled exactly while at least one row is
  // ticked.
  connect(_choices, &QListWidget::itemChanged, this, &PushPanel::_updateChoice);
  _pages->addWidget(choose);

  // The run: the machines with their states beside the lines of the one chosen.
  auto* run = new QWidget(_pages);
  auto* runColumn = new QVBoxLayout(run);
  runColumn->setContentsMargins(0, 0, 0, 0);
  auto* panes = new QHBoxLayout;
  _machines->setObjectName(QStringLiteral("machines"));
  _machines->setFrameShape(QFrame::NoFrame);
  _machines->setFixedWidth(220);
  // Row 0 shows every line; row n shows the lines of machine n - 1.
  connect(_machines, &QListWidget::currentRowChanged, this, &PushPanel::_showLines);
  panes->addWidget(_machines);
  _output->setReadOnly(true);
  _output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  _output->setLineWrapMode(QPlainTextEdit::NoWrap);
  panes->addWidget(_output, 1);
  runColumn->addLayout(panes, 1);
  runColumn->addSpacing(8);
  runColumn->addWidget(_summary);
  _pages->addWidget(run);
  column->addWidget(_pages, 1);
  column->addSpacing(16);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  QPushButton* close = makeButton(QStringLiteral("Close"), ButtonVariant::text, this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(close);
  _stop->hide();
  // Stop goes straight to the terminal; the runEnded handler below then finishes the progress and
  // hides the button.
  connect(_stop, &QPushButton::clicked, _terminal.get(), &TerminalController::stop);
  actions->addWidget(_stop);
  _pushButton->setEnabled(false);
  connect(_pushButton, &QPushButton::clicked, this, &PushPanel::_push);
  actions->addWidget(_pushButton);
  column->addLayout(actions);

  connect(_terminal.get(), &TerminalController::changed, this, &PushPanel::_readOutput);
  // Whatever output is left is read first, so the final lines count before the progress is marked
  // finished, stopped or not.
  connect(_terminal.get(), &TerminalController::runEnded, this, [this](int, bool stopped) {
    _readOutput();
    _progress->finish(stopped);
    _stop->hide();
    _redrawMachines();
    emit progressed();
  });
  _listHosts();
}

PushPanel::~PushPanel() {
  // Closing the panel ends its run: nothing would show what became of it.
  if (_terminal->isRunning()) _terminal->stop();
}

void PushPanel::_listHosts() {
  const std::optional<QStringList> convoy = findConvoy(_folder);
  if (!convoy) {
    _status->setText(QStringLiteral("convoy was not found: set CONVOY_BIN, or put convoy on the PATH."));
    // Queued, so the signal arrives after the constructor returns and a caller that connects right
    // after creating the panel still gets it.
    QMetaObject::invokeMethod(this, &PushPanel::hostsListed, Qt::QueuedConnection);
    return;
  }
  auto* watcher = new QFutureWatcher<QString>(this);
  connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
    watcher->deleteLater();
    try {
      // The status shows the message of any std::exception thrown while reading the result.
      _inventory = ConvoyInventory::parse(watcher->result());
    } catch (const std::exception& error) {
      _status->setText(QStringLiteral("convoy could not be started: %1").arg(error.what()));
      emit hostsListed();
      return;
    }
    if (_inventory.machines.isEmpty()) {
      _status->setText(QStringLiteral("convoy lists no machines: see `convoy hosts`."));
      emit hostsListed();
      return;
    }
    _status->setText(QStringLiteral("Pull the latest version and reinstall it on:"));
    // Machines come first, then groups; each row keeps its bare name under kNameRole for the
    // command line.
    for (const QString& machine : _inventory.machines) {
      auto* item = new QListWidgetItem(machine, _choices);
      item->setData(kNameRole, machine);
      item->setCheckState(Qt::Unchecked);
    }
    for (const ConvoyInventory::Group& group : _inventory.groups) {
      // A group "web" holding "a" and "b" shows as "web (group: a, b)".
      const QString members = group.members.isEmpty() ? QStringLiteral("no machines") : group.members.join(", ");
      auto* item = new QListWidgetItem(QStringLiteral("%1 (group: %2)").arg(group.name, members), _choices);
      item->setData(kNameRole, group.name);
      item->setCheckState(Qt::Unchecked);
    }
    emit hostsListed();
  });
  watcher->setFuture(ProcessService::runOutput(convoyHostsLine(*convoy), _folder));
}

void PushPanel::_updateChoice() {
  bool any = false;
  // Once one checked row is found, the rest are still visited, but the result stays true.
  for (int row = 0; row < _choices->count(); ++row) any = any || _choices->item(row)->checkState() == Qt::Checked;
  _pushButton->setEnabled(any);
}

void PushPanel::_push() {
  QStringList names;
  for (int row = 0; row < _choices->count(); ++row)
    if (_choices->item(row)->checkState() == Qt::Checked) names.append(_choices->item(row)->data(kNameRole).toString());
  if (names.isEmpty()) return;
  // The progress tracks the machines that _inventory.machinesOf gives for the ticked names, in the
  // order of its rows below.
  _progress = std::make_unique<PushProgress>(_inventory.machinesOf(names));
  QString line = ProjectService::commandPrefix() + QLatin1String(" push");
  // shellWord turns each ticked name into one word of the command line.
  for (const QString& name : names) line += u' ' + shellWord(name);

  _machines->clear();
  // Row 0 is "All machines", and row i + 1 is progress machine i; _redrawMachines fills their
  // text, and every lookup keeps this offset of one.
  _machines->addItem(QStringLiteral("All machines"));
  for (const PushProgress::Machine& machine : _progress->machines()) {
    auto* item = new QListWidgetItem(_machines);
    item->setData(kNameRole, machine.name);
  }
  _pushButton->hide();
  _stop->show();
  // The run page is shown and the rows drawn before selecting row 0, which fills the output pane
  // through _showLines, and before the command starts.
  _pages->setCurrentIndex(1);
  _progress->start();
  _redrawMachines();
  _machines->setCurrentRow(0);
  ProcessService::runCaptured(line, _folder, _terminal);
  emit progressed();
}

void PushPanel::_readOutput() {
  if (!_progress) return;
  // Whole lines only: the open last one may still grow.
  const qsizetype end = _terminal->openLine().value_or(_terminal->lineCount());
  if (end <= _linesRead) return;
  // Only the shown row's lines are appended live; other rows are rebuilt in full when picked in
  // _showLines.
  const int shown = _machines->currentRow();
  bool changed = false;
  for (; _linesRead < end; ++_linesRead) {
    const TerminalLine line = _terminal->line(_linesRead);
    _allLines.append(line.text);
    // Every line, command echo included, goes into the "All machines" record.
    if (shown == 0) _output->appendPlainText(line.text);
    // Command lines are kept out of PushProgress and do not trigger a redraw.
    if (line.type == TerminalLineType::command) continue;
    const std::optional<qsizetype> machine = _progress->addLine(line.text);
    // addLine gives the index of the machine the line belongs to: a line for machine 2 is appended
    // only while row 3 is shown.
    if (machine && shown == *machine + 1) _output->appendPlainText(_progress->machines()[*machine].lines.back());
    changed = true;
  }
  if (!changed) return;
  _redrawMachines();
  emit progressed();
}

void PushPanel::_redrawMachines() {
  if (!_progress) return;
  const QList<PushProgress::Machine>& machines = _progress->machines();
  // The loop is bounded by both counts, so it never reaches past the rows that exist.
  for (qsizetype i = 0; i < machines.size() && i + 1 < _machines->count(); ++i) {
    QListWidgetItem* item = _machines->item(int(i) + 1);
    item->setText(QStringLiteral("%1 — %2").arg(machines[i].name, PushProgress::stateName(machines[i].state)));
    item->setForeground(stateColour(machines[i].state));
  }
  _summary->setText(_progress->summary());
}

void PushPanel::_showLines() {
  if (!_progress) return;
  const int row = _machines->currentRow();
  if (row < 0) return;
  // Picking a row replaces the whole pane: row 0 joins all kept lines, and any other row joins its
  // machine's lines.
  _output->setPlainText(row == 0 ? _allLines.join(u'\n') : _progress->machines()[row - 1].lines.join(u'\n'));
}

}  // namespace gui
