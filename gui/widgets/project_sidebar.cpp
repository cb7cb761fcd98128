/*
 * Builds the sidebar column (a title, a filter field, the project list and three action tiles) and
 * wires them together. The filter field keeps the focus while typing. Its event filter forwards
 * arrow and page keys to the list, turns Enter into a choice of the current or first entry and Esc
 * into clearing the text, and has the list mark its current entry while the field holds focus.
 * setProjects remembers the last active name and list to decide when to scroll the active entry
 * into view, and keeps the current entry by name across reloads. Choices leave only through
 * Callbacks.onSelect.
 */
#include "gui/widgets/project_sidebar.h"

#include "gui/theme/theme.h"
#include "gui/widgets/divider.h"
#include "gui/widgets/icon_view.h"
#include "gui/widgets/list_tile.h"
#include "gui/widgets/project_list_model.h"
#include "gui/widgets/project_list_view.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace gui {
namespace {

ListTile* actionTile(Glyph glyph, const QString& title, const std::function<void()>& action, QWidget* parent) {
  auto* tile = new ListTile(new IconView(glyph, 18), title, parent);
  // The lambda holds its own copy of the callback; a tile whose callback is empty does nothing
  // when tapped.
  QObject::connect(tile, &ListTile::clicked, tile, [action] {
    if (action) action();
  });
  return tile;
}

}  // namespace

// The list is built from _model, which works because _model is declared, and so initialised,
// before _list.
ProjectSidebar::ProjectSidebar(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      _callbacks(std::move(callbacks)),
      _filter(new QLineEdit(this)),
      _model(new ProjectListModel(this)),
      _list(new ProjectListView(_model, this)) {
  setFixedWidth(kWidth);
  // The column paints its own Window colour, and the list leaves its background unpainted so this
  // colour shows through.
  QPalette tinted = palette();
  tinted.setColor(QPalette::Window, Theme::scheme().surfaceContainerHighest);
  setPalette(tinted);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);

  auto* title = new QLabel(QStringLiteral("Projects"), this);
  Theme::setTextStyle(title, TextStyle::titleMedium);
  title->setContentsMargins(12, 12, 12, 8);
  column->addWidget(title);

  const QKeySequence focusKey(Qt::CTRL | Qt::Key_K);
  // NativeText writes the shortcut the way the platform shows it in the placeholder.
  _filter->setPlaceholderText(QStringLiteral("Filter projects (%1)").arg(focusKey.toString(QKeySequence::NativeText)));
  _filter->setAccessibleName(QStringLiteral("Filter projects"));
  _filter->setClearButtonEnabled(true);
  _filter->setMinimumHeight(34);
  _filter->setTextMargins(6, 0, 2, 0);
  // A field on the surface colour, lighter (or darker) than the column it sits in.
  QPalette field = _filter->palette();
  field.setColor(QPalette::Base, Theme::scheme().surface);
  _filter->setPalette(field);
  // The sidebar sees the field's keys and focus changes before the field handles them.
  _filter->installEventFilter(this);
  auto* filterRow = new QVBoxLayout;
  filterRow->setContentsMargins(12, 0, 12, 8);
  filterRow->addWidget(_filter);
  column->addLayout(filterRow);
  connect(_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The model filters first, so the row lookups below see the new shown rows.
    _model->setFilter(text);
    // An emptied filter (Esc, or its clear button) goes back to where the user works: the
    // active project, in view.
    if (text.isEmpty() && _shownActive)
      if (int row = _model->rowOf(*_shownActive); row >= 0) {
        _list->setCurrentIndex(_model->index(row));
        _list->scrollTo(_model->index(row), QAbstractItemView::PositionAtCenter);
        return;
      }
    // Enter takes the best match: the first entry left.
    if (_model->rowCount() > 0) _list->setCurrentIndex(_model->index(0));
    // This is also reached when the filter empties with no active project, or with one no longer
    // in the list: the list then returns to its top.
    _list->scrollToTop();
  });
  auto* shortcut = new QShortcut(focusKey, this);
  // With the window context, Ctrl+K works from anywhere in the window, not only inside the
  // sidebar.
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    _filter->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the next keystroke replace the previous filter.
    _filter->selectAll();
  });
  column->addWidget(new Divider(Qt::Horizontal, this));

  column->addWidget(_list, 1);
  connect(_list, &ProjectListView::projectChosen, this, &ProjectSidebar::_choose);

  column->addWidget(new Divider(Qt::Horizontal, this));
  column->addSpacing(6);
  // The layout and focusOrder index these three by position, so their order must stay New, Clone,
  // Settings.
  _actions = {actionTile(Glyph::add, QStringLiteral("New Project"), _callbacks.onNewProject, this),
              actionTile(Glyph::download, QStringLiteral("Clone Project"), _callbacks.onCloneProject, this),
              actionTile(Glyph::settings, QStringLiteral("Settings"), _callbacks.onOpenSettings, this)};
  column->addWidget(_actions[0]);
  column->addWidget(_actions[1]);
  column->addSpacing(6);
  column->addWidget(new Divider(Qt::Horizontal, this));
  column->addSpacing(6);
  column->addWidget(_actions[2]);
}

QList<QWidget*> ProjectSidebar::focusOrder() const {
  return {_filter, _list, _actions[0], _actions[1], _actions[2]};
}

void ProjectSidebar::setProjects(const QStringList& projects, const std::optional<QString>& activeProject,
                                 const QSet<QString>& dotProjects) {
  // The current entry is taken by name before the model changes, since the same row number may
  // hold another name afterwards.
  const QString current = _list->currentIndex().isValid() ? _model->nameAt(_list->currentIndex().row()) : QString();
  // With the same list, a change from "a" to "b" scrolls, while "b" shown again does not. That
  // leaves the user's scroll alone on ordinary redraws.
  const bool newActive = activeProject && (_shownActive != activeProject || projects != _shownProjects);
  _shownActive = activeProject;
  _shownProjects = projects;
  _model->setProjects(projects, activeProject, dotProjects);
  // A project that has just become active, or a list shown afresh, brings its entry into view.
  if (newActive)
    if (int row = _model->rowOf(*activeProject); row >= 0) _list->scrollTo(_model->index(row));
  // A new list keeps the keyboard's place where that entry is still shown.
  if (!_list->currentIndex().isValid() && !current.isEmpty())
    if (int row = _model->rowOf(current); row >= 0) _list->setCurrentIndex(_model->index(row));
}

void ProjectSidebar::_choose(const QString& name) {
  if (_callbacks.onSelect && !name.isEmpty()) _callbacks.onSelect(name);
}

void ProjectSidebar::_chooseCurrent() {
  // An empty list chooses nothing; otherwise, with no current row, the first shown row is the best
  // match.
  if (_model->rowCount() == 0) return;
  const QModelIndex current = _list->currentIndex();
  _choose(_model->nameAt(current.isValid() ? current.row() : 0));
}

bool ProjectSidebar::eventFilter(QObject* watched, QEvent* event) {
  // Only the filter field is handled here; events of any other watched object go to the base
  // class.
  if (watched != _filter) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
    // While typing, the list shows which entry Enter would choose.
    case QEvent::FocusOut: _list->setCurrentShown(event->type() == QEvent::FocusIn); break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          // The arrows walk the list while the typing stays here.
          if (!_list->currentIndex().isValid() && _model->rowCount() > 0) {
            // The first key press only lands on the first entry: Down stops there instead of
            // moving on to the second, while Up and the page keys still go through to the list.
            _list->setCurrentIndex(_model->index(0));
            if (key->key() == Qt::Key_Down) return true;
          }
          // The same event goes synchronously to the list's keyPressEvent, which moves the current
          // row and counts as keyboard use there.
          QCoreApplication::sendEvent(_list, event);
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: _chooseCurrent(); return true;
        case Qt::Key_Escape:
          // With empty text, Esc is left to the field and to whatever handles it further up.
          if (_filter->text().isEmpty()) break;
          _filter->clear();
          return true;
        default: break;
      }
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace gui
