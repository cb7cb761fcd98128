#pragma once
// The collapsible strip along the bottom of the home screen that shows the terminal model:
// a header that is always there (state, line count, Clear) and, when open, the lines in a
// monospace list coloured by kind, kept scrolled to the end.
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

class QLabel;
class QToolButton;

namespace gui {

class IconView;
class TerminalFindBar;
class TerminalLineModel;
class TerminalLineView;
class TerminalSearch;

class TerminalConsole : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int panelHeight READ height WRITE setPanelHeight)

 public:
  static constexpr int kClosedHeight = 32;
  static constexpr int kOpenHeight = 220;
  static constexpr int kFrameMs = 16;

  explicit TerminalConsole(TerminalController& controller, QWidget* parent = nullptr);

  bool isExpanded() const { return _expanded; }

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

  TerminalController& _controller;
  bool _expanded = false;

  IconView* _arrow;
  QWidget* _running;
  QToolButton* _stop;
  QLabel* _count;
  QToolButton* _clear;
  QWidget* _header;
  TerminalLineView* _list;
  TerminalLineModel* _model;
  TerminalSearch* _search;
  TerminalFindBar* _findBar;

  QTimer _frame;
  QElapsedTimer _sinceFrame;
  qsizetype _seenLines = 0;
  bool _cleared = false;
  bool _scrollWanted = false;
  bool _measuring = false;
  QPropertyAnimation _heightAnimation;
  // Runs from 0 to 1; the scroll position goes that part of the way from where it started
  // to the end as it is at each step, since rows may come while it runs.
  QVariantAnimation _scrollAnimation;
  int _scrollStart = 0;
};

}  // namespace gui
