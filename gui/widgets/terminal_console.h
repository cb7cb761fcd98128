#pragma once
// The collapsible strip along the bottom of the home screen that shows the terminal model:
// a header that is always there (state, line count, Clear) and, when open, the lines in a
// monospace list coloured by kind (and by the colours the output asks for), which follows the
// output to its end until the user scrolls away from it; "↓ new output" or End resumes.
//
// A run can print far faster than a screen can show, so the console redraws at most once a
// frame: every notification of the controller is heard, but the rows, the header and the
// scroll position catch up together on the next frame.
//
// While a run goes on, the header offers Stop (also Ctrl+. anywhere in the window). The
// lines' text can be selected by the character and copied (Ctrl+C, or the context menu),
// and Ctrl+F opens a find bar in the header.

#include "gui/models/terminal_line.h"
#include "gui/services/terminal_controller.h"

#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QTimer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace gui {

class IconView;
class TerminalFindBar;
class TerminalLineModel;
class TerminalLineView;
class TerminalLinks;
class TerminalSearch;

class TerminalConsole : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int panelHeight READ height WRITE setPanelHeight)

 public:
  static constexpr int kClosedHeight = 32;
  static constexpr int kOpenHeight = 220;
  static constexpr int kFrameMs = 16;
  // Dragging the top edge keeps at least this much of the console, and this much above it.
  static constexpr int kMinOpenHeight = 80;
  static constexpr int kMinAbove = 120;

  explicit TerminalConsole(TerminalController& controller, QWidget* parent = nullptr);

  bool isExpanded() const { return _expanded; }
  bool isFollowing() const { return _following; }
  std::optional<int> failureShown() const { return _failure; }
  // The height of the open console, as last dragged (for the rest of the session).
  static int openHeight() { return _openHeight; }
  // Sets it as a drag would (at least kMinOpenHeight, leaving kMinAbove of the screen), for
  // a height remembered from before.
  static void setOpenHeight(int height);
  bool isMaximised() const { return _maximised; }
  // Maximised, the open console takes all the height the screen gives it.
  void setMaximised(bool maximised);
  // Paths in the output are read from `folder` and open with `editorCommand` (empty: the
  // default editor).
  void setLinkContext(const QString& folder, const QString& editorCommand);
  // Puts `panel` to the right of the lines, shown while the console is open.
  void setSidePanel(QWidget* panel);

 signals:
  void maximisedChanged(bool maximised);
  // A drag of the top edge ended at `height` (to be remembered).
  void openHeightDragged(int height);


 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static QColor _lineColor(TerminalLineType type);

  void _onChanged();
  // One frame's catching up: rows, header, and the scroll to the end that was asked for.
  void _redraw();
  void _scrollToEnd();
  void _toggle();
  void _updateHeader();
  void _fitColumns();
  // Measures the lines on screen, so that the long ones among them wrap.
  void _measureShown();
  void _measure(int firstRow, int lastRow);
  void _copySelection();
  void _openFind();
  void _closeFind();
  // Whether the list should stay where it is rather than follow new output: while the user
  // drags a selection, or looks at a match.
  bool _holdsPosition() const;
  void setPanelHeight(int height);
  // Scroll moves of our own, which say nothing about where the user wants to be.
  void _setScroll(int value);
  void _setFollowing(bool following);
  // Back to the end, following the output again.
  void _resumeFollowing();
  void _placeNewOutput();
  bool _dragGrip(QEvent* event);

  TerminalController& _controller;
  bool _expanded = false;
  TerminalLinks* _links = nullptr;

  IconView* _arrow;
  QWidget* _running;
  QToolButton* _stop;
  QLabel* _count;
  QLabel* _runCount;
  QLabel* _failureMark;
  QToolButton* _clear;
  QWidget* _header;
  TerminalLineView* _list;
  TerminalLineModel* _model;
  TerminalSearch* _search;
  TerminalFindBar* _findBar;
  QToolButton* _newOutput;
  QWidget* _grip;
  QHBoxLayout* _body;
  QWidget* _side = nullptr;
  QToolButton* _maximise;

  QTimer _frame;
  QElapsedTimer _sinceFrame;
  qsizetype _seenLines = 0;
  bool _cleared = false;
  bool _scrollWanted = false;
  bool _measuring = false;
  // Whether the list follows the output to its end; scrolling away from the end stops it.
  bool _following = true;
  // Output came while the list did not follow it.
  bool _missed = false;
  bool _scrolling = false;
  // The exit code of a run that failed while the console was closed, until it is opened.
  std::optional<int> _failure;
  static int _openHeight;
  bool _maximised = false;
  int _dragFrom = 0;
  int _dragHeight = 0;
  QPropertyAnimation _heightAnimation;
  // Runs from 0 to 1; the scroll position goes that part of the way from where it started
  // to the end as it is at each step, since rows may come while it runs.
  QVariantAnimation _scrollAnimation;
  int _scrollStart = 0;
};

}  // namespace gui
