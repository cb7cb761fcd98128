#pragma once
// Lays its items out left to right and wraps to a new row where the width ends, with fixed
// gaps between items and between rows.

#include <QLayout>
#include <QList>

namespace gui {

class FlowLayout : public QLayout {
 public:
  FlowLayout(int spacing, int runSpacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (or only measures, with `place` false); gives the height used.
  int arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> _items;
  int _spacing;
  int _runSpacing;
};

}  // namespace gui
