#pragma once
// The console's find bar: a field for the text to find, where the current match stands
// among all of them, the previous and next buttons and a close button. Enter moves to the
// next match, Shift+Enter to the previous one, Esc closes the bar.

#include <QWidget>

class QLabel;
class QLineEdit;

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

 signals:
  // The text to find changed.
  void needleChanged(const QString& needle);
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showCount();

  TerminalSearch& _search;
  QLineEdit* _field;
  QLabel* _count;
};

}  // namespace gui
