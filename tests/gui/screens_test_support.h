#pragma once
// Helpers for driving the screens: a temporary HOME with its settings file, finding widgets
// by what the user reads on them, pressing them, and recorders that log every start.

#include "gui/models/settings.h"
#include "gui/services/settings_service.h"
#include "gui/widgets/filter_chip.h"
#include "gui/widgets/list_tile.h"
#include "gui/widgets/message_bar.h"
#include "gui/widgets/outlined_field.h"
#include "gui/widgets/project_list_model.h"
#include "gui/widgets/project_list_view.h"
#include "gui/widgets/terminal_console.h"
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

namespace gui::test {

// A fresh HOME (so a fresh settings file) for each test.
class TempHomeTest : public testing::Test {
 protected:
  QString home() const { return home_.path(); }
  QString settingsPath() const { return home() + "/.projects/projects.yml"; }
  void writeSettings(const QByteArray& yaml) const {
    ASSERT_TRUE(QDir().mkpath(home() + "/.projects"));
    writeFile(settingsPath(), yaml);
  }
  bool settingsFileExists() const { return QFile::exists(settingsPath()); }
  // A folder under HOME, made with its parents.
  QString mkdir(const QString& relative) const {
    const QString path = home() + u'/' + relative;
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  }

  QTemporaryDir home_;
  ScopedEnv homeEnv_{"HOME", home_.path().toUtf8()};
};

// The label a button shows: "&&" in its text is one literal "&".
inline QString shownLabel(const QAbstractButton* button) { return QString(button->text()).replace("&&", "&"); }

template <typename T, typename Match>
T* findOne(const QWidget* root, Match match) {
  for (T* candidate : root->findChildren<T*>())
    if (match(candidate)) return candidate;
  return nullptr;
}

// Widgets that are being replaced are hidden at once and deleted later; the finders of
// buttons, entries and chips skip them.
inline QPushButton* button(const QWidget* root, const QString& label) {
  return findOne<QPushButton>(root, [&](QPushButton* b) { return shownLabel(b) == label && !b->isHidden(); });
}
inline OutlinedField* field(const QWidget* root, const QString& label) {
  return findOne<OutlinedField>(root, [&](OutlinedField* f) { return f->label() == label; });
}
inline ListTile* tile(const QWidget* root, const QString& title) {
  return findOne<ListTile>(root, [&](ListTile* t) { return t->title() == title && !t->isHidden(); });
}
inline FilterChip* chip(const QWidget* root, const QString& label) {
  return findOne<FilterChip>(root, [&](FilterChip* c) { return c->label() == label && !c->isHidden(); });
}
// The chip of a project command, once the tool's help has been read (it is read without
// holding the window, so the chips come a moment after the project is selected).
inline FilterChip* commandChip(const QWidget* root, const QString& label) {
  runUntil([&] { return chip(root, label) != nullptr; }, 10000);
  return chip(root, label);
}
inline QLabel* label(const QWidget* root, const QString& text) {
  return findOne<QLabel>(root, [&](QLabel* l) { return l->text() == text; });
}

// The lines the console under `root` shows, top to bottom.
inline QStringList consoleRows(const QWidget* root) {
  QAbstractItemModel* model = root->findChild<TerminalConsole*>()->findChild<QAbstractItemView*>()->model();
  QStringList rows;
  for (int i = 0; i < model->rowCount(); ++i) rows.append(model->index(i, 0).data().toString());
  return rows;
}

// The sidebar's list of projects, and the entries it shows from top to bottom.
inline ProjectListView* projectList(const QWidget* root) { return root->findChild<ProjectListView*>(); }
inline QStringList shownProjects(const QWidget* root) {
  QStringList names;
  ProjectListModel* model = projectList(root)->projects();
  for (int row = 0; row < model->rowCount(); ++row) names.append(model->nameAt(row));
  return names;
}
inline bool projectShown(const QWidget* root, const QString& name) {
  return projectList(root)->projects()->rowOf(name) >= 0;
}
// Whether the entry of `name` is shown as the active project.
inline bool projectActive(const QWidget* root, const QString& name) {
  ProjectListModel* model = projectList(root)->projects();
  const int row = model->rowOf(name);
  return row >= 0 && model->index(row).data(ProjectListModel::activeRole).toBool();
}
// Taps the entry of `name`, scrolled into view first.
inline void clickProject(const QWidget* root, const QString& name) {
  ProjectListView* list = projectList(root);
  ASSERT_NE(list, nullptr);
  const int row = list->projects()->rowOf(name);
  ASSERT_GE(row, 0) << name.toStdString() << " is not shown";
  const QModelIndex index = list->projects()->index(row);
  list->scrollTo(index);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Presses Tab, starting in `root`, until `target` has the focus; false when it never does.
inline bool tabTo(QWidget* root, QWidget* target) {
  for (int i = 0; i < 50 && !target->hasFocus(); ++i) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && root->isAncestorOf(focused) ? focused : root, Qt::Key_Tab);
  }
  return target->hasFocus();
}

// Presses `target` with the mouse, in its middle.
inline void click(QWidget* target) {
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

inline void type(OutlinedField* into, const QString& text) {
  ASSERT_NE(into, nullptr);
  into->lineEdit()->clear();
  QTest::keyClicks(into->lineEdit(), text);
}

// The message shown at the bottom of `widget`'s window, or empty.
inline QString message(const QWidget* widget) {
  MessageBar* bar = MessageBar::of(const_cast<QWidget*>(widget));
  return bar && bar->isShowing() ? bar->text() : QString();
}

// Lets deferred deletions and queued calls run.
inline void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The modal dialog that is open, once it is.
inline QWidget* openDialog() {
  runUntil([] { return QApplication::activeModalWidget() != nullptr; }, 10000);
  return QApplication::activeModalWidget();
}

// A stand-in for a program that cannot run here: every start appends its arguments, one
// line each and a blank line after, to `<dir>/<name>.log`.
inline void makeLoggingRecorder(const QString& dir, const QString& name) {
  const QString path = dir + u'/' + name;
  writeFile(path, "#!/bin/bash\n{ printf '%s\\n' \"$@\"; echo; } >> \"$0.log\"\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The argument lists of every start so far.
inline QList<QStringList> recordedStarts(const QString& dir, const QString& name) {
  QFile log(dir + u'/' + name + ".log");
  QList<QStringList> starts;
  if (!log.open(QIODevice::ReadOnly)) return starts;
  QStringList current;
  for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n')) {
    if (!line.isEmpty()) {
      current.append(line);
    } else if (!current.isEmpty()) {
      starts.append(current);
      current.clear();
    }
  }
  return starts;
}

// Holds what the code writes through std::cout while it lives.
class CapturedStdout {
 public:
  CapturedStdout() : real_(std::cout.rdbuf(text_.rdbuf())) {}
  ~CapturedStdout() { std::cout.rdbuf(real_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* real_;
};

}  // namespace gui::test
