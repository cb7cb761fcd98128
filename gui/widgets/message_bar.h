#pragma once
// The short message at the bottom of the window that tells the user why nothing happened.
// One per window; a new message replaces the one shown.

#include <QTimer>
#include <QWidget>

class QLabel;

namespace gui {

class MessageBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShowMs = 4000;

  // Shows `text` at the bottom of `from`'s window for four seconds.
  static void showMessage(QWidget* from, const QString& text);
  // The bar of `from`'s window; null until a message was shown there.
  static MessageBar* of(QWidget* from);

  QString text() const;
  bool isShowing() const { return _timer.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit MessageBar(QWidget* window);
  void place();

  QLabel* _label;
  QTimer _timer;
};

}  // namespace gui
