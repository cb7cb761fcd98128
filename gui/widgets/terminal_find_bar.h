#pragma once
// The console's find bar: a field for the text to find, a toggle for matching case, where
// the current match stands among all of them, the previous and next buttons and a close
// button. Enter moves to the next match, Shift+Enter to the previous one, Alt+C turns
// matching case on or off, Esc closes the bar.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace gui {

class TerminalSearch;

class TerminalFindBar : public QWidget {
  Q_OBJECT

 public:
  explicit TerminalFindBar(TerminalSearch& search, QWidget* parent = nullptr);

  // Shows the bar with its field focused and its text selected, for typing over.
  void open();
  // Hides the bar (closed follows).
  void dismiss();
  QLineEdit* field() const { return _field; }
  QToolButton* matchCaseButton() const { return _matchCase; }
  Qt::CaseSensitivity caseSensitivity() const;

 signals:
  // The text to find changed, or whether its case must match.
  void needleChanged(const QString& needle);
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showCount();

  TerminalSearch& _search;
  QLineEdit* _field;
  QToolButton* _matchCase;
  QLabel* _count;
};

}  // namespace gui
