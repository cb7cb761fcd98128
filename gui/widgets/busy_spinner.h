#pragma once
// A small turning arc that says "something is running"; it turns only while visible.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace gui {

class BusySpinner : public QWidget {
  Q_OBJECT

 public:
  BusySpinner(int size, const QColor& color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor _color;
  QVariantAnimation _turn;
};

}  // namespace gui
