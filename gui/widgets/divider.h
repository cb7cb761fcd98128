#pragma once
// A one-pixel line in the scheme's outline-variant colour.

#include <QWidget>

namespace gui {

class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace gui
